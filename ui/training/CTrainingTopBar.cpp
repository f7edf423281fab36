/*
 * Lays out the stock pickers, date fields, average switches and tool buttons, and turns clicks
 * into messages to the frame. The controls report to this window; WindowProc takes the id from
 * WM_COMMAND and OnCommand sends either a request through SendServer or a switch or tool change
 * through SendCommand. In the other direction SetFromReply puts the stock and dates of an accepted
 * reply back into the fields.
 */
#include "ui/training/CTrainingTopBar.h"

#include <QPainter>

#include "common/packet/PacketTags.h"
#include "common/ui/CBitButton.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/COVDateTimeCtrl.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/CommonResources.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/clock/Clock.h"
#include "platform/text/QtText.h"
#include "ui/training/TrainingFrameMessages.h"
#include "ui/training/TrainingResources.h"

namespace ovui::training {
namespace {

struct ToolFace {
    int id, face, pushed;  // pushed 0: a plain button
};
// The position here is also the index into tools_. The four tools that exclude each other come
// first and the clear button last, because OnCommand walks only the first four; entry 0 is the one
// pushed at the start.
constexpr ToolFace kTools[5] = {
    {CTrainingTopBar::kZoomTool, training_res::kZoom, training_res::kZoomOn},
    {CTrainingTopBar::kHorizontalTool, training_res::kHorizontal, training_res::kHorizontalOn},
    {CTrainingTopBar::kTrendTool, training_res::kTrend, training_res::kTrendOn},
    {CTrainingTopBar::kVerticalTool, training_res::kVertical, training_res::kVerticalOn},
    {CTrainingTopBar::kClearTool, training_res::kClear, 0},
};
// Colours and tips follow the order of Averages(), which the frame reads as 5, 10, 20, 60 and 120
// days.
const QColor kAverageFaces[5] = {{206, 32, 183}, {7, 39, 174}, {245, 176, 0}, {1, 159, 66}, {119, 119, 119}};
const char16_t* const kAverageTips[5] = {u"5일선", u"10일선", u"20일선", u"60일선", u"120일선"};

// "YYYYMMDD" (at least 8 characters) as a date; invalid otherwise.
QDate DateOf(std::u16string_view text)
{
    if (text.size() < 8)
        return {};
    const QString t = ovp::ToQString(text);
    // Characters after the eighth are ignored. Parts that are no number read as 0, and these or an
    // impossible day such as 20230230 make an invalid date, which SetFromReply skips.
    return QDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
}

}  // namespace

CTrainingTopBar::CTrainingTopBar(QWidget* parent, ovp::Hwnd frame, ovp::Hwnd mainWindow)
    : ovp::WidgetWindow({}, {}, parent), frame_(frame)
{
    const auto& common = ov::CommonResources();
    codePicker_ = std::make_unique<ov::picker::CStkWnd>(handle(), mainWindow, this, ov::IDB_PICKER_SEARCH,
                                                        ov::IDB_PICKER_DROP, &common);
    codePicker_->codeMode = 1;
    codePicker_->setGeometry(3, 3, 97, 20);
    namePicker_ = std::make_unique<ov::picker::CStkWnd>(handle(), mainWindow, this);
    namePicker_->setGeometry(108, 3, 117, 20);
    // Goes over the addresses of the two members, so both fields are made and set up alike.
    for (auto* date : {&start_, &end_}) {
        *date = std::make_unique<ov::COVDateTimeCtrl>(this);
        (*date)->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        (*date)->setCalendarPopup(true);
    }
    start_->setGeometry(228, 3, 117, 20);
    end_->setGeometry(348, 3, 117, 20);
    // The server's days are Korea's: a machine west of it would offer a range that ends yesterday.
    const int korea = ovp::KoreaDate();
    // Splits a YYYYMMDD number: 20240105 gives 2024, then 202401 % 100 = 1, then 5.
    const QDate today(korea / 10000, korea / 100 % 100, korea % 100);
    SetDates(today.addYears(-1), today);
    set_ = std::make_unique<ov::CRoundButton>(QStringLiteral("SET"), this, handle(), kSetId);
    set_->backColor = set_->checkedBackColor = QColor(229, 229, 229);
    set_->borderColor = set_->checkedBorderColor = QColor(152, 152, 152);
    set_->setGeometry(468, 3, 100, 20);
    for (int k = 0; k < 5; ++k) {
        // The five ids run on from kFirstAverageId, the range OnCommand tests for.
        auto box = std::make_unique<ov::COVCheckbox>(QString(), this, handle(), kFirstAverageId + k);
        box->backColor = kAverageFaces[k];
        // A step of 14 for boxes 13 wide leaves one pixel between them: 584, 598, 612 and so on.
        box->setGeometry(584 + 14 * k, 3, 13, 13);
        box->setToolTip(QString::fromUtf16(kAverageTips[k]));
        // The 5-day and 20-day averages start switched on.
        box->SetCheck(k == 0 || k == 2);
        averages_[static_cast<std::size_t>(k)] = std::move(box);
    }
    const auto& own = TrainingResources();
    for (int k = 0; k < 5; ++k) {
        auto button = std::make_unique<ov::CBitButton>(this, handle(), kTools[k].id, &own);
        button->normalBitmapId = kTools[k].face;
        button->toggledBitmapId = kTools[k].pushed;
        // A tool with a pushed face becomes a toggle; the clear button, which has none, stays
        // plain.
        button->mode = kTools[k].pushed ? 1 : 0;
        button->LoadFaceBitmap(kTools[k].face);
        button->move(668 + 27 * k, 3);
        tools_[static_cast<std::size_t>(k)] = std::move(button);
    }
    tools_[0]->SetToggle(1);
    random_ = std::make_unique<ov::CRoundButton>(QStringLiteral("§ 랜덤선택"), this, handle(), kRandomId);
    random_->backColor = random_->checkedBackColor = random_->borderColor = random_->checkedBorderColor =
        QColor(171, 128, 66);
    random_->textColor = random_->checkedTextColor = Qt::white;
    // Needs random_ to exist already, as resizeEvent places that button.
    resize(1087, kHeight);
}

CTrainingTopBar::~CTrainingTopBar() = default;

void CTrainingTopBar::SetStockLists(const ov::picker::StockList& sorted, const ov::picker::StockList& recent)
{
    codePicker_->stockList = sorted;
    codePicker_->recentList = recent;
    // The name picker gets only the sorted list; the recent one goes to the code picker alone.
    namePicker_->stockList = sorted;
}

void CTrainingTopBar::ShowStock(const std::u16string& code, const std::u16string& name)
{
    for (auto [picker, text] : {std::pair{codePicker_.get(), &code}, std::pair{namePicker_.get(), &name}}) {
        QLineEdit* edit = picker->Edit();
        const bool blocked = edit->blockSignals(true);  // showing is not typing: no drop list
        edit->setText(ovp::ToQString(*text));
        // Puts back the earlier state instead of plain false, so a block set by a caller stays in
        // force.
        edit->blockSignals(blocked);
    }
    code_ = code;
}

void CTrainingTopBar::SetFromReply(const ov::Packet& reply)
{
    ShowStock(reply.GetTag(ov::tag::SHCODE), reply.GetTag(ov::tag::HNAME));
    const QDate st = DateOf(reply.GetTagView(ov::tag::ST)), ed = DateOf(reply.GetTagView(ov::tag::ED));
    // Each date is taken on its own; a missing or invalid one leaves its field as it was.
    if (st.isValid())
        start_->setDate(st);
    if (ed.isValid())
        end_->setDate(ed);
}

std::array<bool, 5> CTrainingTopBar::Averages() const
{
    std::array<bool, 5> on{};
    for (std::size_t k = 0; k < on.size(); ++k)
        on[k] = averages_[k]->GetCheck();
    return on;
}

void CTrainingTopBar::SetAverage(int k, bool on)
{
    // The checked access throws std::out_of_range for k outside 0 to 4; a negative k turns into a
    // huge index and throws too.
    averages_.at(static_cast<std::size_t>(k))->SetCheck(on);
}

QDate CTrainingTopBar::StartDate() const
{
    return start_->date();
}

QDate CTrainingTopBar::EndDate() const
{
    return end_->date();
}

void CTrainingTopBar::SetDates(const QDate& start, const QDate& end)
{
    start_->setDate(start);
    end_->setDate(end);
}

ov::CBitButton& CTrainingTopBar::ToolButton(int id) const
{
    for (int k = 0; k < 5; ++k)
        if (kTools[k].id == id)
            return *tools_[static_cast<std::size_t>(k)];
    // An unknown id yields the zoom button, so the reference is always valid.
    return *tools_[0];
}

ov::Packet CTrainingTopBar::SetRequest() const
{
    ov::Packet p(ov::kind::kTraining);
    // Marks a request for a chosen stock. The frame's SendRequest reads this tag and the code to
    // recognise the reply.
    p.AddTagInt64(ov::tag::TP, 0);
    // Takes the text now in the field, not code_, so a code typed without picking is what gets
    // sent.
    p.AddTag(ov::tag::SHCODE, ov::Packet::FreeText(codePicker_->GetText().toStdU16String()));
    p.AddTag(ov::tag::ST, StartDate().toString(QStringLiteral("yyyyMMdd")).toStdU16String());
    p.AddTag(ov::tag::ED, EndDate().toString(QStringLiteral("yyyyMMdd")).toStdU16String());
    return p;
}

void CTrainingTopBar::SendServer(const ov::Packet& p) const
{
    // Ends in the frame's OnSendServer, which may refuse it while the body is busy.
    ovp::Send<FrameSendServer>(frame_, 0, p);
}

void CTrainingTopBar::SendCommand(int cmd, int tool) const
{
    ov::Packet p(kCommandKind);
    // The averages command carries no switch states, since the frame reads them back through
    // Averages().
    p.AddTagInt64(ov::tag::CMD, cmd);
    if (cmd == kCmdTool)
        p.AddTagInt64(ov::tag::TOOL, tool);
    ovp::Send<FramePacket>(frame_, kFrameCommand, p);
}

void CTrainingTopBar::OnCommand(int id)
{
    if (id == kSetId) {
        SendServer(SetRequest());
    } else if (id == kRandomId) {
        ov::Packet p(ov::kind::kTraining);
        // A random pick names neither stock nor dates; the reply supplies them to the fields.
        p.AddTagInt64(ov::tag::TP, 1);
        SendServer(p);
    } else if (id >= kFirstAverageId && id < kFirstAverageId + 5) {
        SendCommand(kCmdAverages, 0);
    } else if (id == kZoomTool || id == kHorizontalTool || id == kTrendTool || id == kVerticalTool) {
        tool_ = id;
        // Sets all four, so exactly one is pushed, even after a second click on the current tool.
        for (int k = 0; k < 4; ++k)
            tools_[static_cast<std::size_t>(k)]->SetToggle(kTools[k].id == tool_ ? 1 : 0);
        SendCommand(kCmdTool, id);
    } else if (id == kClearTool) {
        // A one-time action: tool_ and the pushed button stay as they are.
        SendCommand(kCmdTool, id);
    }
}

ovp::LRESULT CTrainingTopBar::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .OnValue(ov::WM_COMMAND,
                 [this](ovp::WPARAM w, ovp::LPARAM) {
                     // The low word of WM_COMMAND's wParam is the control id; the mask drops the
                     // notification code above it.
                     OnCommand(static_cast<int>(w & 0xFFFF));
                     return 0;
                 })
        .On<ov::picker::UmPickerSelect>([this](ovp::WPARAM, std::unique_ptr<ov::picker::PickedStock> picked) {
            // A pick without a stock changes nothing. Otherwise a pick in either picker fills
            // both, and no request goes out until SET is pressed.
            if (picked->stock)
                ShowStock(picked->stock->GetTag(ov::tag::SHCODE), picked->stock->GetTag(ov::tag::HNAME));
        })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void CTrainingTopBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(238, 227, 197));
    p.setPen(QColor(0, 0, 184));
    for (const QWidget* picker : {static_cast<QWidget*>(codePicker_.get()), static_cast<QWidget*>(namePicker_.get())})
        p.drawRect(picker->geometry().adjusted(-1, -1, 0, 0));
}

void CTrainingTopBar::resizeEvent(QResizeEvent* e)
{
    WidgetWindow::resizeEvent(e);
    // Keeps the button 3 pixels from the right edge: at width 1087 it starts at 984.
    random_->setGeometry(width() - 3 - 100, 3, 100, 20);
}

}  // namespace ovui::training
