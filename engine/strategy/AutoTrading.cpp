// The strategy manager's automatic checks: selling by the holdings' rules (stop, target and hold
// lines, split selling) and buying by the automatic-buy and close-price strategies. They run on
// the periodic-timer thread under the engine mutex and never call the broker: every order is a
// command packet posted to the frame window, built into a broker request later on its thread.
#include <cmath>
#include <cstdlib>

#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"
#include "engine/PriceHelpers.h"
#include "engine/records/AccountRecords.h"
#include "engine/strategy/CStrategyManager.h"

namespace ove {
namespace {

// CheckHoldings and CheckAutoBuy work only while marketStatus equals this; the close-price buys
// ask IsClosingSession instead.
constexpr int kMarketOpen = 21;

// A split interval of 0 or less would divide by zero in the hold check; it counts as 1, which
// repeats a split on every tick, as the stop and target checks do with such a value.
int SplitInterval(const MMSTG& r)
{
    return r.splitInterval > 0 ? r.splitInterval : 1;
}

// One split: UNITQTY, at most what is left to sell, and 1 when that comes to 0.
std::int64_t SplitQty(const MMSTG& r, const CJanData& h)
{
    // With UNITQTY 30 and 12 shares left the split is 12; with UNITQTY 0 it is 1.
    const std::int64_t q = std::min<std::int64_t>(r.unitQty, h.sellableQty);
    return q == 0 ? 1 : q;
}

// The range test comes first because casting a double that does not fit an int is undefined. NaN
// fails both comparisons, so it gives 0 as well.
int TruncateToInt(double v)
{
    return (v > -2147483648.0 && v < 2147483648.0) ? static_cast<int>(v) : 0;
}

}  // namespace

void CStrategyManager::Post(ov::PacketKind kind, std::unique_ptr<ov::EnginePacket> p) const
{
    // Without a post_ hook the packet is dropped, while the counters and quantities its caller
    // changed stay changed.
    if (post_)
        post_(kind, std::move(p));
}

// The pointer belongs to quotes_ and dies with ClearQuotes, so it is used at once and not kept. An
// open of 0 marks a snapshot that cannot be traded on yet.
const ov::CPKT* CStrategyManager::UsableQuote(const std::string& code, bool priceAtLeastOne)
{
    const ov::CPKT* q = Quote(code);
    if (!q || q->code != code || q->open == 0 || q->price < (priceAtLeastOne ? 1 : 0))
        return nullptr;
    return q;
}

// --- selling ---

void CStrategyManager::PostSell(const CJanData& h, const char* step, std::int64_t qty)
{
    // Only builds and posts the command; lowering sellableQty is the caller's part, and without it
    // the next tick would sell the same shares again.
    auto p = std::make_unique<ov::EnginePacket>(ov::kind::kOrderCommand);
    p->AddTagInt64(ov::tag::MM, 1);
    p->AddTag(ov::tag::STEP, step);
    p->AddTagInt64(ov::tag::IDX, ov::command::kSell);
    p->AddTagInt64(ov::tag::QTY, qty);
    // A positive loan date makes it a sale of shares bought on credit, which carries its own code;
    // LOANDT then names the loan.
    p->AddTag(ov::tag::SINCODE, h.loanDate > 0 ? "103" : "000");
    p->AddTagInt64(ov::tag::LOANDT, h.loanDate);
    p->AddTag(ov::tag::HOCODE, "03");
    p->AddTag(ov::tag::HOCODE_NM, AnsiText("시장가"));
    p->AddTag(ov::tag::SHCODE, h.code);
    p->AddTag(ov::tag::HNAME, h.name);
    p->AddTagInt64(ov::tag::MARKET, h.market);
    p->AddTagInt64(ov::tag::ETFGUBUN, h.etfFlag);
    Post(ov::kind::kOrderCommand, std::move(p));
}

// Tells that a holding's hold line was set or raised. RaiseHoldLine stores the new line and the
// rule's armed date first, since the event reads them from the holding and its rule. fromPrice is
// 0 for a fixed-price line, else the price that moved it.
void CStrategyManager::PostHoldEvent(const CJanData& h, int fromPrice)
{
    CMMEventData e;
    e.kind = '1';
    e.code = h.code;
    e.strategyNo = h.rule ? h.rule->seqNo : h.strategyNo;
    e.date = h.rule ? h.rule->armedDate : 0;
    e.value4 = h.priceSeed;
    e.value5 = fromPrice;
    e.targetPrice = h.targetPrice;
    e.holdPrice = h.holdPrice;
    e.stopPrice = h.stopPrice;
    auto p = std::make_unique<ov::EnginePacket>(ov::kind::kOrderEvent);
    p->AddTag(ov::tag::RES, "OV1");
    p->AddTag(ov::tag::DATA, e.ToText());
    Post(ov::kind::kOrderEvent, std::move(p));
}

void CStrategyManager::CheckHoldings()
{
    if (marketStatus != kMarketOpen)
        return;
    // Each holding is checked for stop, target and hold line in that order. sellableQty falls as
    // soon as an order is posted, so a later check in the same pass sees only what is left and
    // returns -5 at 0.
    for (auto& [key, hp] : current_) {
        CJanData& h = *hp;
        const ov::CPKT* q = UsableQuote(h.code, true);
        if (!q)
            continue;
        // Holdings without a rule get the fresh price too; only the selling below needs one.
        h.quote.CopyValues(*q);
        h.priceSeed = q->price;
        if (!h.rule)
            continue;
        // The line is raised before the checks so that they compare with this tick's line, and
        // before the quantity test so that it trails on while nothing is sellable.
        RaiseHoldLine(h);
        if (h.sellableQty == 0)
            continue;
        MMSTG& r = *h.rule;

        const int stop = CheckStop(h, h.quote);
        if (stop == 1) {
            PostSell(h, "CUT", h.sellableQty);
            h.sellableQty = 0;
        } else if (stop == 2) {
            const std::int64_t split = SplitQty(r, h);
            PostSell(h, "CUT", split);
            h.sellableQty -= split;
        }

        if (CheckTarget(h, h.quote) == 2) {
            // The target sells at most targetQty in all. With targetQty 100, targetSold 80 and
            // UNITQTY 30 the cap is 20, so 20 go out, targetSold becomes 100 and CheckTarget
            // returns -5 from then on.
            const std::int64_t cap = static_cast<std::int64_t>(r.targetQty) - r.targetSold;
            const std::int64_t split = std::min(SplitQty(r, h), cap);
            if (split > 0) {
                PostSell(h, "TARGET", split);
                h.sellableQty -= split;
                // Counts shares ordered, not filled. RaiseHoldLine reads it to arm the hold kinds
                // that wait for the target quantity.
                r.targetSold += static_cast<int>(split);
            }
        }

        const int hold = CheckHoldPrice(h, h.quote);
        if (hold == 1) {
            PostSell(h, "HOLD", h.sellableQty);
            h.sellableQty = 0;
            continue;
        }
        if (hold == 2) {
            const std::int64_t split = SplitQty(r, h);
            PostSell(h, "HOLD", split);
            h.sellableQty -= split;
        }
    }
}

// Returns 1 to sell everything, 2 to sell one split, and 0 or a negative number to do nothing.
int CStrategyManager::CheckStop(CJanData& h, const ov::CPKT& q)
{
    std::lock_guard lock(mutex_);
    if (h.sellableQty <= 0)
        return -5;
    // A hold line above 1 takes the stop's place. 0 (not armed) and 1 (armed, no price yet) leave
    // the stop in force.
    if (h.holdPrice > 1)
        return -1;
    if (!h.rule || h.rule->holdMode == 1)
        return -5;
    if (h.stopPrice == 0)
        return -1;
    MMSTG& r = *h.rule;
    if (r.qty == 0)
        return -5;
    // Once a first split has started the counter, it moves on with each check that gets this far,
    // wherever the price stands. The interval is thus counted in checks, not in seconds.
    if (r.stopCounter > 0)
        ++r.stopCounter;
    // With a stop of 9500, a last price of 9490 sells all. A last price of 9500 with a bid of 9490
    // passes here and sells one split below; with a bid of 9510 nothing is sold.
    if (h.stopPrice > q.price)
        return 1;
    const int v = q.bidPrice != 0 ? q.bidPrice : q.price;
    if (v == 0)
        return -3;
    if (h.stopPrice < v)
        return 0;
    // With an interval of 3 a split sets the counter to 1; the next two checks make it 2 and 3 and
    // wait, the third makes it 4 and sells again.
    if (r.stopCounter != 0 && r.stopCounter <= SplitInterval(r))
        return 0;
    r.stopCounter = 1;
    return 2;
}

int CStrategyManager::CheckTarget(CJanData& h, const ov::CPKT& q)
{
    std::lock_guard lock(mutex_);
    if (h.sellableQty <= 0)
        return -5;
    if (h.targetPrice == 0)
        return -1;
    if (!h.rule || h.rule->holdMode == 1)
        return -5;
    if (q.price == 0)
        return 0;
    MMSTG& r = *h.rule;
    if (r.qty == 0)
        return -5;
    if (r.targetCounter > 0)
        ++r.targetCounter;
    // The target quantity is used up; the shares left are for the stop or the hold line.
    if (r.targetQty <= r.targetSold)
        return -5;
    // The bid must reach the target, with no fallback to the last price: an empty bid of 0 sells
    // nothing.
    if (q.bidPrice < h.targetPrice)
        return 0;
    if (r.targetCounter != 0 && r.targetCounter <= SplitInterval(r))
        return 0;
    r.targetCounter = 1;
    return 2;
}

int CStrategyManager::CheckHoldPrice(CJanData& h, const ov::CPKT& q)
{
    std::lock_guard lock(mutex_);
    // 0 means the line is not armed and 1 that it is armed without a price, so neither is a price
    // to sell at.
    if (h.holdPrice <= 1)
        return -1;
    if (h.sellableQty <= 0 || !h.rule)
        return -5;
    MMSTG& r = *h.rule;
    if (r.qty == 0)
        return -5;
    if (q.askPrice < 1)
        return -4;
    if (r.holdCounter > 0)
        ++r.holdCounter;
    const int v = q.bidPrice != 0 ? q.bidPrice : q.price;
    if (v == 0)
        return -3;
    // A last price under the line sells all; a last price still at or above it, with the bid at or
    // under the line, sells by splits.
    if (h.holdPrice > q.price)
        return 1;
    if (h.holdPrice < v)
        return 0;
    // Splits fall on multiples of the interval. With 3 the first goes out at counter 0, which then
    // becomes 1; the next come at 3, 6 and 9. Unlike the stop's, this counter is not set back
    // after a split.
    if (r.holdCounter % SplitInterval(r) != 0)
        return 0;
    if (r.holdCounter == 0)
        r.holdCounter = 1;
    return 2;
}

// Maps the gain in percent at the highest price to the hold line's percent over the average price,
// in bands: 2.3 gives 0.8, 5.2 gives 3.2 and 11.4 gives 8.0.
double CStrategyManager::TrailingPercent(double g)
{
    if (g < 2.0)
        return 0.5;
    if (g < 2.51)
        return g - 1.5;
    if (g < 3.0)
        return 1.0;
    if (g < 6.0)
        return g - 2.0;
    if (g < 7.0)
        return 4.0;
    if (g < 11.0)
        return g - 3.0;
    if (g < 12.0)
        return 8.0;
    if (g < 13.0)
        return 8.5;
    if (g < 14.0)
        return 9.0;
    if (g < 15.0)
        return 10.0;
    // From 15 on the line moves in whole percents: 15.9 gives 10 and 20.7 gives 15.
    return TruncateToInt(g) - 5.0;
}

void CStrategyManager::RaiseHoldLine(CJanData& h)
{
    // OnQuote comes here through raiseHoldLine with mutex_ already held, so the mutex must let one
    // thread lock it twice.
    std::lock_guard lock(mutex_);
    const int p = h.priceSeed;
    if (h.targetPrice == 0 || p == 0 || !h.rule)
        return;
    MMSTG& r = *h.rule;
    const int k = h.holdType;
    if (h.holdPrice == 0) {
        // Kinds above kFixedPrice arm once the target quantity has been sold, the others as soon
        // as the price reaches the target.
        const bool reached = k > ov::ToInt(ov::HoldKind::kFixedPrice) ? (r.targetQty > 0 && r.targetSold >= r.targetQty)
                                                                      : p >= h.targetPrice;
        if (reached) {
            r.armedDate = today_;
            // With the high at 0 the current price counts as a new high below, so a trailing line
            // gets its first price in this same call.
            r.highPrice = 0;
            if (ov::IsFixedPriceHold(k)) {
                h.holdPrice = TruncateToInt(r.holdValue);
                PostHoldEvent(h, 0);
            } else if (ov::IsOnePercentHold(k)) {
                h.holdPrice = h.targetPrice;
                PostHoldEvent(h, p);
            } else {
                // 1 only marks the line as armed; the trailing part below replaces it with a real
                // price.
                h.holdPrice = 1;
                r.highPrice = 0;
            }
        }
    }
    if (h.holdPrice <= 0)
        return;
    if (ov::IsFixedPriceHold(k) || !ov::IsHoldKind(k))
        return;
    // Only a new high can move the line, so a falling price leaves it where it is.
    if (p <= r.highPrice)
        return;
    r.highPrice = p;
    // Without a base price there is no gain to trail.
    if (h.avgPrice == 0)
        return;
    // With an average of 10000 and a high of 10700 the gain is 7. The one-percent kind then puts
    // the line at 10600 and TrailingPercent at 10400, both before rounding to the tick.
    const double g = (static_cast<double>(r.highPrice) - h.avgPrice) * 100.0 / h.avgPrice;
    double line = 0.0;
    if (ov::IsOnePercentHold(k))
        line = g - 1.0;
    else if (ov::IsPercentHold(k))
        line = g - std::abs(TruncateToInt(h.holdPct));
    else
        line = TrailingPercent(g);
    const int x = PriceLine(h.avgPrice, line, h.market, h.etfFlag);
    // The line only rises here. The rule keeps a copy because ApplySellRule overwrites the
    // holding's line with the rule's when it links them again.
    if (h.holdPrice < x) {
        h.holdPrice = x;
        r.holdPrice = x;
        PostHoldEvent(h, r.highPrice);
    }
}

// --- buying ---

void CStrategyManager::CheckAutoBuy()
{
    if (marketStatus != kMarketOpen)
        return;
    for (auto it = autoBuys_.rbegin(); it != autoBuys_.rend(); ++it) {
        AUTOSTG& s = **it;
        const ov::CPKT* q = Quote(s.code);
        // belowBound takes a strategy out of the checks until ResetAutoBuyFlags clears it.
        if (!q || q->code != s.code || q->price <= 0 || q->open <= 0 || s.belowBound != 0)
            continue;
        if (q->price < s.lowerBound) {
            // Set before the command goes out, so that a price staying under the bound is told
            // once and not on every tick.
            s.belowBound = 1;
            auto p = std::make_unique<ov::EnginePacket>(ov::kind::kOrderCommand);
            p->AddTagInt64(ov::tag::IDX, ov::command::kAutoBuy);
            ov::AddProc(*p, ov::Proc::kBelowFloor);
            p->AddTagInt64(ov::tag::SEQNO, s.seq);
            p->AddTag(ov::tag::SHCODE, s.code);
            p->AddTagInt64(ov::tag::KK, 1);
            Post(ov::kind::kOrderCommand, std::move(p));
            continue;
        }
        if (s.boughtQty >= s.qty)
            continue;
        if (s.counter > 0)
            ++s.counter;
        // The first buy goes out at counter 0. With an interval of 5 the next can follow on the
        // fifth check after it, when the counter reaches 6.
        if (q->askPrice != 0 && q->askPrice <= s.upperBound && (s.counter == 0 || s.counter > s.interval)) {
            s.counter = 1;
            auto p = std::make_unique<ov::EnginePacket>(ov::kind::kOrderCommand);
            // No buy order yet: the command asks for the orderable quantity, with AUTO and SEQ
            // naming the strategy it is for.
            p->AddTagInt64(ov::tag::IDX, ov::command::kOrderableQty);
            p->AddTagInt64(ov::tag::AUTO, 1);
            p->AddTagInt64(ov::tag::SEQ, s.seq);
            p->AddTagInt64(ov::tag::BS, 2);
            p->AddTag(ov::tag::SHCODE, s.code);
            p->AddTagInt64(ov::tag::SIN, ov::ParseDecimalInt64(s.creditCode));
            p->AddTagInt64(ov::tag::PRC, q->askPrice);
            Post(ov::kind::kOrderCommand, std::move(p));
        }
    }
}

std::vector<std::string> CStrategyManager::PrepareCloseBuys()
{
    std::vector<std::string> watch;
    for (auto& s : closeBuys_) {
        // Worked out anew on each call. Dates are yyyymmdd numbers, so they compare as dates, and
        // both the first and the last day count. A stock already held is skipped.
        s->skip = 0;
        if (s->endDate < today_ || s->startDate > today_)
            s->skip = 1;
        for (const auto& [key, h] : current_)
            if (h->code == s->code)
                s->skip = 1;
        if (s->skip == 0)
            watch.push_back(s->code);
    }
    // The stocks whose strategies may still buy; a stock with two such strategies is listed twice.
    return watch;
}

void CStrategyManager::CheckCloseBuy()
{
    if (!IsClosingSession())
        return;
    for (auto it = closeBuys_.rbegin(); it != closeBuys_.rend(); ++it) {
        JONGASTG& s = **it;
        // A buy on its way counts as placed: a reply slower than one tick must not buy again.
        if (s.skip == 1 || s.buyInFlight || s.endDate < today_ || s.startDate > today_)
            continue;
        const ov::CPKT* q = Quote(s.code);
        if (!q || q->code != s.code || q->price <= 0 || q->open <= 0)
            continue;
        // The signal packet supplies the market and ETF flag that the price rounding needs, so a
        // stock without one is passed over.
        const ov::EnginePacket* signal = Signal(s.code);
        if (!signal)
            continue;
        // An order for the stock is still open.
        if (openOrderCodes.find(s.code) != std::string::npos)
            continue;
        // The order price is one percent over the last price: 12345 gives 12468.45, cut to 12468
        // and then rounded to the stock's tick.
        const int raw = TruncateToInt(q->price + q->price / 100.0);
        const int market = static_cast<int>(signal->GetTagInt64(ov::tag::MARKET, 0));
        const int etf = static_cast<int>(signal->GetTagInt64(ov::tag::ETFGUBUN, 0));
        s.orderPrice = RoundToTick(raw, market, etf);
        auto p = std::make_unique<ov::EnginePacket>(ov::kind::kOrderCommand);
        p->AddTagInt64(ov::tag::IDX, ov::command::kOrderableQty);
        p->AddTagInt64(ov::tag::JONGA, 1);
        p->AddTagInt64(ov::tag::SEQ, s.seq);
        p->AddTagInt64(ov::tag::BS, 2);
        p->AddTag(ov::tag::SHCODE, s.code);
        p->AddTagInt64(ov::tag::PRC, s.orderPrice);
        Post(ov::kind::kOrderCommand, std::move(p));
        // At most one request goes out per call; strategies nearer the front of the list wait for
        // a later call.
        return;
    }
}

}  // namespace ove
