/*
 * Cuts the engine's answers into records, keeps them as lists beside the account totals, and hands
 * out copies. TakeList parses a whole answer into a local container before it takes the lock, then
 * swaps it in; events and quotes afterwards change single records in place. The holdings feed the
 * totals: a holdings answer sets the evaluation, and RecalcTotals later moves the estimated assets
 * by how far that evaluation has shifted, so both rely on the stored evaluation as the baseline. A
 * quote alone leaves the totals as they are.
 */
#include "ui/core/link/LinkLists.h"

#include <algorithm>

#include "common/packet/PacketSubCodes.h"
#include "common/records/AccountLines.h"
#include "platform/text/Lines.h"
#include "ui/core/records/AccountRecords.h"

namespace ovui {
namespace {

// The pieces of a list answer's DATA, cut at "\n"; a CR in one is the engine's data.
std::vector<std::u16string_view> Pieces(std::u16string_view data)
{
    return ovp::SplitLines(data, ovp::CarriageReturns::Keep);
}

// The amounts of a 1003 answer, one leading '|' skipped.
std::u16string_view Amounts(std::u16string_view v)
{
    if (!v.empty() && v.front() == u'|')
        v.remove_prefix(1);
    return v;
}

// --- the steps of a list answer: its records, read aside before they are swapped in ---

// Calls each(piece) for the records of a list answer's DATA: pieces of more than ten characters
// (shorter ones are empty or cut).
template <class Each>
void ForEachRecord(std::u16string_view data, Each each)
{
    for (std::u16string_view piece : Pieces(data))
        if (piece.size() > 10)
            each(piece);
}

// The holdings by key; a record whose code is not six characters is dropped, and a key seen
// again is read over the first record.
std::map<std::u16string, CJanData> ReadBalances(std::u16string_view data, const ov::HubView* hub)
{
    std::map<std::u16string, CJanData> list;
    ForEachRecord(data, [&](std::u16string_view piece) {
        CJanData rec;
        rec.Parse(piece, hub);
        if (rec.code.size() != 6)
            return;
        // The key comes out of the parsed record, so a repeated key costs a second parse, this
        // time into the record already stored; the fresh one is discarded.
        auto [it, inserted] = list.try_emplace(rec.Key(), rec);
        if (!inserted)
            it->second.Parse(piece, hub);
    });
    return list;
}

// The automatic-buy strategies by code; a code seen again is read over the first record.
std::map<std::u16string, CMMData> ReadAutoStrategies(std::u16string_view data, const ov::HubView* hub)
{
    std::map<std::u16string, CMMData> list;
    ForEachRecord(data, [&](std::u16string_view piece) {
        CMMData rec;
        rec.Parse(piece, hub);
        // No length test here, unlike the holdings: whatever code the record carries becomes its
        // key.
        auto [it, inserted] = list.try_emplace(rec.code, rec);
        if (!inserted)
            it->second.Parse(piece, hub);
    });
    return list;
}

// Fills, open orders, close-price strategies, the trade log: every record, in order.
template <class Record>
std::vector<Record> ReadRecords(std::u16string_view data, const ov::HubView* hub)
{
    std::vector<Record> list;
    ForEachRecord(data, [&](std::u16string_view piece) { list.emplace_back().Parse(piece, hub); });
    return list;
}

// The engine's account amounts. The evaluation is not among them (the link sums it from the
// holdings' quotes) and the game money belongs to the practice account: both stay as they are.
void TakeTotals(std::u16string_view text, LinkTotals& totals)
{
    namespace a = ov::lines::amounts;
    const ov::lines::LineReader<char16_t> r(text);
    r.Read(a::totalPurchase, totals.totalPurchase);
    r.Read(a::estimatedAssets, totals.estimatedAssets);
    r.Read(a::todayProfit, totals.todayProfit);
    r.Read(a::todaySales, totals.todaySales);
    r.Read(a::buyable, totals.buyable);
}

// The holdings at their current quotes, in won.
std::int64_t Evaluation(const std::map<std::u16string, CJanData>& balances)
{
    std::int64_t evaluation = 0;
    // The price is widened before the multiplication: 70,000 won times 40,000 shares is
    // 2,800,000,000, more than a 32-bit int holds.
    for (const auto& [key, b] : balances)
        evaluation += static_cast<std::int64_t>(b.quote.price) * b.qty;
    return evaluation;
}

}  // namespace

bool LinkLists::TakeList(ov::ListKind idx, std::u16string_view data, std::u16string_view amounts,
                         const ov::HubView* hub)
{
    switch (idx) {
    case ov::lists::kBalance: {
        auto list = ReadBalances(data, hub);
        std::lock_guard l(lock_);
        // The old holdings move into the local list, which was declared before the guard and so is
        // freed only after the lock is released. The other lists are replaced the same way.
        balances_.swap(list);
        TakeTotals(Amounts(amounts), totals_);
        // Set under the same lock as the swap, so that the next RecalcTotals measures its
        // difference from the value of these holdings and not of the ones they replaced.
        totals_.totalEvaluation = Evaluation(balances_);
        return true;
    }
    case ov::lists::kAutoTrading: {
        auto list = ReadAutoStrategies(data, hub);
        std::lock_guard l(lock_);
        autoStrategies_.swap(list);
        return true;
    }
    case ov::lists::kExecuted:
    case ov::lists::kOpenOrders: {
        auto list = ReadRecords<CCheData>(data, hub);
        std::size_t unpriced = 0;
        if (idx == ov::lists::kExecuted) {
            // A fill at 0 won is no trade the market made: the fills list never shows one.
            const auto end = std::remove_if(list.begin(), list.end(),
                                            [](const CCheData& f) { return f.filledQty > 0 && f.fillPrice <= 0; });
            // Counted before the erase, while end still marks the cut. Of three records, 10 filled
            // at 0 won, 10 at 500 won and 0 at 0 won, only the first is counted and removed: a
            // record with nothing filled stays.
            unpriced = static_cast<std::size_t>(list.end() - end);
            list.erase(end, list.end());
        }
        std::lock_guard l(lock_);
        (idx == ov::lists::kExecuted ? fills_ : openOrders_).swap(list);
        // An open-orders answer passes here too and must leave the count of the last fills answer
        // standing.
        if (idx == ov::lists::kExecuted)
            unpricedFills_ = unpriced;
        return true;
    }
    case ov::lists::kCloseTrading:
    case ov::lists::kOrderLog: {
        auto list = ReadRecords<CMMData>(data, hub);
        std::lock_guard l(lock_);
        (idx == ov::lists::kCloseTrading ? closeStrategies_ : tradeLog_).swap(list);
        return true;
    }
    case ov::lists::kAccountAmounts: {
        std::lock_guard l(lock_);
        // This answer carries the amounts in DATA itself, not in the separate argument; the
        // evaluation keeps its last value.
        TakeTotals(Amounts(data), totals_);
        return true;
    }
    default:
        return false;
    }
}

std::size_t LinkLists::UnpricedFillsDropped() const
{
    std::lock_guard l(lock_);
    return unpricedFills_;
}

std::vector<std::u16string> LinkLists::TakeRuleEvent(const OV1EVENT& ev)
{
    std::vector<std::u16string> changed;
    std::lock_guard l(lock_);
    // Every holding is visited because the map is keyed by holding, not by strategy, and several
    // may carry the same strategy number. The event's kind is not tested here, so the caller must
    // have picked it.
    for (auto& [key, b] : balances_) {
        if (b.strategyNo != ev.strategyNo)
            continue;
        b.targetPrice = ev.targetPrice;
        b.stopPrice = ev.stopPrice;
        b.holdPrice = ev.holdPrice;
        changed.push_back(key);
    }
    return changed;
}

bool LinkLists::TakeBuyEvent(const OV1EVENT& ev)
{
    std::lock_guard l(lock_);
    const auto it = autoStrategies_.find(ev.code);
    // The code alone is not enough: an event whose strategy number differs from the stored
    // record's must not change that record's quantity.
    if (it == autoStrategies_.end() || it->second.strategyNo != ev.strategyNo)
        return false;
    // Held at zero or above: an event value of -3 is stored as 0.
    it->second.remainingQty = std::max<std::int64_t>(0, ev.value3);
    return true;
}

bool LinkLists::HasAutoStrategy(std::u16string_view code) const
{
    std::lock_guard l(lock_);
    // The map looks up by std::u16string only, so the view is copied into one first.
    return autoStrategies_.find(std::u16string(code)) != autoStrategies_.end();
}

std::vector<std::u16string> LinkLists::TakeQuote(const ov::Packet& quote, std::u16string_view code, ov::ListKind shown)
{
    std::vector<std::u16string> changed;
    std::lock_guard l(lock_);
    if (shown == ov::lists::kBalance) {
        // One code can stand in several holdings, as the key also holds a date, so the walk goes
        // on after a match and each changed key is returned.
        for (auto& [key, b] : balances_)
            if (b.code == code) {
                b.quote.Parse(&quote);
                changed.push_back(key);
            }
    } else if (shown == ov::lists::kAutoTrading) {
        // Keyed by code, so at most one strategy matches, and the code itself is the row's key.
        if (auto it = autoStrategies_.find(std::u16string(code)); it != autoStrategies_.end()) {
            it->second.quote.Parse(&quote);
            changed.emplace_back(code);
        }
    } else if (shown == ov::lists::kCloseTrading) {
        for (auto& r : closeStrategies_)
            if (r.code == code) {
                r.quote.Parse(&quote);
                changed.emplace_back(code);
                // Only the first record of the code takes the quote, the same one FindJonga
                // returns.
                break;
            }
    }
    return changed;
}

void LinkLists::TakeQuoteSnapshots(std::u16string_view data, ov::ListKind shown)
{
    // Held for the whole answer, so no list can be swapped between two of its lines.
    std::lock_guard l(lock_);
    for (std::u16string_view piece : Pieces(data)) {
        // Without this test the subtraction below would wrap around for a short piece and substr
        // would throw.
        if (piece.size() < 6)
            continue;
        // A line ending in "|005930" gives the code 005930; the whole line, code included, then
        // goes to the quote's parser.
        const std::u16string code(piece.substr(piece.size() - 6));
        if (shown == ov::lists::kBalance) {
            for (auto& [key, b] : balances_)
                if (b.code == code)
                    b.quote.ParseFields(piece, u'|');
        } else if (shown == ov::lists::kAutoTrading) {
            if (auto it = autoStrategies_.find(code); it != autoStrategies_.end())
                it->second.quote.ParseFields(piece, u'|');
        } else if (shown == ov::lists::kCloseTrading) {
            for (auto& r : closeStrategies_)
                if (r.code == code) {
                    r.quote.ParseFields(piece, u'|');
                    break;
                }
        }
    }
}

// Empties the named list alone. The totals stay, even for the holdings, until a later answer or
// RecalcTotals changes them.
void LinkLists::Clear(ov::ListKind list)
{
    std::lock_guard l(lock_);
    switch (list) {
    case ov::lists::kBalance:
        balances_.clear();
        break;
    case ov::lists::kAutoTrading:
        autoStrategies_.clear();
        break;
    case ov::lists::kExecuted:
        fills_.clear();
        break;
    case ov::lists::kOpenOrders:
        openOrders_.clear();
        break;
    case ov::lists::kCloseTrading:
        closeStrategies_.clear();
        break;
    case ov::lists::kOrderLog:
        tradeLog_.clear();
        break;
    default:
        break;
    }
}

void LinkLists::RecalcTotals()
{
    std::lock_guard l(lock_);
    RecalcTotalsLocked();
}

// The caller must hold lock_, which is not recursive. The estimated assets are moved, not summed
// anew: with a previous evaluation of 1,000,000 and a new one of 1,050,000, assets of 5,000,000
// become 5,050,000.
void LinkLists::RecalcTotalsLocked()
{
    const std::int64_t previous = totals_.totalEvaluation;
    std::int64_t purchase = 0;
    for (const auto& [key, b] : balances_)
        purchase += b.purchaseAmount;
    const std::int64_t evaluation = Evaluation(balances_);
    totals_.totalPurchase = purchase;
    totals_.totalEvaluation = evaluation;
    // With no earlier evaluation there is nothing to compare with, and the whole value of the
    // holdings would be added to the assets as if it were a gain.
    if (previous > 0)
        totals_.estimatedAssets += evaluation - previous;
}

std::optional<CMMData> LinkLists::FindJonga(std::u16string_view code) const
{
    std::lock_guard l(lock_);
    for (const auto& r : closeStrategies_)
        if (r.code == code)
            return r;
    return std::nullopt;
}

std::optional<CJanData> LinkLists::FindBalance(std::u16string_view key) const
{
    std::lock_guard l(lock_);
    const auto it = balances_.find(std::u16string(key));
    return it == balances_.end() ? std::nullopt : std::optional<CJanData>(it->second);
}

std::optional<CMMData> LinkLists::FindAutoStrategy(std::u16string_view code) const
{
    std::lock_guard l(lock_);
    const auto it = autoStrategies_.find(std::u16string(code));
    return it == autoStrategies_.end() ? std::nullopt : std::optional<CMMData>(it->second);
}

// The two dates are compared as plain integers, so both must be written the same way. With a flag
// of 0 the date is ignored and the first holding of the code is enough.
bool LinkLists::HasBalance(std::u16string_view code, int flag, int datePlus2) const
{
    std::lock_guard l(lock_);
    for (const auto& [key, b] : balances_)
        if (b.code == code && (flag == 0 || b.loanDate >= datePlus2))
            return true;
    return false;
}

std::u16string LinkLists::QlmCodes() const
{
    std::u16string codes;
    std::lock_guard l(lock_);
    for (const auto& r : qlmRecords_)
        codes += r.code + u"|";
    return codes;
}

std::map<std::u16string, CJanData> LinkLists::Balances() const
{
    std::lock_guard l(lock_);
    return balances_;
}

std::vector<CCheData> LinkLists::Fills() const
{
    std::lock_guard l(lock_);
    return fills_;
}

std::vector<CCheData> LinkLists::OpenOrders() const
{
    std::lock_guard l(lock_);
    return openOrders_;
}

std::map<std::u16string, CMMData> LinkLists::AutoStrategies() const
{
    std::lock_guard l(lock_);
    return autoStrategies_;
}

std::vector<CMMData> LinkLists::CloseStrategies() const
{
    std::lock_guard l(lock_);
    return closeStrategies_;
}

std::vector<CMMData> LinkLists::TradeLog() const
{
    std::lock_guard l(lock_);
    return tradeLog_;
}

std::vector<CMultiMM> LinkLists::QlmRecords() const
{
    std::lock_guard l(lock_);
    return qlmRecords_;
}

// Replaces the records whole; the practice trades are a list of their own and stay until
// ClearQlmTrades.
void LinkLists::SetQlmRecords(std::vector<CMultiMM> records)
{
    std::lock_guard l(lock_);
    qlmRecords_ = std::move(records);
}

std::vector<ov::Packet> LinkLists::QlmTrades() const
{
    std::lock_guard l(lock_);
    return qlmTrades_;
}

void LinkLists::ClearQlmTrades()
{
    std::lock_guard l(lock_);
    qlmTrades_.clear();
}

void LinkLists::AddQlmTrade(const ov::Packet& trade)
{
    std::lock_guard l(lock_);
    qlmTrades_.push_back(trade);
}

// The one place that writes the game money, since the engine's amounts leave it alone.
void LinkLists::SetGameMoney(std::int64_t money)
{
    std::lock_guard l(lock_);
    totals_.gameMoney = money;
}

// All amounts are copied under one lock, so they belong to the same moment; a separate call to
// Balances may already see newer holdings.
LinkTotals LinkLists::Totals() const
{
    std::lock_guard l(lock_);
    return totals_;
}

void LinkLists::SetCodeList(std::u16string codes)
{
    auto list = std::make_shared<const std::u16string>(std::move(codes));
    std::lock_guard l(codeListLock_);
    // The old pointer ends up in the local one, declared before the guard, so its text is released
    // after the lock, and only if no reader still shares it.
    codeList_.swap(list);
}

LinkLists::CodeListPtr LinkLists::CodeList() const
{
    std::lock_guard l(codeListLock_);
    return codeList_;
}

// The key is not checked against the holdings: it may name one that a later answer removed, and
// FindBalance then returns nothing.
void LinkLists::SetSelectedBalanceKey(std::u16string key)
{
    std::lock_guard l(lock_);
    selectedBalanceKey_ = std::move(key);
}

std::u16string LinkLists::SelectedBalanceKey() const
{
    std::lock_guard l(lock_);
    return selectedBalanceKey_;
}

}  // namespace ovui
