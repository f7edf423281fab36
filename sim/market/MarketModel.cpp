/*
 * Holds the simulated market and moves it one trade at a time. Step picks a stock by weight and
 * walks its price by ticks, while Place takes the price from a script; both go through Record for
 * the day's figures and the indexes, then BuildBook for the order book. Stocks, quotes, held flags
 * and cumulative weights share one index, which Find gets from a code. Record and BuildBook take
 * no lock themselves: Step and Place call them with lock_ held.
 */
#include "sim/market/MarketModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "common/numbers/TickSize.h"

namespace {

int Seconds(int hhmmss)
{
    // 93015 gives 9 * 3600 + 30 * 60 + 15 = 34215, which Hhmmss turns back.
    return hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100;
}

int Hhmmss(int seconds)
{
    return seconds / 3600 * 10000 + seconds / 60 % 60 * 100 + seconds % 60;
}

// The limits are tested first, since a price at the upper limit is normally also above the
// previous close: 1 upper limit, 2 up, 3 unchanged, 4 lower limit, 5 down.
int SignOf(const MarketStock& s, int price)
{
    if (price >= s.upperLimit)
        return 1;
    if (price <= s.lowerLimit)
        return 4;
    return price > s.prevClose ? 2 : price == s.prevClose ? 3 : 5;
}

// Shares a trade moves: about twenty million won at most, at least one share.
int TradeSize(int price)
{
    // At 50000 won this is 400 shares. The result must not be 0, because BuildBook takes a
    // remainder by a multiple of it.
    return std::max(1, 20000000 / std::max(price, 1));
}

}  // namespace

int MarketIndexValue::Sign() const
{
    // Compared in whole hundredths, so a difference that two decimals don't show counts as
    // unchanged.
    const double v = std::round(value * 100), p = std::round(prevClose * 100);
    return v > p ? 2 : v == p ? 3 : 5;
}

MarketModel::MarketModel(MarketConfig config) : config_(config), random_(MarketRandom::Mix(config.seed, 0x3a11c))
{
    // Step reads the last cumulative weight, so there has to be a stock, and step counts are
    // divided by the rate.
    config_.stocks = std::max(config_.stocks, 1);
    config_.rate = std::max(config_.rate, 1);
    stocks_ = MakeStockMaster(config_.seed, config_.stocks);
    double sum = 0;
    for (std::size_t i = 0; i < stocks_.size(); ++i) {
        sum += stocks_[i].weight;
        // Running sums for Step's pick: weights 2, 3 and 5 give 2, 5 and 10.
        cumulativeWeight_.push_back(sum);
        byCode_.emplace(stocks_[i].code, int(i));
        MarketQuote q;
        q.stock = int(i);
        q.code = stocks_[i].code;
        q.time = config_.startTime;
        q.price = stocks_[i].prevClose;
        q.prevVolume = stocks_[i].prevVolume;
        // Before the first trade the bid stands at the previous close and the ask a tick above it,
        // or at 0 where that would pass the upper limit.
        q.bid = q.price;
        q.ask =
            q.price + stocks_[i].TickUp(q.price) <= stocks_[i].upperLimit ? q.price + stocks_[i].TickUp(q.price) : 0;
        BuildBook(int(i), q);
        quotes_.push_back(std::move(q));
        held_.push_back(false);
    }
    PrepareIndexes();
}

void MarketModel::PrepareIndexes()
{
    std::vector<int> kospi, kosdaq;
    for (std::size_t i = 0; i < stocks_.size(); ++i) {
        if (stocks_[i].etf)
            continue;
        (stocks_[i].market == 1 ? kospi : kosdaq).push_back(int(i));
    }
    std::vector<int> top = kospi;
    // Equal weights keep their listing order, so the cut at 200 is repeatable; the second sort
    // restores index order.
    std::stable_sort(top.begin(), top.end(), [&](int a, int b) { return stocks_[a].weight > stocks_[b].weight; });
    top.resize(std::min<std::size_t>(top.size(), 200));
    std::sort(top.begin(), top.end());
    const struct {
        const char* code;
        double base;
        std::vector<int>* members;
    } defs[] = {{"001", 2650.00, &kospi}, {"101", 350.00, &top}, {"301", 870.00, &kosdaq}};
    indexesOf_.assign(stocks_.size(), {});
    for (const auto& d : defs) {
        IndexState s;
        s.value.upcode = d.code;
        s.value.value = s.value.prevClose = d.base;
        s.members = *d.members;
        for (int m : s.members) {
            s.weightSum += stocks_[m].weight;
            // A heavy stock of market 1 belongs to two indexes, so Record looks up here which ones
            // to update.
            indexesOf_[m].push_back(int(indexes_.size()));
        }
        // Prices start at the previous close, a ratio of 1, so the sum equals the weights and the
        // index starts at its base.
        s.ratioSum = s.weightSum;
        indexes_.push_back(std::move(s));
    }
}

int MarketModel::Find(const std::string& code) const
{
    auto it = byCode_.find(code);
    return it == byCode_.end() ? -1 : it->second;
}

