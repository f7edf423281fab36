#include "ui/app/AppBridge.h"

#include "common/link/WindowMessages.h"
#include "common/packet/PacketTags.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/shell/ProgramClosing.h"
#include "platform/text/Codepage.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"
#include "ui/core/slots/PaneSlots.h"

namespace ovui {

void AppBridge::SetWindows(ovp::Hwnd frame, ovp::Hwnd view)
{
    std::lock_guard l(lock_);
    frame_ = frame;
    view_ = view;
    if (!frame) {
        balance_ = {};
        orderEntry_ = {};
    }
}

void AppBridge::SetLinkTargets(ovp::Hwnd balance, ovp::Hwnd orderEntry)
{
    {
        std::lock_guard l(lock_);
        balance_ = balance;
        orderEntry_ = orderEntry;
    }
    // A new pane is told afresh: keys left for another are dropped.
    changedRecords_.Take();
}

ovp::Hwnd AppBridge::Frame() const
{
    std::lock_guard l(lock_);
    return frame_;
}

ovp::Hwnd AppBridge::View() const
{
    std::lock_guard l(lock_);
    return view_;
}

void AppBridge::LoginRefused()
{
    ovp::Post<msg::FrameLoginRefused>(Frame(), msg::kLoginRefused, 0);
}

void AppBridge::SetStockList(ovp::Hwnd list)
{
    {
        std::lock_guard l(lock_);
        stockList_ = list;
    }
    // A new pane is told afresh: codes left for another are dropped.
    changedQuotes_.Take();
}

ovp::Hwnd AppBridge::StockList() const
{
    std::lock_guard l(lock_);
    return stockList_;
}

void AppBridge::LoginDone(int firstLogin)
{
    ovp::Post<msg::ViewPacket>(View(), msg::kViewRelayLoggedIn, firstLogin);
    ovp::PostMessage(StockList(), ov::link::UM_PACKET, ov::link::kListLoginDone, firstLogin);
}

// A quote of a stock of the list, or its strip (a refresh's answer), changed: the pane refreshes
// that stock's tile or row from the hub's record at its next fold, taking every code waiting
// then; it is told once until it took them.
void AppBridge::StockChanged(int kind, const std::u16string& code)
{
    if (const ovp::Hwnd list = StockList())
        changedQuotes_.AddAndTell(kind, code, [&] { return ovp::Post<UmStockListQuotes>(list, 0, 0); });
}

void AppBridge::QuoteChanged(const std::u16string& code)
{
    StockChanged(static_cast<int>(ov::link::kListQuote), code);
}

void AppBridge::PxrChanged(const std::u16string& code)
{
    StockChanged(static_cast<int>(ov::link::kListStrip), code);
}

void AppBridge::CategoryComplete(int end)
{
    ovp::PostMessage(StockList(), ov::link::UM_PACKET, ov::link::kListComplete, end);
}

void AppBridge::FavoritesReloaded()
{
    ovp::PostMessage(StockList(), ov::link::UM_PACKET, ov::link::kListGroupsReloaded,
                     ov::ToInt(ov::category::kFavorites));
}

void AppBridge::AlarmReached(std::unique_ptr<ov::Packet> notice)
{
    ovp::Post<msg::Notify>(View(), 0, std::move(notice));
}

// A changed watch-list group or alarm price: the category on show asks for its list again (the
// alarm bar refills when it is complete); with another category on show the view switches to the
// changed one. The view also sets its band's check buttons.
void AppBridge::ListOfCategoryChanged(ov::Category category, bool categoryShown)
{
    if (categoryShown)
        ovp::Post<msg::ListChanged>(StockList(), 0, 0);
    else
        ovp::Post<msg::ViewPacket>(View(), msg::kViewShowCategory, ov::ToInt(category));
    ovp::Post<msg::ListChanged>(View(), static_cast<ovp::WPARAM>(ov::ToInt(category)), 0);
}

void AppBridge::FavoritesChanged(bool categoryShown)
{
    ListOfCategoryChanged(ov::category::kFavorites, categoryShown);
}

void AppBridge::AlarmsChanged(bool categoryShown)
{
    ListOfCategoryChanged(ov::category::kAlarms, categoryShown);
}

std::u16string AppBridge::DecodeData(const std::u16string& text)
{
    return app_.DecodeData(text);
}

// The workers' pauses (the engine's launch, the night wait) end when the program closes, so
// their threads can be joined at once.
void AppBridge::Pause(std::chrono::milliseconds d)
{
    ovp::PauseUnlessClosing(d);
}

void AppBridge::Log(int level, const std::u16string& text)
{
    app_.Log(level, text);
}

void AppBridge::ShowMissingProgram()
{
    app_.Trace("the engine program is missing");
    // The launch runs off the GUI thread and does not wait for the user: the notice goes through
    // the frame's own queue, a hand-over the thread checker sees, so a program that is closing
    // never waits on it (with the frame gone it is dropped).
    ovp::Post<msg::FrameMissingEngine>(Frame(), 0, 0);
}

void AppBridge::ShowEngineNotStarted()
{
    app_.Trace("the engine did not come up");
    AppMessageBox(u"증권사 접속 API를 실행할 수 없습니다.\n프로그램을 다시설치하시거나 회사로 문의 주세요", ovp::MB_OK);
}

void AppBridge::EngineAttached()
{
    app_.Trace("engine attached");
    ovp::Post<msg::EngineAttached>(Frame(), 0, 0);
}

void AppBridge::EngineLost()
{
    AppMessageBox(u"증권사 접속에 실패하였습니다.\n프로그램을 종료합니다.", ovp::MB_OK);
    ovp::Post<msg::CloseApp>(Frame(), 0, 0);
}

void AppBridge::OrderNotSent(const ov::Packet& packet)
{
    app_.LogF(1, "주문이 증권사 접속 프로그램에 전달되지 않았습니다: %s",
              ovp::Utf16ToUtf8(packet.GetTag(ov::tag::SHCODE)).c_str());
}

// --- the engine link's answers ---

void AppBridge::EngineRetry()
{
    ovp::Post<msg::EngineRetry>(View(), 0, 0);
}

void AppBridge::EngineReady()
{
    ovp::Post<msg::ViewPacket>(View(), msg::kViewEngineReady, 0);
}

void AppBridge::Notify(std::unique_ptr<ov::Packet> notice)
{
    ovp::Post<msg::Notify>(View(), 0, std::move(notice));
}

ovp::Hwnd AppBridge::Balance() const
{
    std::lock_guard l(lock_);
    return ovp::IsWindow(balance_) ? balance_ : ovp::Hwnd{};
}

void AppBridge::BalanceListClear()
{
    if (const ovp::Hwnd pane = Balance())
        ovp::Post<msg::BalanceListClear>(pane, ov::ToInt(ov::lists::kBalance), 0);
    else
        app_.Trace("balance list cleared (no balance pane)");
}

void AppBridge::ListChanged(ov::ListKind list, bool balancePane, bool mainView)
{
    app_.Trace("list " + std::to_string(ov::ToInt(list)) + " changed");
    const auto code = static_cast<ovp::WPARAM>(ov::ToInt(list));
    if (balancePane)
        if (const ovp::Hwnd pane = Balance())
            ovp::Post<msg::ListChanged>(pane, code, 0);
    if (mainView)
        ovp::Post<msg::ListChanged>(View(), code, 0);
}

void AppBridge::RecordChanged(ov::PacketKind kind, const std::u16string& key)
{
    // The pane redraws the rows of the keys waiting at its next frame, each from a fresh copy; it
    // is told once until it took them.
    if (const ovp::Hwnd pane = Balance())
        changedRecords_.AddAndTell(ov::ToInt(kind), key, [&] { return ovp::Post<UmBalanceRecords>(pane, 0, 0); });
    else
        app_.Trace("record " + std::to_string(ov::ToInt(kind)) + " " + ovp::Utf16ToUtf8(key) +
                   " changed (no balance pane)");
}

void AppBridge::QuotesRefreshed()
{
    if (const ovp::Hwnd pane = Balance())
        ovp::Post<msg::BalanceQuotes>(pane, msg::kBalanceQuotesRefreshed, 0);
    else
        app_.Trace("quotes refreshed (no balance pane)");
}

void AppBridge::OrderQuantity(std::unique_ptr<ov::Packet> answer)
{
    ovp::Hwnd target;
    {
        std::lock_guard l(lock_);
        target = orderEntry_;
    }
    if (ovp::IsWindow(target))
        ovp::Post<msg::OrderQuantity>(target, 0, std::move(answer));
    else
        app_.Trace("orderable quantity answered (no order-entry container)");
}

void AppBridge::LogAndSend(int level, const std::u16string& text)
{
    app_.LogAndSend(level, text);
}

}  // namespace ovui
