/*
 * Answers the strategy commands' calls from the view and the program behind it. Records come back
 * as copies in an optional, empty when nothing is found, so the commands can keep them across a
 * modal loop. The other methods forward to the engine link, the hub or the view's own parts.
 * Popups run over view_, which must outlive this object.
 */
#include "ui/app/CChildView/StrategyHost.h"

#include "ui/app/COV2App.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/popups/CPopMessageBox.h"
#include "ui/popups/UiHelpers.h"

namespace ovui {

std::optional<CJanData> CChildView::StrategyHost::FindHolding(const std::u16string& key)
{
    // balances is a map of its own here, so the iterator stays valid while the value is copied
    // out.
    const auto balances = view_.app_.Link().Balances();
    const auto it = balances.find(key);
    return it == balances.end() ? std::nullopt : std::optional(it->second);
}

std::optional<CMMData> CChildView::StrategyHost::FindAutoTrade(std::u16string_view code)
{
    const auto records = view_.app_.Link().AutoStrategies();
    const auto it = records.find(std::u16string(code));
    return it == records.end() ? std::nullopt : std::optional(it->second);
}

std::optional<CMMData> CChildView::StrategyHost::FindCloseTrade(std::u16string_view code)
{
    return view_.app_.Link().FindJonga(code);
}

void CChildView::StrategyHost::SendToEngine(const ov::Packet& p)
{
    view_.app_.Link().SendPacket(p);
}

std::shared_ptr<const ov::Packet> CChildView::StrategyHost::FindStock(std::u16string_view code)
{
    return view_.app_.Hub().FindStock(code);
}

int CChildView::StrategyHost::ServerDate()
{
    return view_.app_.Hub().ServerDate();
}

StrategyCommands::StockAt CChildView::StrategyHost::ContextStock()
{
    return {view_.app_.Hub().ContextCode(), view_.app_.Hub().ContextPrice()};
}

std::shared_ptr<const OrderBookState> CChildView::StrategyHost::Book()
{
    return view_.BookState();
}

BuyPanelInputs CChildView::StrategyHost::BuyInputs()
{
    const OrderEntrySlot* entry = view_.OrderEntry();
    // Without an order entry pane the inputs are default ones; AutoTradeParams takes panel values
    // only when their code is non-empty and matches its stock.
    return entry ? entry->BuyInputs() : BuyPanelInputs{};
}

std::optional<CJanData> CChildView::StrategyHost::Holding()
{
    return view_.holding_.Current();
}

const ov::Packet& CChildView::StrategyHost::Settings()
{
    return view_.app_.Settings();
}

void CChildView::StrategyHost::SetAlarm(const std::u16string& code, int price)
{
    view_.lists_.SetAlarmPrice(code, price);
}

int CChildView::StrategyHost::RunPopup(PopupKind kind, ov::Packet& p)
{
    // p goes in by reference because the commands read the answer from the same packet once the
    // popup has closed.
    return view_.app_.Seams().Run(kind, p, &view_);
}

int CChildView::StrategyHost::Ask(ov::Packet& question)
{
    CPopMessageBox box;
    return box.RunModal(question, &view_);
}

int CChildView::StrategyHost::Message(std::u16string_view text, std::u16string_view title, int mode)
{
    return ShowMessagePopup(&view_, text, title, mode);
}

ovp::Hwnd CChildView::StrategyHost::View()
{
    return view_.handle();
}

}  // namespace ovui
