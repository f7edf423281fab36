// The main view's window messages: the start-up steps after the relay login and the engine
// login, a chosen stock, list changes, notifications, the view's timers (2011, 2015, 2016).
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "common/link/PacketKinds.h"
#include "common/numbers/NumberText.h"
#include "common/packet/PacketSubCodes.h"
#include "common/ui/CMySplitter.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/html/COVDlg.h"
#include "platform/text/Codepage.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/PaneSlots.h"
#include "ui/app/UiMessages.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"

namespace ovui {
namespace {
constexpr ovp::UINT_PTR kTimerStockButtons = 2011;
constexpr ovp::UINT_PTR kTimerNotice = 2015;
constexpr ovp::UINT_PTR kTimerEngineRetry = 2016;

// The log text of an order notification by IDX and side (ORDGB 1 is a sell).
const char* OrderNoticeFormat(int idx, bool sell)
{
    switch (idx) {
    case ov::alert::kBuyFill:
        return "[매수체결] %s , %s원,%d주";
    case ov::alert::kSellFill:
        return "[매도체결] %s , %s원,%d주";
    case ov::alert::kModified:
        return sell ? "[매도정정] %s , %s원,%d주" : "[매수정정] %s , %s원,%d주";
    case ov::alert::kCancelled:
        return sell ? "[매도취소] %s , %s원,%d주" : "[매수취소] %s , %s원,%d주";
    case ov::alert::kRejected:
        return sell ? "[매도주문거부] %s , %s원,%d주" : "[매수주문거부] %s , %s원,%d주";
    default:
        return nullptr;
    }
}
}  // namespace

void CChildView::RouteViewMessages(ovp::MessageRouter& r)
{
    r.On<msg::ViewPacket>([this](ovp::WPARAM code, ovp::LPARAM l) { return OnViewPacket(code, l); })
        .On<ov::grid::UmSelectStock>([this](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage> chosen) {
            OnSelectStock(std::move(chosen->master));
        })
        .On<ov::grid::UmSelectBalance>(
            [this](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage> chosen) { OnSelectBalance(*chosen); })
        .On<ov::grid::UmShowBalance>(
            [this](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage> chosen) { OnShowBalance(*chosen); })
        .On<msg::SplitterMoved>([this](ovp::WPARAM w, ovp::LPARAM) { OnSplitterMoved(ovp::Hwnd::fromWParam(w)); })
        .On<msg::RecentStocksChanged>([this](ovp::WPARAM, ovp::LPARAM) { SetTimer(kTimerStockButtons, 100); })
        .On<msg::Notify>([this](ovp::WPARAM, std::unique_ptr<ov::Packet> p) { OnNotify(std::move(p)); })
        .On<msg::EngineRetry>([this](ovp::WPARAM, ovp::LPARAM) { SetTimer(kTimerEngineRetry, 1000); })
        .On<msg::ViewHeader>([this](ovp::WPARAM, ovp::LPARAM) {
            // Only the header's rectangle is drawn again per tick.
            update(0, 25, kHeaderClipRight, 34);
            ++routed_.header;
        })
        .On<msg::ViewMaterial>([this](ovp::WPARAM, std::unique_ptr<ov::Packet> p) { ShowMaterial(*p); })
        .OnValue(ov::WM_COMMAND, [this](ovp::WPARAM id, ovp::LPARAM) { OnCommand(static_cast<int>(id & 0xFFFF)); })
        .OnValue(ovp::WM_TIMER, [this](ovp::WPARAM id, ovp::LPARAM) { OnTimer(id); });
}

ovp::LRESULT CChildView::OnViewPacket(ovp::WPARAM code, ovp::LPARAM lParam)
{
    CMainFrame* frame = app_.MainFrame();
    switch (code) {
    case msg::kViewRelayLoggedIn:
        // The relay login is done: the watch list is the category on show, then the engine.
        SelectCategory(ov::category::kFavorites);
        if (frame)
            ovp::Post<msg::AttachEngine>(frame->handle(), msg::kAttachSoon, 0);
        break;
    case msg::kViewEngineReady: {
        // The order entry takes its lists and chooses its default stock.
        if (OrderEntrySlot* entry = OrderEntry())
            entry->InitPanels();
        app_.Log(2, u"오르반트레이더를 시작합니다.");
        if (!frame)
            break;
        ov::Packet index(ov::kind::kIndexSubscribe);
        index.AddTag("UPCODES", u"001|301");
        frame->SendToRelay(index);
        RequestCategory();
        frame->SendToRelay(ov::Packet(ov::kind::kLiveConsent));
        // The notice comes 4 s later (a second's pause, then timer 2015's three); the pause is
        // the timer's, not a sleep of this thread.
        SetTimer(kTimerNotice, 4000);
        SaveScreenshotLater();
        break;
    }
    case msg::kViewShowCategory:
        SelectCategory(static_cast<int>(lParam));
        break;
    default:
        break;
    }
    return 0;
}

void CChildView::OnSplitterMoved(ovp::Hwnd splitter)
{
    // Another splitter's drag is not the view's business.
    if (!splitter_ || !splitter || splitter != splitter_->handle())
        return;
    // The panes follow the bar's window, not the ratio: the bar stores that after this message.
    const QRect first = splitter_->GetFirstPaneRect(), second = splitter_->GetSecondPaneRect();
    const QRect bar = splitter_->geometry();
    layout_.stockList = {first.left(), first.top(), first.right() + 1, first.bottom() + 1};
    layout_.balance = {second.left(), second.top(), second.right() + 1, second.bottom() + 1};
    layout_.splitter = {bar.left(), bar.top(), bar.right() + 1, bar.bottom() + 1};
    if (QWidget* list = PaneWidget(Pane::StockList))
        list->setGeometry(first);
    if (QWidget* balance = PaneWidget(Pane::Balance))
        balance->setGeometry(second);
    update();
}

// Test seam: OV2_SCREENSHOT names a PNG file that gets the main window once the start chain ran,
// 1.5 s after the engine's login or OV2_SCREENSHOT_MS milliseconds.
void CChildView::SaveScreenshotLater()
{
    const char* path = std::getenv("OV2_SCREENSHOT");
    if (!path || !*path)
        return;
    const char* ms = std::getenv("OV2_SCREENSHOT_MS");
    const int delay = ms && *ms ? std::atoi(ms) : 1500;
    QTimer::singleShot(delay, this, [this, file = QString::fromLocal8Bit(path)] {
        if (window()->grab().save(file))
            app_.Trace("screenshot saved");
    });
}

void CChildView::OnSelectStock(std::shared_ptr<const ov::Packet> stock)
{
    if (!stock)
        return;
    ChooseHoldingOf(stock->GetTag("SHCODE"));
    if (OrderBookSlot* book = OrderBook())
        book->SetHolding(holding_);
    // The order entry asks for the stock's snapshot when it is another one; the answer makes it
    // current everywhere.
    OrderEntrySlot* entry = OrderEntry();
    if (entry)
        entry->SetStock(stock, false);
    SetTimer(kTimerStockButtons, 100);
    if (entry)
        entry->SelectTab(holding_ ? 2 : 1);
}

void CChildView::ChooseHoldingOf(std::u16string_view code)
{
    holding_.reset();
    for (const auto& [key, record] : app_.Link().Balances())
        if (record.code == code) {
            holding_ = record;
            app_.Link().SetSelectedBalanceKey(key);
            return;
        }
}

void CChildView::OnSelectBalance(const ov::grid::GridMessage& chosen)
{
    if (!chosen.master)
        return;
    // The row's own holding (code and loan date), else the stock's first.
    const auto* row = chosen.record ? std::get_if<ov::grid::AccountRow>(chosen.record.get()) : nullptr;
    if (row) {
        const std::u16string key = BalanceKey(row->Text(0), row->Int(1));
        const auto balances = app_.Link().Balances();
        const auto found = balances.find(key);
        holding_.reset();
        if (found != balances.end())
            holding_ = found->second;
        app_.Link().SetSelectedBalanceKey(key);
    } else {
        ChooseHoldingOf(chosen.master->GetTag("SHCODE"));
    }
    if (OrderBookSlot* book = OrderBook())
        book->SetHolding(holding_);
    if (OrderEntrySlot* entry = OrderEntry()) {
        entry->SetStock(chosen.master, true);
        if (holding_)
            entry->SelectTab(2);
    }
    SetTimer(kTimerStockButtons, 100);
}

void CChildView::OnShowBalance(const ov::grid::GridMessage& chosen)
{
    if (!chosen.master)
        return;
    ChooseHoldingOf(chosen.master->GetTag("SHCODE"));
    if (OrderBookSlot* book = OrderBook())
        book->SetHolding(holding_);
    if (OrderEntrySlot* entry = OrderEntry()) {
        entry->SetStock(chosen.master, true);
        entry->SelectTab(3);
        const auto* order = chosen.record ? std::get_if<ov::grid::AccountRow>(chosen.record.get()) : nullptr;
        entry->ShowSelectedOrder(order ? std::optional(*order) : std::nullopt);
    }
    SetTimer(kTimerStockButtons, 100);
}

void CChildView::RefindHolding()
{
    const auto balances = app_.Link().Balances();
    // The chosen balance only while it is a holding of the view's stock: a key chosen for another
    // stock must never reach the book or the order pages.
    const std::u16string code = CurrentCode();
    auto found = balances.find(app_.Link().SelectedBalanceKey());
    if (found != balances.end() && found->second.code != code)
        found = balances.end();
    if (found == balances.end())
        found = std::find_if(balances.begin(), balances.end(), [&](const auto& b) { return b.second.code == code; });
    holding_.reset();
    if (found != balances.end()) {
        holding_ = found->second;
        app_.Link().SetSelectedBalanceKey(found->first);
    }
    if (OrderBookSlot* book = OrderBook())
        book->SetHolding(holding_);
    if (OrderEntrySlot* entry = OrderEntry())
        entry->OnBalanceChanged();
}

void CChildView::OnNotify(std::unique_ptr<ov::Packet> notice)
{
    CMainFrame* frame = app_.MainFrame();
    const auto stock = app_.Hub().FindStock(notice->GetTag("SHCODE"));
    const int idx = static_cast<int>(notice->GetTagInt64("IDX", 0));
    if (!stock) {
        if (idx == ov::alert::kSystem) {
            notice->SetTagInt64("AUTOEXIT", 5);
            if (frame)
                frame->ShowSystemAlarm(*notice);
        }
        return;
    }
    notice->SetTagInt64("AUTOEXIT", 5);
    notice->CopyTag("HNAME", stock.get());
    const std::string name = ovp::Utf16ToUtf8(stock->GetTag("HNAME"));
    const std::string price = ovp::Utf16ToUtf8(ov::FormatNumberWithCommas(notice->GetTagInt64("PRC", 0), false));
    if (const char* format = OrderNoticeFormat(idx, notice->GetTagInt64("ORDGB", 0) == 1)) {
        app_.LogF(1, format, name.c_str(), price.c_str(), static_cast<int>(notice->GetTagInt64("QTY", 0)));
        if (frame)
            frame->ShowAlarm(*notice);
    } else if (idx == ov::alert::kPriceAlarm) {
        notice->SetTagInt64("AUTOEXIT", 30);
        app_.LogAndSendF(3, "[알람도착] %s 알람가 : %s 원", name.c_str(), price.c_str());
        if (frame)
            frame->ShowAlarm(*notice);
    }
}

void CChildView::OnTimer(ovp::UINT_PTR id)
{
    KillTimer(id);
    CMainFrame* frame = app_.MainFrame();
    switch (id) {
    case kTimerStockButtons: {
        RebuildStockButtons();
        // Open drop lists close; owners that are gone leave the list.
        auto& owners = app_.dropdownOwners;
        for (auto it = owners.end(); it != owners.begin();) {
            --it;
            if (ovp::IsWindow(*it))
                ovp::Post<msg::CloseDropdown>(*it, 0, 0);
            else
                it = owners.erase(it);
        }
        break;
    }
    case kTimerNotice:
        if (frame)
            frame->SendToRelay(ov::Packet(ov::kind::kAnnouncement));
        live_.CheckStart();
        break;
    case kTimerEngineRetry: {
        ov::Packet hello(ov::kind::kHello);
        hello.AddTagInt64("OVSEQ", app_.memberSeq);
        app_.Link().SendPacket(hello);
        break;
    }
    default:
        break;
    }
}

}  // namespace ovui
