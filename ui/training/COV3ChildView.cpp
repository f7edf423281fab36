/*
 * Shows the practice registrations in a grid, with a captioned band and three buttons above it and
 * a second grid below. Refresh turns the link's registrations into rows and replaces the list's
 * contents. Button commands and the grid's edit message arrive in WindowProc and lead to a modal
 * popup working on a packet; a result of 1 sends that packet to the engine. The view does not
 * change its rows itself after sending, so an edit shows up only when Refresh next reads the
 * registrations.
 */
#include "ui/training/COV3ChildView.h"

#include <string>

#include <QPainter>

#include "common/link/WindowMessages.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/grid/GridColumns.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/Codepage.h"
#include "ui/training/COV3PopConfig.h"
#include "ui/training/COV3PopSTG.h"
#include "ui/training/PracticeForm.h"

namespace ovui::training {

namespace {

namespace grid = ov::grid;

// Three pairs of label and value cells take 3 * (90 + 120) = 630 pixels, which is the x where the
// constructor places the first button. A new cell width means moving the buttons too.
constexpr int kLabelCell = 90, kValueCell = 120, kRowHeight = 24;
constexpr int kToolButtonWidth = 77, kToolButtonHeight = 47;
constexpr int kSecondListKind = 6, kSecondListType = 3;

// A registration as the list's row: its 30 fields as texts, and its quote.
grid::RowPtr PracticeRow(const CMultiMM& r)
{
    grid::AccountRow row;
    row.fields.reserve(ov::practice_line::kFieldCount);
    // A field's position in the row is its number, so the pushes must keep this order: 4 here,
    // then 10, 5, 7 and 4 make the 30 fields.
    row.fields = {ovp::Utf8ToUtf16(std::to_string(r.id)), r.field1, r.code, r.field3};
    for (int v : r.fields4to13)
        row.fields.push_back(ovp::Utf8ToUtf16(std::to_string(v)));
    // The casts give the braced list a single element type; a mix of int and int64 would not
    // compile in this loop.
    for (std::int64_t v : {r.field14, r.field15, std::int64_t(r.field16), std::int64_t(r.field17), r.field18})
        row.fields.push_back(ovp::Utf8ToUtf16(std::to_string(v)));
    for (int v : r.fields19to25)
        row.fields.push_back(ovp::Utf8ToUtf16(std::to_string(v)));
    for (std::int64_t v : {r.field26, r.field27, r.field28, std::int64_t(r.field29)})
        row.fields.push_back(ovp::Utf8ToUtf16(std::to_string(v)));
    row.stockName = r.field3;
    row.quote = r.quote;
    return grid::MakeRow(std::move(row));
}

// The practice list's columns when no layout file gives them.
std::vector<ov::Packet> PracticeColumns()
{
    struct Def {
        const char16_t* label;
        int width, fixed, align;
    };
    static const Def kDefs[] = {{u"@STG", 32, 1, 0},   {u"종목명", 110, 0, 0},   {u"상태", 60, 0, 1},
                                {u"현재가", 80, 0, 2}, {u"매입총액", 100, 0, 2}, {u"보유수량", 80, 0, 2}};
    std::vector<ov::Packet> out;
    int order = 0;
    for (const Def& d : kDefs) {
        // The running order number comes from the position in kDefs, so moving an entry there
        // moves its column.
        out.push_back(grid::MakeColumnPacket(d.label, d.width, order, d.fixed, d.align));
        ++order;
    }
    return out;
}

}  // namespace

COV3ChildView::COV3ChildView(PracticeHost& link, QWidget* parent)
    : ovp::WidgetWindow("OV3VIEW", {}, parent), link_(link)
{
    const grid::LayoutFolders folders(link.UserLayoutFolder(), link.ProgramFolder());
    list_ = new grid::COVListCtrl(link.GridHub(), folders, this);
    list_->Model().kind = grid::kKindPractice;
    list_->SetGridType(grid::kSubPractice);
    // Tells whether a folder yields a readable layout file; an empty folder path counts as having
    // none and is not looked up.
    const auto file = [](const std::filesystem::path& folder) {
        return !folder.empty() &&
               grid::ReadLayoutFile(grid::LayoutFilePath(folder, grid::kKindPractice, grid::kSubPractice));
    };
    // The built-in columns are used only when neither the user's folder nor the default one has a
    // layout, so a saved layout is not overwritten.
    if (!file(folders.user) && !file(folders.defaults))
        list_->Model().DefineColumns(PracticeColumns());
    list_->mainView = link.MainView();
    list_->parentWindow = handle();
    second_ = new grid::COVListCtrl(link.GridHub(), folders, this);
    second_->Model().kind = kSecondListKind;
    second_->SetGridType(kSecondListType);
    second_->mainView = link.MainView();
    second_->parentWindow = handle();

    const QFont font = ovp::FaceFont(QStringLiteral("굴림"), 9, QFont::Bold);
    const char16_t* const texts[] = {u"종목추가", u"환경설정", u"도움말"};
    for (int i = 0; i < 3; ++i) {
        // Ids count up from kAddId in the order of texts. Button() uses the same offset as an
        // index and OnCommand picks the action by id, so captions and ids must be reordered
        // together.
        auto* b = new ov::CRoundButton(QString::fromUtf16(texts[i]), this, handle(), kAddId + i);
        b->setGeometry(630 + i * (kToolButtonWidth + 1), 1, kToolButtonWidth, kToolButtonHeight);
        b->font = font;
        buttons_[i] = b;
    }
    Refresh();
}

COV3ChildView::~COV3ChildView() = default;

ov::CRoundButton* COV3ChildView::Button(int id) const
{
    // The range test guards the array index; an id outside the three buttons gives null.
    return id >= kAddId && id <= kHelpId ? buttons_[id - kAddId] : nullptr;
}

void COV3ChildView::Refresh()
{
    std::vector<grid::RowPtr> rows;
    for (const CMultiMM& r : link_.Registrations())
        rows.push_back(PracticeRow(r));
    list_->SetRows(std::move(rows));
}

int COV3ChildView::Message(std::u16string_view text, std::u16string_view title, int mode)
{
    return link_.Message(this, text, title, mode);
}

void COV3ChildView::EditStock(std::u16string_view code)
{
    // A code the link does not know ends the edit silently, with no popup and nothing sent.
    const auto master = link_.FindStock(code);
    if (!master)
        return;
    ov::Packet p = practice::RegistrationPacket(*master);
    // The popup receives a callback that takes the parent widget as an argument, so its messages
    // can belong to the popup, whereas Message() always names this view as parent.
    COV3PopSTG popup(link_.Registrations(), [this](QWidget* parent, std::u16string_view text, std::u16string_view title,
                                                   int mode) { return link_.Message(parent, text, title, mode); });
    // The same packet fills the popup and is sent afterwards. Any result other than 1 drops it.
    if (popup.DoModalPacket(p, this, false) == 1)
        link_.SendToEngine(p);
}

void COV3ChildView::EditGameMoney()
{
    // Starts from the amount now held by the link, so the popup opens on the current setting.
    ov::Packet p = practice::SettingsPacket(link_.GameMoney());
    COV3PopConfig popup([this](QWidget* parent, std::u16string_view text, std::u16string_view title, int mode) {
        return link_.Message(parent, text, title, mode);
    });
    if (popup.DoModalPacket(p, this, false) == 1)
        link_.SendToEngine(p);
}

void COV3ChildView::AddCurrentStock()
{
    // With no practice money set, the user is sent to the settings first. The method then returns
    // even if they were confirmed, so adding the stock takes another press of the button, which
    // checks the amount again.
    if (link_.GameMoney() == 0) {
        Message(u"QLM 의 환경설정부터 해 주세요", u"Quick Lesson Mode", 1);
        EditGameMoney();
        return;
    }
    EditStock(link_.CurrentCode());
}

void COV3ChildView::OnCommand(int id)
{
    if (id == kAddId)
        AddCurrentStock();
    else if (id == kSettingsId)
        EditGameMoney();
    else if (id == kHelpId)
        link_.OpenHelp();
}

ovp::LRESULT COV3ChildView::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<grid::UmEditQlmStock>([this](ovp::WPARAM, std::unique_ptr<grid::GridMessage> m) {
            // The row's stock code: the registration itself is looked up afresh in the link's list.
            if (m && m->record)
                EditStock(grid::RowCode(*m->record, grid::kKindPractice));
        })
        .OnValue(ov::WM_COMMAND, [this](ovp::WPARAM w, ovp::LPARAM) { OnCommand(static_cast<int>(w & 0xFFFF)); })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void COV3ChildView::resizeEvent(QResizeEvent* e)
{
    WidgetWindow::resizeEvent(e);
    // The first list gets half of the whole height, band not deducted, and the second what
    // remains. At a height of 600 that is 300, and 300 less the band. In a very low window the
    // remainder would turn negative, hence the limit at 0.
    const int listHeight = height() / 2;
    list_->setGeometry(0, kBandHeight, width(), listHeight);
    second_->setGeometry(0, kBandHeight + listHeight, width(), std::max(0, height() - kBandHeight - listHeight));
}

void COV3ChildView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), kBandHeight), Qt::white);
    static const char16_t* const kLabels[2][3] = {{u"  QLM 예수금", u"  총매입", u"  총평가"},
                                                  {u"  총손익", u"  매수가능액", u"  당일실현손익"}};
    p.setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            // Columns are 210 pixels apart: the third starts at 420, its divider stands at 510 and
            // its value cell ends at 630.
            const int x = col * (kLabelCell + kValueCell), y = row * kRowHeight;
            const QRect label(x, y, kLabelCell, kRowHeight);
            p.fillRect(label, QColor(232, 232, 232));
            p.setPen(QColor(160, 160, 160));
            p.drawLine(x + kLabelCell, y, x + kLabelCell, y + kRowHeight - 1);
            p.setPen(Qt::black);
            p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf16(kLabels[row][col]));
        }
    p.setPen(QColor(160, 160, 160));
    p.drawLine(0, kRowHeight, 3 * (kLabelCell + kValueCell), kRowHeight);
    p.drawLine(0, kBandHeight - 1, width(), kBandHeight - 1);
}

}  // namespace ovui::training
