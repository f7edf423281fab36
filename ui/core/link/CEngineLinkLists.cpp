// The engine link's record lists: the lists the engine's answers replace, the account totals, and
// the reads the windows make (always copies, taken under the list lock, so a list replaced on the
// dispatch thread never pulls a record from under a window).
#include "common/packet/PacketSubCodes.h"
#include "ui/core/link/CEngineLink.h"

namespace ovui {

// Guards the link's account records, strategies, trades and totals with one lock, which each
// method takes for itself, so a method holding it must not call another that locks. Setters and
// clears replace or empty a member in place, and reads hand back copies. The totals are derived:
// they follow the balance rows only when RecalcTotals runs, so clearing or changing balances
// leaves them as they were until then.
void CEngineLink::ClearList(int list)
{
    std::lock_guard l(lists_);
    switch (list) {
    case 101:
        balances_.clear();
        break;
    case 102:
        autoStrategies_.clear();
        break;
    case 103:
        fills_.clear();
        break;
    case 104:
        openOrders_.clear();
        break;
    case 105:
        closeStrategies_.clear();
        break;
    case 110:
        tradeLog_.clear();
        break;
    default:
        break;
    }
}

// Takes no lock itself, so RecalcTotals can call it while holding the list lock. The price is
// widened before multiplying, so a large holding doesn't overflow 32 bits: 70,000 x 50,000 shares
// is 3,500,000,000.
std::int64_t CEngineLink::Evaluation(const std::map<std::u16string, CJanData>& balances)
{
    std::int64_t evaluation = 0;
    for (const auto& [key, b] : balances)
        evaluation += static_cast<std::int64_t>(b.quote.price) * b.qty;
    return evaluation;
}

void CEngineLink::RecalcTotals()
{
    std::lock_guard l(lists_);
    // Read before the new evaluation overwrites it, since the asset estimate moves by the
    // difference.
    const std::int64_t previous = totals_.totalEvaluation;
    std::int64_t purchase = 0;
    for (const auto& [key, b] : balances_)
        purchase += b.purchaseAmount;
    const std::int64_t evaluation = Evaluation(balances_);
    totals_.totalPurchase = purchase;
    totals_.totalEvaluation = evaluation;
    // Assets shift only by the change in evaluation: from 1,000,000 to 1,050,000 adds 50,000. With
    // no earlier evaluation there is no base, and adding the whole value would count the holdings
    // as a gain.
    if (previous > 0)
        totals_.estimatedAssets += evaluation - previous;
}

std::optional<CMMData> CEngineLink::FindJonga(std::u16string_view code) const
{
    std::lock_guard l(lists_);
    for (const auto& r : closeStrategies_)
        if (r.code == code)
            return r;
    return std::nullopt;
}

// With flag 0 a row of the code is enough; otherwise its loan date must also reach the hub's
// cutoff, which is 0 without a hub.
bool CEngineLink::HasBalance(std::u16string_view code, int flag) const
{
    const int datePlus2 = hub_ ? hub_->DatePlus2() : 0;
    std::lock_guard l(lists_);
    for (const auto& [key, b] : balances_)
        if (b.code == code && (flag == 0 || b.loanDate >= datePlus2))
            return true;
    return false;
}

// Each code ends with a bar, so A and B give "A|B|"; with no records an empty list is still sent.
void CEngineLink::SendQlmCodes()
{
    std::u16string codes;
    {
        // Held only while the codes are joined, so the send runs unlocked.
        std::lock_guard l(lists_);
        for (const auto& r : qlmRecords_)
            codes += r.code + u"|";
    }
    ov::Packet p(ov::kind::kPractice);
    p.AddTagInt64("IDX", ov::practice::kList);
    p.AddTag("P_SHCODES", codes);
    SendPacket(p);
}

std::map<std::u16string, CJanData> CEngineLink::Balances() const
{
    std::lock_guard l(lists_);
    return balances_;
}

std::vector<CCheData> CEngineLink::Fills() const
{
    std::lock_guard l(lists_);
    return fills_;
}

std::vector<CCheData> CEngineLink::OpenOrders() const
{
    std::lock_guard l(lists_);
    return openOrders_;
}

std::map<std::u16string, CMMData> CEngineLink::AutoStrategies() const
{
    std::lock_guard l(lists_);
    return autoStrategies_;
}

std::vector<CMMData> CEngineLink::CloseStrategies() const
{
    std::lock_guard l(lists_);
    return closeStrategies_;
}

std::vector<CMMData> CEngineLink::TradeLog() const
{
    std::lock_guard l(lists_);
    return tradeLog_;
}

std::vector<CMultiMM> CEngineLink::QlmRecords() const
{
    std::lock_guard l(lists_);
    return qlmRecords_;
}

// Replaces the whole set and leaves the collected trades alone.
void CEngineLink::SetQlmRecords(std::vector<CMultiMM> records)
{
    std::lock_guard l(lists_);
    qlmRecords_ = std::move(records);
}

std::vector<ov::Packet> CEngineLink::QlmTrades() const
{
    std::lock_guard l(lists_);
    return qlmTrades_;
}

void CEngineLink::ClearQlmTrades()
{
    std::lock_guard l(lists_);
    qlmTrades_.clear();
}

// Appends in arrival order without checking for duplicates; the list grows until ClearQlmTrades.
void CEngineLink::AddQlmTrade(const ov::Packet& trade)
{
    std::lock_guard l(lists_);
    qlmTrades_.push_back(trade);
}

void CEngineLink::SetGameMoney(std::int64_t money)
{
    std::lock_guard l(lists_);
    totals_.gameMoney = money;
}

// One copy under the lock, so purchase and evaluation come from the same recalculation.
CEngineLink::Totals CEngineLink::GetTotals() const
{
    std::lock_guard l(lists_);
    return totals_;
}

void CEngineLink::SetCodeList(std::u16string codes)
{
    std::lock_guard l(lists_);
    codeList_ = std::move(codes);
}

std::u16string CEngineLink::CodeList() const
{
    std::lock_guard l(lists_);
    return codeList_;
}

// The key isn't checked against the balances, so it may name a row that is no longer there.
void CEngineLink::SetSelectedBalanceKey(std::u16string key)
{
    std::lock_guard l(lists_);
    selectedBalanceKey_ = std::move(key);
}

std::u16string CEngineLink::SelectedBalanceKey() const
{
    std::lock_guard l(lists_);
    return selectedBalanceKey_;
}

}  // namespace ovui
