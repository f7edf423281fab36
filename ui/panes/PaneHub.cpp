/*
 * Passes the calls of the library's windows on to the pane's PaneHost. It caches nothing, so each
 * answer is the hub's state at the time of the call.
 */
#include "ui/panes/PaneHub.h"

namespace ovui {

// The link is held by reference, so a send function put into the PaneHost later is used here too.
PaneHub::PaneHub(PaneHost& link, std::function<int()> market, std::function<int()> check)
    : link_(link), market_(std::move(market)), check_(std::move(check))
{}

std::shared_ptr<const ov::Packet> PaneHub::FindStock(std::u16string_view code) const
{
    return link_.hub.FindStock(code);
}

bool PaneHub::IsFavorite(std::u16string_view code) const
{
    return link_.hub.IsFavorite(code);
}

bool PaneHub::IsClosePriceStock(std::u16string_view code) const
{
    return link_.hub.IsClosePriceStock(code);
}

// The main view's menu commands act on the stock whose menu the user opened.
void PaneHub::SetContextStock(std::u16string_view code, int price)
{
    link_.hub.SetContextStock(code, price);
}

std::vector<std::u16string> PaneHub::TradingDates() const
{
    return link_.hub.Dates();
}

int PaneHub::TradingDate() const
{
    return link_.hub.TradingDate();
}

int PaneHub::ServerDate() const
{
    return link_.hub.ServerDate();
}

int PaneHub::ServerHhmm() const
{
    // Dividing by 100 drops the seconds: 93015 becomes 930.
    return link_.hub.ServerTime() / 100;
}

ov::Category PaneHub::Category() const
{
    return link_.hub.Category();
}

int PaneHub::Market() const
{
    // The callback is asked on each call, so a changed filter shows at once. Calling an empty
    // std::function would throw, hence the test.
    return market_ ? market_() : 0;
}

int PaneHub::Check() const
{
    return check_ ? check_() : 0;
}

std::u16string PaneHub::ResetCategory(ov::Category category)
{
    return link_.hub.ResetCategory(category);
}

void PaneHub::SetPastTime(const std::u16string& time)
{
    link_.hub.SetHistoryTime(time);
}

void PaneHub::SendToRelay(const ov::Packet& packet)
{
    link_.Send(packet);
}

bool PaneHub::RemoveRecentStock(const std::u16string& code)
{
    // Whether an entry went is read from the list's length before and after: a code that is not in
    // the list leaves it unchanged and gives false.
    const auto before = link_.hub.Recent().size();
    link_.hub.RemoveRecentStock(code);
    return link_.hub.Recent().size() != before;
}

}  // namespace ovui
