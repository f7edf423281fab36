/*
 * Passes the calls that ViewPackets makes through its Host interface on to the view's panes, the
 * hub, the main frame and the engine link, so that packet handling need not know CChildView. It
 * keeps no state but a reference to the view, which must outlive it.
 */
#include "ui/app/CChildView/PacketHost.h"

#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"

namespace ovui {

// May be null, as the view's own callers of OrderBook() allow for.
OrderBookSlot* CChildView::PacketHost::Book()
{
    return view_.OrderBook();
}

OrderEntrySlot* CChildView::PacketHost::Entry()
{
    return view_.OrderEntry();
}

ChartSlot* CChildView::PacketHost::Chart()
{
    return view_.ChartPane();
}

BalanceSlot* CChildView::PacketHost::Balance()
{
    return view_.BalancePane();
}

ovp::Hwnd CChildView::PacketHost::View()
{
    return view_.handle();
}

ovp::Hwnd CChildView::PacketHost::AlarmBar()
{
    return view_.alarmBar_;
}

// The view's own object, not a copy: later changes to it show through the reference.
const ChartPopouts& CChildView::PacketHost::Popouts()
{
    return view_.popouts_;
}

const TrainingWindows& CChildView::PacketHost::Windows()
{
    return view_.windows_;
}

const ov::HubView& CChildView::PacketHost::Hub()
{
    return view_.app_.Hub();
}

// Hub() hands the hub out as const, so the current code is changed through this call instead.
void CChildView::PacketHost::SetCurrentCode(const std::u16string& code)
{
    view_.app_.Hub().SetCurrentCode(code);
}

int CChildView::PacketHost::ChartPage()
{
    return view_.chartPage.load();
}

// Tells only that the main frame exists, not that its relay session is logged in.
bool CChildView::PacketHost::HasRelay()
{
    return view_.app_.MainFrame() != nullptr;
}

// Goes straight to the main frame and does not pass through the view's relaySink_; false without a
// frame.
bool CChildView::PacketHost::SendToRelay(const ov::Packet& p)
{
    return view_.app_.MainFrame() && view_.app_.MainFrame()->SendToRelay(p);
}

ov::ListKind CChildView::PacketHost::ShownList()
{
    return view_.app_.Link().ShownList();
}

std::u16string CChildView::PacketHost::Decode(const std::u16string& text)
{
    return view_.app_.DecodeData(text);
}

void CChildView::PacketHost::Trace(const std::string& line)
{
    view_.app_.Trace(line);
}

void CChildView::PacketHost::Log(int level, const std::u16string& text)
{
    view_.app_.Log(level, text);
}

void CChildView::PacketHost::SetGameMoney(std::int64_t money)
{
    view_.app_.Link().SetGameMoney(money);
}

void CChildView::PacketHost::SendPracticeCodes()
{
    view_.app_.Link().SendQlmCodes();
}

void CChildView::PacketHost::ClearPracticeTrades()
{
    view_.app_.Link().ClearQlmTrades();
}

void CChildView::PacketHost::AddPracticeTrade(const ov::Packet& trade)
{
    view_.app_.Link().AddQlmTrade(trade);
}

// Taken by value and moved on, so that passing the records along makes no further copy here.
void CChildView::PacketHost::SetPracticeRecords(std::vector<CMultiMM> records)
{
    view_.app_.Link().SetQlmRecords(std::move(records));
}

}  // namespace ovui
