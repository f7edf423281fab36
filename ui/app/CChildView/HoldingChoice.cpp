/*
 * Turns a choice made in a grid, or a changed balance list, into one holding and passes it on. The
 * three message handlers and Refind first settle holding_, then show it in the book, then tell the
 * order entry if there is one. holding_ is a copy of the balance record, so it goes stale when the
 * list changes until Refind runs. The key of the choice lives in the host, which is how Refind can
 * recognise the same balance again.
 */
#include "ui/app/CChildView/HoldingChoice.h"

#include <algorithm>

#include "common/packet/PacketTags.h"
#include "common/ui/grid/GridActions.h"
#include "platform/window/TypedMessage.h"
#include "ui/core/slots/PaneSlots.h"

namespace ovui {

void HoldingChoice::Route(ovp::MessageRouter& r)
{
    // Each handler owns its message; OnSelectBalance and OnShowBalance borrow it only until the
    // lambda returns.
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
    // An empty holding_ is passed as well, so the book hears that the stock is not held.
    if (OrderBookSlot* book = host_.Book())
        book->SetHolding(holding_);
}

void HoldingChoice::OnSelectStock(std::shared_ptr<const ov::Packet> stock)
{
    if (!stock)
        return;
    ChooseHoldingOf(stock->GetTag(ov::tag::SHCODE));
    ShowInBook();
    // The order entry asks for the stock's snapshot when it is another one; the answer makes it
    // current everywhere.
    OrderEntrySlot* entry = host_.Entry();
    if (entry)
        entry->SetStock(stock, false);
    host_.AfterChoice();
    // Tab 2 when the stock is held, tab 1 when it is not.
    if (entry)
        entry->SelectTab(holding_ ? 2 : 1);
}

void HoldingChoice::ChooseHoldingOf(std::u16string_view code)
{
    // With no match holding_ stays empty but the host's key is unchanged, so that key may belong
    // to another stock.
    holding_.reset();
    // Balances are walked in key order, so of two holdings of one code the one with the smaller
    // key wins.
    for (const auto& [key, record] : host_.Balances())
        if (record.code == code) {
            holding_ = record;
            host_.SetChosenKey(key);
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
        // The copy needs a name here: found points into it and is used after this line.
        const auto balances = host_.Balances();
        const auto found = balances.find(key);
        holding_.reset();
        if (found != balances.end())
            holding_ = found->second;
        // The row's key is kept even when no balance has it; holding_ is then empty.
        host_.SetChosenKey(key);
    } else {
        ChooseHoldingOf(chosen.master->GetTag(ov::tag::SHCODE));
    }
    ShowInBook();
    if (OrderEntrySlot* entry = host_.Entry()) {
        entry->SetStock(chosen.master, true);
        if (holding_)
            entry->SelectTab(2);
    }
    host_.AfterChoice();
}

void HoldingChoice::OnShowBalance(const ov::grid::GridMessage& chosen)
{
    if (!chosen.master)
        return;
    ChooseHoldingOf(chosen.master->GetTag(ov::tag::SHCODE));
    ShowInBook();
    if (OrderEntrySlot* entry = host_.Entry()) {
        entry->SetStock(chosen.master, true);
        // Tab 3 is chosen whether or not the stock is held.
        entry->SelectTab(3);
        const auto* order = chosen.record ? std::get_if<ov::grid::AccountRow>(chosen.record.get()) : nullptr;
        // A message without an account row passes nullopt, leaving no order selected by this call.
        entry->ShowSelectedOrder(order ? std::optional(*order) : std::nullopt);
    }
    host_.AfterChoice();
}

void HoldingChoice::Refind()
{
    const auto balances = host_.Balances();
    // The chosen balance only while it is a holding of the view's stock: a key chosen for another
    // stock must never reach the book or the order pages.
    const std::u16string code = host_.CurrentCode();
    // If the kept key names a balance of stock A while the view is on B, it counts as not found,
    // and the first holding of B is taken instead and its key stored.
    auto found = balances.find(host_.ChosenKey());
    if (found != balances.end() && found->second.code != code)
        found = balances.end();
    if (found == balances.end())
        found = std::find_if(balances.begin(), balances.end(), [&](const auto& b) { return b.second.code == code; });
    holding_.reset();
    if (found != balances.end()) {
        holding_ = found->second;
        host_.SetChosenKey(found->first);
    }
    ShowInBook();
    // Told on every call, even when the same holding was found again or none is left.
    if (OrderEntrySlot* entry = host_.Entry())
        entry->OnBalanceChanged();
}

}  // namespace ovui
