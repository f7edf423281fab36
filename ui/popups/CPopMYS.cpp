/*
 * Edits the watch groups: stocks are picked from the list on the left and put into the group
 * selected on the right. universe_ and groups_ hold the data, and the tables are refilled from
 * them after a change, with a table row standing for the same index in the data. Buttons, radios
 * and keys end in Command, Register, Remove or a step through universe_. The result leaves as
 * DATA, sent through the host by 적용 or written into the caller's packet by 확인. The showing_ flag
 * keeps the table handlers quiet while code fills a table.
 */
#include "ui/popups/CPopMYS.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>

#include "common/packet/PacketTags.h"
#include "common/ui/CDlgNm.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "platform/fonts/FontSubstitutes.h"
#include "ui/popups/UiHelpers.h"

namespace ovui {
namespace {

const QColor kEditorBody(238, 227, 197);
const QColor kEditorFrame(161, 131, 77);
const QColor kEditorSection(64, 64, 64);
const QColor kEditorRowText(50, 50, 50);

// Search keys for the letter buttons, by position: the button with id kFirstLetter + 9 looks for
// 차. The captions below must keep the same order and count; they differ only in the last entry,
// where the button reads 9 and the key is 0.
constexpr const char16_t* kEditorLetters[] = {u"가", u"나", u"다", u"라", u"마", u"바", u"사", u"아",
                                              u"자", u"차", u"카", u"타", u"파", u"하", u"A",  u"0"};
constexpr const char16_t* kEditorLetterCaptions[] = {u"가", u"나", u"다", u"라", u"마", u"바", u"사", u"아",
                                                     u"자", u"차", u"카", u"타", u"파", u"하", u"A",  u"9"};

QString EditorText(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

// The id becomes the object name. Cells cannot be edited and a click selects the whole row, so the
// handlers can work by row number. Tab key navigation is off, so Tab leaves the table instead of
// walking through its cells.
QTableWidget* MakeEditorList(QWidget* parent, int id, const QFont& font, const QRect& r, const QStringList& columns,
                             bool header, bool multi)
{
    auto* list = new QTableWidget(0, static_cast<int>(columns.size()), parent);
    list->setObjectName(QString::number(id));
    list->setFont(font);
    list->setGeometry(r);
    list->setHorizontalHeaderLabels(columns);
    list->horizontalHeader()->setFont(font);
    list->horizontalHeader()->setVisible(header);
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(18);
    list->setShowGrid(true);
    list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setTabKeyNavigation(false);
    return list;
}

// Appends at the end, so rows added in the order of the data keep its indexes. The table takes
// ownership of the items.
void AddEditorRow(QTableWidget* list, const QStringList& cells)
{
    const int row = list->rowCount();
    list->insertRow(row);
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setForeground(kEditorRowText);
        item->setBackground(Qt::white);
        list->setItem(row, c, item);
    }
}

}  // namespace

// The parameter is moved from at once, so groups_ reads link_ and not link. Members are
// initialised in the order of their declaration, so link_ has to stay declared before groups_.
CPopMYS::CPopMYS(WatchEditorHost link)
    : link_(std::move(link)),
      universe_({.caseSensitive = false, .multiSelect = true, .unselectBeforeMove = true, .refillOnSameMarket = false}),
      groups_(link_.groups), font_(ovp::FaceFont(QStringLiteral("굴림"), 9))
{
    // Buttons are stored in the order they are made: radios_ 0 to 2 are the markets, 3 to 18 the
    // letters. FillUniverse and Command index the markets by that order.
    auto radio = [this](int id, const QString& text, const QRect& r) {
        auto* b = new ov::CRoundButton(text, this, handle(), id);
        b->setGeometry(r);
        b->font = font_;
        b->setObjectName(QString::number(id));
        radios_.push_back(b);
        return b;
    };
    const char16_t* markets[] = {u"전체", u"코스피", u"코스닥"};
    for (int i = 0; i < 3; ++i)
        radio(kAll + i, QString::fromUtf16(markets[i]), QRect(QPoint(10 + 77 * i, 62), QPoint(86 + 77 * i, 87)));
    radios_[0]->SetCheck(true);
    // Two rows of eight: button 9 is in column 1 of row 1, at x = 16 + 27 = 43 and y = 118 + 20 =
    // 138.
    for (int i = 0; i < 16; ++i)
        radio(kFirstLetter + i, QString::fromUtf16(kEditorLetterCaptions[i]),
              QRect(16 + 27 * (i % 8), 118 + 20 * (i / 8), 25, 19));

    name_ = new ov::COVEdit(this);
    name_->setObjectName(QString::number(kName));
    name_->setFont(font_);
    name_->setFrame(true);
    name_->setGeometry(QRect(QPoint(62, 94), QPoint(182, 113)));

    universeList_ = MakeEditorList(this, kUniverse, font_, QRect(QPoint(11, 162), QPoint(238, 429)),
                                   {QStringLiteral("종목명"), QStringLiteral("종목코드")}, true, true);
    groupList_ = MakeEditorList(this, kGroupList, font_, QRect(QPoint(296, 66), QPoint(521, 176)),
                                {QStringLiteral("그룹명")}, false, false);
    stockList_ = MakeEditorList(this, kGroupStocks, font_, QRect(QPoint(296, 210), QPoint(521, 430)),
                                {QStringLiteral("종목명"), QStringLiteral("종목코드")}, true, true);
    for (QTableWidget* l : {universeList_, stockList_}) {
        l->setColumnWidth(0, 126);
        l->setColumnWidth(1, 80);
    }
    groupList_->setColumnWidth(0, 227);

    const struct {
        int id;
        const char16_t* text;
        QRect r;
    } buttons[] = {
        {kRegister, u"등록", QRect(QPoint(246, 205), QPoint(287, 234))},
        {kRemove, u"삭제", QRect(QPoint(246, 245), QPoint(287, 274))},
        {kUp, u"▲", QRect(QPoint(295, 183), QPoint(316, 200))},
        {kDown, u"▼", QRect(QPoint(320, 183), QPoint(341, 200))},
        {kAddGroup, u"분류추가", QRect(QPoint(345, 183), QPoint(402, 200))},
        {kDeleteGroup, u"분류삭제", QRect(QPoint(406, 183), QPoint(463, 200))},
        {kRenameGroup, u"분류변경", QRect(QPoint(467, 183), QPoint(524, 200))},
        {kOK, u"확인", QRect(QPoint(294, 437), QPoint(365, 466))},
        {kCancel, u"취소", QRect(QPoint(373, 437), QPoint(444, 466))},
        {kApply, u"적용", QRect(QPoint(452, 437), QPoint(523, 466))},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf16(b.text), this);
        button->setObjectName(QString::number(b.id));
        button->setFont(font_);
        button->setGeometry(b.r);
        // In a dialog an auto-default button can be pressed by Enter typed elsewhere; here Enter
        // belongs to OnKey.
        button->setAutoDefault(false);
        // The id is copied into the handler because the array it comes from is gone once the
        // constructor returns.
        QObject::connect(button, &QPushButton::clicked, button, [this, id = b.id] { Command(id); });
    }