int MarketModel::TimeOfStep(const MarketConfig& config, std::int64_t step)
{
    const std::int64_t s = Seconds(config.startTime) + step / std::max(config.rate, 1);
    // Held at 235959 instead of running past midnight. With start 90000 and rate 100, step 250
    // falls at 90002.
    return Hhmmss(int(std::min<std::int64_t>(s, 24 * 3600 - 1)));
}

std::int64_t MarketModel::Steps() const
{
    std::lock_guard lock(lock_);
    return steps_;
}

int MarketModel::Time() const
{
    std::lock_guard lock(lock_);
    return TimeOfStep(config_, steps_);
}

MarketQuote MarketModel::Quote(int stock) const
{
    std::lock_guard lock(lock_);
    // An index out of range, such as Find's -1, gives a default quote.
    return stock >= 0 && stock < int(quotes_.size()) ? quotes_[std::size_t(stock)] : MarketQuote{};
}

std::vector<MarketQuote> MarketModel::Quotes() const
{
    std::lock_guard lock(lock_);
    return quotes_;
}

std::vector<MarketIndexValue> MarketModel::Indexes() const
{
    std::lock_guard lock(lock_);
    std::vector<MarketIndexValue> out;
    for (const IndexState& s : indexes_) {
        MarketIndexValue v = s.value;
        // The index follows the weighted mean of price over previous close: a ratioSum of 101 on a
        // weightSum of 100 turns 2650 into 2676.50.
        v.value = s.weightSum > 0 ? std::round(v.prevClose * s.ratioSum / s.weightSum * 100) / 100 : v.prevClose;
        v.volume = s.shares / 1000;
        v.tradeValue = s.won / 1000000;
        out.push_back(v);
    }
    return out;
}

// Fills ten levels outward from q.ask and q.bid, so both must be set before the call. Quantities
// are hashed from seed, stock, step and level, not drawn from random_, so building a book doesn't
// shift the walk.
void MarketModel::BuildBook(int stock, MarketQuote& q) const
{
    const MarketStock& s = stocks_[std::size_t(stock)];
    const int size = TradeSize(q.price) * 3;
    q.askTotal = q.bidTotal = 0;
    int a = q.ask, b = q.bid;
    for (int k = 0; k < 10; ++k) {
        const bool askOk = a > 0 && a <= s.upperLimit;
        const bool bidOk = b > 0 && b >= s.lowerLimit;
        const std::uint64_t mix = MarketRandom::Mix(config_.seed, std::uint64_t(stock), std::uint64_t(q.step + 1), k);
        q.askPrices[k] = askOk ? a : 0;
        q.bidPrices[k] = bidOk ? b : 0;
        q.askQty[k] = askOk ? int(1 + mix % std::uint64_t(size)) : 0;
        q.bidQty[k] = bidOk ? int(1 + (mix >> 32) % std::uint64_t(size)) : 0;
        q.askTotal += q.askQty[k];
        q.bidTotal += q.bidQty[k];
        // The tick is taken anew at each level's price; a side that leaves the limits becomes 0
        // and stays empty from there on.
        a = askOk ? a + s.TickUp(a) : 0;
        b = bidOk ? b - s.TickDown(b) : 0;
    }
}

bool MarketModel::Step(MarketQuote* traded)
{
    std::lock_guard lock(lock_);
    const int now = TimeOfStep(config_, steps_);
    if (now >= MarketConfig::kCloseTime)
        return false;
    const double pick = random_.Unit() * cumulativeWeight_.back();
    // Takes the first running sum above pick: with sums 2, 5 and 10 a pick of 4 gives index 1. The
    // min covers a pick equal to the total.
    int i = int(
        std::min<std::size_t>(std::size_t(std::upper_bound(cumulativeWeight_.begin(), cumulativeWeight_.end(), pick) -
                                          cumulativeWeight_.begin()),
                              stocks_.size() - 1));
    // A held stock moves only by its script: the walk's trade goes to the next stock that is free.
    for (std::size_t tried = 0; held_[std::size_t(i)] && tried < stocks_.size(); ++tried)
        i = int((std::size_t(i) + 1) % stocks_.size());
    if (held_[std::size_t(i)]) {  // every stock held: the step passes without a trade
        // Counted all the same, so that market time still moves on to the close.
        ++steps_;
        if (traded)
            *traded = MarketQuote{};
        return true;
    }
    const MarketStock& s = stocks_[std::size_t(i)];
    const int old = quotes_[std::size_t(i)].price;

    // Mostly unchanged or one tick, now and then two; never past the day's limits.
    const std::uint64_t move = random_.Below(100);
    // Of the values 0 to 99, 4 give -2, 22 give -1, 48 give 0, 22 give 1 and 4 give 2, so up and
    // down are equally likely.
    const int ticks = move < 4 ? -2 : move < 26 ? -1 : move < 74 ? 0 : move < 96 ? 1 : 2;
    int price = old;
    for (int t = 0; t < std::abs(ticks); ++t) {
        // Taken one tick at a time because the tick depends on the price; at a limit the ticks
        // already made stay.
        const int next = ticks > 0 ? price + s.TickUp(price) : price - s.TickDown(price);
        if (next > s.upperLimit || next < s.lowerLimit)
            break;
        price = next;
    }
    // The extra draw happens just for an unchanged price. Adding, dropping or reordering draws
    // changes the later trades of a given seed.
    const bool bought = price > old || (price == old && random_.Below(2) == 0);
    const int volume = int(1 + random_.Below(std::uint64_t(TradeSize(price))));
    Record(i, price, bought, volume, now);
    MarketQuote& q = quotes_[std::size_t(i)];
    if (bought) {
        q.ask = price;
        q.bid = price - s.TickDown(price) >= s.lowerLimit ? price - s.TickDown(price) : 0;
    } else {
        q.bid = price;
        q.ask = price + s.TickUp(price) <= s.upperLimit ? price + s.TickUp(price) : 0;
    }
    BuildBook(i, q);
    ++steps_;
    if (traded)
        *traded = q;
    return true;
}

