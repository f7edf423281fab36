#include "sim/broker/SimAccount.h"

#include <algorithm>

#include "sim/base/PacketText.h"

namespace {

// A holding's credit code: the one given, else "03" for a loan and "00" for cash.
std::string HoldingCredit(int loanDate, std::string credit)
{
    return !credit.empty() ? credit : loanDate > 0 ? "03" : "00";
}

// Today as YYYYMMDD, in Korea's time as the broker's records are.
int Today()
{
    const std::tm tm = simpacket::KoreaNow();
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

}  // namespace

void SimAccount::OnFill(const SimOrderBook::Order& o, std::int64_t qty, int price)
{
    const std::int64_t value = std::int64_t(price) * qty;
    cash_ += o.side == '1' ? value : -value;
    if (o.side == '1')
        soldToday_ += value;
    if (!keepsPositions_)
        return;
    // A credit buy opens a loan dated today; a sell takes from the holding of its loan.
    const bool creditBuy = o.side != '1' && o.credit.find_first_not_of("0 ") != std::string::npos;
    const int loan = creditBuy ? Today() : o.loanDate;
    Position& p = positions_[{o.code, loan}];
    if (p.credit.empty())
        p.credit = HoldingCredit(loan, {});
    if (o.side == '1') {
        // The shares sold take their part of the cost with them, so the rest keeps its average.
        const std::int64_t sold = std::min(qty, p.qty);
        const std::int64_t soldCost = p.qty > 0 ? (2 * p.cost * sold + p.qty) / (2 * p.qty) : 0;
        profitToday_ += std::int64_t(price) * sold - soldCost;
        p.cost -= soldCost;
        p.qty -= sold;
    } else {
        p.cost += std::int64_t(price) * qty;
        p.qty += qty;
    }
}

void SimAccount::Hold(const std::string& code, std::int64_t qty, int base, int loanDate, std::string credit)
{
    keepsPositions_ = true;
    positions_[{code, loanDate}] = {qty, qty * base, HoldingCredit(loanDate, std::move(credit))};
}

std::int64_t SimAccount::Buyable(const SimOrderBook& book) const
{
    std::int64_t held = 0;
    for (const SimOrderBook::Order& o : book.Orders()) {
        if (o.side == '1' || o.Open() <= 0)
            continue;
        held += o.Open() * (o.Market() ? book.LastPrice(o.code) : o.price);
    }
    return std::max<std::int64_t>(0, cash_ - held);
}

std::int64_t SimAccount::Assets(const SimOrderBook& book) const
{
    std::int64_t value = cash_;
    for (const auto& [key, p] : positions_)
        value += p.qty * book.LastPrice(key.first, p.Base());
    return value;
}

std::int64_t SimAccount::Sellable(const SimOrderBook& book, const Positions::key_type& key) const
{
    const auto it = positions_.find(key);
    if (it == positions_.end())
        return 0;
    std::int64_t selling = 0;
    for (const SimOrderBook::Order& o : book.Orders())
        if (o.side == '1' && o.code == key.first && o.loanDate == key.second)
            selling += o.Open();
    return std::max<std::int64_t>(0, it->second.qty - selling);
}