    // A universe row the user selects becomes the current one; its name shows in the edit.
    QObject::connect(universeList_, &QTableWidget::cellPressed, universeList_, [this](int row, int) {
        if (showing_)
            return;
        universe_.Select(row);
        name_->setText(EditorText(universe_.Name(row)));
        name_->selectAll();
    });
    QObject::connect(universeList_, &QTableWidget::cellDoubleClicked, universeList_, [this](int row, int) {
        // Register works on the current stock of universe_, so the row is made current first.
        universe_.Select(row);
        Register();
    });
    QObject::connect(stockList_, &QTableWidget::cellDoubleClicked, stockList_, [this](int row, int) {
        // Remove takes every selected row, so the selection is first set to the row that was
        // double-clicked.
        stockList_->selectRow(row);
        Remove();
    });
    // FillGroups empties and refills this table under showing_; without the test the stocks would
    // be refilled from a half-built list.
    QObject::connect(groupList_, &QTableWidget::itemSelectionChanged, groupList_, [this] {
        if (!showing_)
            FillGroupStocks();
    });
    FillGroups(0);
}

// The stocks are fetched here and not in the constructor, so each packet applied reloads them. A
// host without a stocks function gives an empty list.
void CPopMYS::ApplyPacket(const ov::Packet& p)
{
    CBasePopWnd::ApplyPacket(p);
    universe_.SetStocks(link_.stocks ? link_.stocks() : std::vector<StockUniverse::StockPtr>{});
    FillUniverse();
    name_->setFocus();
}