// Needs the old price still in the quote, as the indexes move by the difference. It runs before
// Step raises steps_, so the quote carries the number of its own step.
void MarketModel::Record(int i, int price, bool bought, int volume, int now)
{
    const MarketStock& s = stocks_[std::size_t(i)];
    MarketQuote& q = quotes_[std::size_t(i)];
    const int old = q.price;
    q.step = steps_;
    q.time = now;
    q.price = price;
    q.tradeSide = bought ? '+' : '-';
    q.tradeVolume = volume;
    q.volume += volume;
    q.tradeValue += std::int64_t(price) * volume;
    (bought ? q.buyVolume : q.sellVolume) += volume;
    ++(bought ? q.buyCount : q.sellCount);
    // An open of 0 marks a stock that hasn't traded yet.
    if (q.open == 0) {
        q.open = q.high = q.low = price;
        q.openTime = q.highTime = q.lowTime = now;
    }
    if (price > q.high) {
        q.high = price;
        q.highTime = now;
    }
    if (price < q.low) {
        q.low = price;
        q.lowTime = now;
    }
    q.sign = SignOf(s, price);
    q.change = std::abs(price - s.prevClose);
    // From 70000 to 71000 the quotient is 142.857, rounded to 143 and so 1.43 percent.
    q.changeRate = std::round(double(price - s.prevClose) * 10000.0 / s.prevClose) / 100.0;
    for (int x : indexesOf_[std::size_t(i)]) {
        IndexState& idx = indexes_[std::size_t(x)];
        // Adding the change saves a pass over all members: with weight 10 and a previous close of
        // 1000, a move from 1000 to 1010 adds 0.1.
        idx.ratioSum += s.weight * double(price - old) / double(s.prevClose);
        idx.shares += volume;
        idx.won += std::int64_t(price) * volume;
    }
}

void MarketModel::Hold(int stock, bool held)
{
    std::lock_guard lock(lock_);
    if (stock >= 0 && stock < int(held_.size()))
        held_[std::size_t(stock)] = held;
}

// A scripted trade takes no step: the clock stands still, and the walk's next trade carries the
// same step number.
bool MarketModel::Place(int stock, int price, int ask, int bid, int askQty, int bidQty, MarketQuote* traded)
{
    std::lock_guard lock(lock_);
    const int now = TimeOfStep(config_, steps_);
    if (stock < 0 || stock >= int(stocks_.size()) || now >= MarketConfig::kCloseTime)
        return false;
    const MarketStock& s = stocks_[std::size_t(stock)];
    price = std::clamp(ov::RoundToTick(std::max(price, 1), s.market, s.etf), s.lowerLimit, s.upperLimit);
    // The best levels a script names must make a book around the trade, each on the grid and
    // within the limits; else the trade is a buy at the ask and the bid a tick under it.
    const auto usable = [&](int p) { return p >= s.lowerLimit && p <= s.upperLimit && s.OnTick(p); };
    if (!usable(ask) || !usable(bid) || !(bid <= price && price <= ask && bid < ask)) {
        ask = price;
        bid = price - s.TickDown(price) >= s.lowerLimit ? price - s.TickDown(price) : 0;
    }
    // A price strictly between bid and ask counts as a sale.
    const bool bought = price == ask;
    const MarketQuote& before = quotes_[std::size_t(stock)];
    // Repeats the size of the stock's last trade, or takes 1 share before the first.
    const int volume = before.tradeVolume > 0 ? before.tradeVolume : 1;
    Record(stock, price, bought, volume, now);
    MarketQuote& q = quotes_[std::size_t(stock)];
    q.ask = ask;
    q.bid = bid;
    BuildBook(stock, q);
    if (askQty > 0 && q.askPrices[0] > 0) {
        // The total moves by the difference: 500 in place of 300 adds 200. A quantity of 0 or less
        // keeps the one BuildBook made.
        q.askTotal += askQty - q.askQty[0];
        q.askQty[0] = askQty;
    }
    if (bidQty > 0 && q.bidPrices[0] > 0) {
        q.bidTotal += bidQty - q.bidQty[0];
        q.bidQty[0] = bidQty;
    }
    if (traded)
        *traded = q;
    return true;
}
