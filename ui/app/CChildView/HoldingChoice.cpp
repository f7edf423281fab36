#include "ui/app/CChildView/HoldingChoice.h"

#include <algorithm>

#include "common/ui/grid/GridActions.h"
#include "platform/window/TypedMessage.h"
#include "ui/core/slots/PaneSlots.h"

namespace ovui {

void HoldingChoice::Route(ovp::MessageRouter& r)
{
    r.On<ov::grid::UmSelectStock>([this](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage> chosen) {
         OnSelectStock(std::move(chosen->master));
     })
        .On<ov::grid::UmSelectBalance>(
            [this](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage> chosen) { OnSelectBalance(*chosen); })
        .On<ov::grid::UmShowBalance>(
            [this](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage> chosen) { OnShowBalance(*chosen); });
}

void HoldingChoice::ShowInBook()
{
    if (OrderBookSlot* book = link_.book())
        book->SetHolding(holding_);
}

void HoldingChoice::OnSelectStock(std::shared_ptr<const ov::Packet> stock)
{
    if (!stock)
        return;
    ChooseHoldingOf(stock->GetTag("SHCODE"));
    ShowInBook();
    // The order entry asks for the stock's snapshot when it is another one; the answer makes it
    // current everywhere.
    OrderEntrySlot* entry = link_.entry();
    if (entry)
        entry->SetStock(stock, false);
    link_.afterChoice();
    if (entry)
        entry->SelectTab(holding_ ? 2 : 1);
}

void HoldingChoice::ChooseHoldingOf(std::u16string_view code)
{
    holding_.reset();
    for (const auto& [key, record] : link_.balances())
        if (record.code == code) {
            holding_ = record;
            link_.setChosenKey(key);
            return;
        }
}

void HoldingChoice::OnSelectBalance(const ov::grid::GridMessage& chosen)
{
    if (!chosen.master)
        return;
    // The row's own holding (code and loan date), else the stock's first.
    const auto* row = chosen.record ? std::get_if<ov::grid::AccountRow>(chosen.record.get()) : nullptr;
    if (row) {
        const std::u16string key = BalanceKey(row->Text(0), row->Int(1));
        const auto balances = link_.balances();
        const auto found = balances.find(key);
        holding_.reset();
        if (found != balances.end())
            holding_ = found->second;
        link_.setChosenKey(key);
    } else {
        ChooseHoldingOf(chosen.master->GetTag("SHCODE"));
    }
    ShowInBook();
    if (OrderEntrySlot* entry = link_.entry()) {
        entry->SetStock(chosen.master, true);
        if (holding_)
            entry->SelectTab(2);
    }
    link_.afterChoice();
}

void HoldingChoice::OnShowBalance(const ov::grid::GridMessage& chosen)
{
    if (!chosen.master)
        return;
    ChooseHoldingOf(chosen.master->GetTag("SHCODE"));
    ShowInBook();
    if (OrderEntrySlot* entry = link_.entry()) {
        entry->SetStock(chosen.master, true);
        entry->SelectTab(3);
        const auto* order = chosen.record ? std::get_if<ov::grid::AccountRow>(chosen.record.get()) : nullptr;
        entry->ShowSelectedOrder(order ? std::optional(*order) : std::nullopt);
    }
    link_.afterChoice();
}

void HoldingChoice::Refind()
{
    const auto balances = link_.balances();
    // The chosen balance only while it is a holding of the view's stock: a key chosen for another
    // stock must never reach the book or the order pages.
    const std::u16string code = link_.currentCode();
    auto found = balances.find(link_.chosenKey());
    if (found != balances.end() && found->second.code != code)
        found = balances.end();
    if (found == balances.end())
        found = std::find_if(balances.begin(), balances.end(), [&](const auto& b) { return b.second.code == code; });
    holding_.reset();
    if (found != balances.end()) {
        holding_ = found->second;
        link_.setChosenKey(found->first);
    }
    ShowInBook();
    if (OrderEntrySlot* entry = link_.entry())
        entry->OnBalanceChanged();
}

}  // namespace ovui