// Gives -1 when no group is selected, which callers have to test before using it as an index. The
// list allows one selected row, so the first is the only one.
int CPopMYS::SelectedGroup() const
{
    const auto rows = groupList_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CPopMYS::FillUniverse()
{
    // Rebuilds the rows of universe_ first; the radios and the table below are then drawn from
    // that result, so table row r is row r of universe_.
    universe_.Fill();
    for (int i = 0; i < 3; ++i)
        radios_[static_cast<std::size_t>(i)]->SetCheck(universe_.Market() == i);
    showing_ = true;
    universeList_->clearContents();
    universeList_->setRowCount(universe_.RowCount());
    for (int r = 0; r < universe_.RowCount(); ++r) {
        universeList_->setItem(r, 0, new QTableWidgetItem(EditorText(universe_.Name(r))));
        universeList_->setItem(r, 1, new QTableWidgetItem(EditorText(universe_.Row(r).GetTag(ov::tag::SHCODE))));
    }
    showing_ = false;
}

// Copies the selection of universe_ to the table, after a letter, a key step or a search has
// changed it. Rows are added one by one without clearing, so several can be selected, and the
// current row is scrolled into view if there is one.
void CPopMYS::ShowUniverseSelection()
{
    showing_ = true;
    universeList_->clearSelection();
    for (int r = 0; r < universe_.RowCount(); ++r)
        if (universe_.IsSelected(r))
            universeList_->selectionModel()->select(universeList_->model()->index(r, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (const int current = universe_.Current(); current >= 0)
        universeList_->scrollToItem(universeList_->item(current, 0));
    showing_ = false;
}

void CPopMYS::FillGroups(int select)
{
    showing_ = true;
    groupList_->setRowCount(0);
    for (const ov::Packet& g : groups_.Groups())
        AddEditorRow(groupList_, {EditorText(g.GetTag(ov::tag::GRP))});
    showing_ = false;
    // The index is held within the list: with three groups, 5 selects row 2. The bounds need at
    // least one group.
    groupList_->selectRow(std::clamp(select, 0, groups_.Count() - 1));
    // selectRow can already have filled the stocks through the selection signal. A second fill
    // gives the same rows, since the list is emptied first.
    FillGroupStocks();
}

void CPopMYS::FillGroupStocks()
{
    const int group = SelectedGroup();
    // With no group selected the list keeps what it shows.
    if (group < 0)
        return;
    stockList_->setRowCount(0);
    // Codes the master does not know stay in the group, unlisted.
    for (const std::u16string& code : groups_.Codes(group))
        if (auto stock = link_.findStock ? link_.findStock(code) : nullptr)
            AddEditorRow(stockList_, {EditorText(stock->GetTag(ov::tag::HNAME)), EditorText(code)});
}

// Registers only the current stock, even when several rows of the list are selected. The group's
// list is redrawn only if groups_ reports a change.
void CPopMYS::Register()
{
    const auto stock = universe_.CurrentStock();
    const int group = SelectedGroup();
    if (!stock || group < 0)
        return;
    if (groups_.Register(group, stock->GetTag(ov::tag::SHCODE)))
        FillGroupStocks();
}

void CPopMYS::Remove()
{
    const int group = SelectedGroup();
    // Asks for column 1, the code, because groups_ removes by code and not by name or row.
    const auto rows = stockList_->selectionModel()->selectedRows(1);
    if (group < 0 || rows.isEmpty())
        return;
    bool changed = false;
    // Every row is tried, since |= does not stop at the first success. The refill waits until
    // after the loop because it would make the remaining indexes invalid.
    for (const QModelIndex& index : rows)
        changed |= groups_.Remove(group, index.data().toString().toStdU16String());
    if (changed)
        FillGroupStocks();
}

// Returns an accepted name, or an empty one on cancel. The host's askName and the built-in dialog
// follow the same contract: title in TIT, preset in PV, the typed name back in V, and a result of
// 1 for OK. The packet is made anew for each round, so no V from an earlier round is left in it.
std::u16string CPopMYS::AskName(const char16_t* title, const std::u16string& preset)
{
    // A refused name is told and asked again with what was typed; only a cancel ends it empty.
    std::u16string shown = preset;
    for (;;) {
        ov::Packet ask(ov::kind::kPlain);
        ask.AddTag(ov::tag::TIT, title);
        ask.AddTag(ov::tag::PV, ov::Packet::FreeText(shown));
        int result = 0;
        if (link_.askName) {
            result = link_.askName(ask, this);
        } else {
            ov::CDlgNm dialog(this);
            dialog.Edit()->setMaxLength(WatchGroups::kMaxNameLength);
            result = dialog.DoModalPacket(&ask);
        }
        if (result != 1)
            return {};
        const std::u16string name = ask.GetTag(ov::tag::V);
        const std::u16string refusal = WatchGroups::NameRefusal(name);
        if (refusal.empty())
            return name;
        if (link_.tell)
            link_.tell(refusal, this);
        else
            ShowMessagePopup(this, refusal);
        shown = name;
    }
}

void CPopMYS::Command(int id)
{
    // Read once before any change, so the cases below act on the group that was selected when the
    // command came.
    const int group = SelectedGroup();
    if (id >= kAll && id <= kKosdaq) {
        if (universe_.ChooseMarket(id - kAll))
            FillUniverse();
        else
            radios_[static_cast<std::size_t>(id - kAll)]->SetCheck(true);
        return;
    }
    if (id >= kFirstLetter && id <= kLastLetter) {
        if (universe_.Letter(kEditorLetters[id - kFirstLetter]))
            ShowUniverseSelection();
        return;
    }
    switch (id) {
    case kRegister:
        Register();
        break;
    case kRemove:
        Remove();
        break;
    case kAddGroup: {
        // A name that would break the stored text is refused like a cancelled dialog.
        const std::u16string name = AskName(u"분류명추가", WatchGroups::kDefaultName);
        if (groups_.Add(name)) {
            // Selects the last group, index 3 when there are now four.
            FillGroups(groups_.Count() - 1);
            groupList_->setFocus();
        }
        break;
    }
    case kRenameGroup:
        // The old name is read from the group before the dialog opens, so a selection is needed
        // here.
        if (group >= 0) {
            const std::u16string name = AskName(u"분류명 변경", groups_.Group(group).GetTag(ov::tag::GRP));
            if (groups_.Rename(group, name)) {
                FillGroups(group);
                groupList_->setFocus();
            }
        }
        break;
    case kDeleteGroup:
        if (groups_.Delete(group)) {
            FillGroups(0);
            groupList_->setFocus();
        }
        break;
    case kUp:
    case kDown:
        // Move gives the group's new index, which is selected so that repeated clicks carry the
        // same group along. A negative result means there is nothing to redraw.
        if (const int to = groups_.Move(group, id == kUp ? -1 : 1); to >= 0)
            FillGroups(to);
        break;
    // Sends the groups as they stand and leaves the window open. A later 취소 does not take back
    // what was sent.
    case kApply: {
        ov::Packet p(ov::kind::kWatchGroups);
        p.AddTagInt64(ov::tag::IDX, ov::ToInt(ov::category::kFavorites));
        p.AddTag(ov::tag::DATA, groups_.Data());
        if (link_.sendRelay)
            link_.sendRelay(p);
        break;
    }
    case kOK:
        if (packet) {
            // Removed first so that the packet carries one DATA. This path does not call
            // sendRelay; the groups go back to the caller in its packet.
            packet->RemoveTag(ov::tag::DATA);
            packet->AddTag(ov::tag::DATA, groups_.Data());
        }
        EndOK();
        break;
    case kCancel:
        EndCancel();
        break;
    default:
        break;
    }
}

ovp::LRESULT CPopMYS::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ov::WM_COMMAND) {
        // The low word of wParam is the control id. Only the market and letter ids are taken here;
        // the push buttons call Command from their own click handlers, and other messages go to
        // the base.
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id >= kAll && id <= kLastLetter) {
            Command(id);
            return 0;
        }
    }
    return CBasePopWnd::WindowProc(msg, wParam, lParam);
}

// Returns true when the key is used up. The arrow-like keys act on press, while Enter and the
// search act on release. The cast holds only for key events, which eventFilter checks before
// calling.
bool CPopMYS::OnKey(QObject* watched, QEvent* event)
{
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (event->type() == QEvent::KeyPress) {
        // The press is swallowed so that Enter reaches no other control; its work is done on
        // release.
        if (StockUniverse::IsEnterKey(key))
            return true;
        const auto move = StockUniverse::MoveOfKey(key);
        if (!move)
            return false;
        if (universe_.Step(*move)) {
            ShowUniverseSelection();
            name_->setText(EditorText(universe_.Name(universe_.Current())));
            name_->selectAll();
        }
        // A navigation key is used up even when Step finds nowhere to go, so the focused control
        // does not move as well.
        return true;
    }
    if (event->type() != QEvent::KeyRelease)
        return false;
    if (StockUniverse::IsEnterKey(key)) {
        // Enter in the name edit registers the stock found; nowhere does it go further.
        if (watched == name_) {
            Register();
            name_->selectAll();
        }
        return true;
    }
    // Its press may have put a stock name in the edit; letting the release through would start a
    // search for that name.
    if (StockUniverse::IsNavigationKey(key))
        return true;
    // Searching waits for the release because the filter sees a press before the edit does, so the
    // new character would still be missing from the text. The event then goes on to the edit.
    if (watched == name_ && !name_->text().isEmpty() && universe_.Search(name_->text().toStdU16String()))
        ShowUniverseSelection();
    return false;
}

bool CPopMYS::eventFilter(QObject* watched, QEvent* event)
{
    // Keys sent to the popup window itself are left to the base class.
    if (watched != this && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        OnKey(watched, event))
        return true;
    return CBasePopWnd::eventFilter(watched, event);
}

void CPopMYS::paintEvent(QPaintEvent* e)
{
    CBasePopWnd::paintEvent(e);
    QPainter p(this);
    p.fillRect(QRect(5, kCaptionHeight + 5, width() - 10, height() - kCaptionHeight - 10), kEditorBody);
    DrawCaption(p, QStringLiteral("관심종목설정"));
    p.setPen(kEditorFrame);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(10, 81), QPoint(240, 430)));
    for (QTableWidget* l : {groupList_, stockList_})
        p.drawRect(l->geometry().adjusted(-1, -1, 0, 0));
    p.setPen(kEditorSection);
    p.setFont(ovp::FaceFont(QStringLiteral("돋움"), 9));
    p.drawText(QRect(10, 20, 280, 47), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QStringLiteral("＊등록가능한종목"));
    p.drawText(QRect(296, 20, 230, 47), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QStringLiteral("＊관심종목"));
}

}  // namespace ovui
