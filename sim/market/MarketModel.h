// The simulated market's trading day: a seeded random walk of trades over the stock master, one
// trade a step, each on a tick and within the stock's daily limits, with the day's running figures
// (open, high, low, volume, value, buy and sell sides), a ten-level order book around the last
// trade and the indexes (KOSPI 001, KOSPI 200 101, KOSDAQ 301) computed from the prices. Market
// time advances one second every `rate` steps from the opening time and the day ends at 15:30:00.
// The same seed, stock count and rate give the same trades at the same market times. Thread-safe:
// one lock guards the state; snapshots are handed out by value.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/market/MarketStock.h"

struct MarketConfig {
    std::uint64_t seed = 1;
    int stocks = 2500;
    int rate = 20;          // trades (quotes) a second of market time
    int startTime = 90000;  // HHMMSS of the first step
    static constexpr int kCloseTime = 153000;
};

// One stock's quote after its last trade, with its order book: what the relay's quote and
// order-book packets and the broker's trade record are made of.
struct MarketQuote {
    int stock = -1;  // index in the stock master
    std::string code;
    std::int64_t step = -1;  // the step of the last trade; -1 before the first
    int time = 0;            // HHMMSS of the last trade (the opening time before the first)
    int sign = 3;            // 1 upper limit, 2 up, 3 unchanged, 4 lower limit, 5 down
    int change = 0;          // |price - previous close|
    double changeRate = 0;   // percent, negative for a fall
    int price = 0;
    int open = 0, high = 0, low = 0;
    int openTime = 0, highTime = 0, lowTime = 0;
    char tradeSide = ' ';  // '+' bought at the ask, '-' sold at the bid
    int tradeVolume = 0;
    std::int64_t volume = 0, tradeValue = 0;
    std::int64_t buyVolume = 0, sellVolume = 0;
    int buyCount = 0, sellCount = 0;
    std::int64_t prevVolume = 0;
    int ask = 0, bid = 0;  // best ask and bid
    // Ten levels a side, best first; a price beyond the day's limits is 0 with quantity 0.
    std::array<int, 10> askPrices{}, bidPrices{}, askQty{}, bidQty{};
    std::int64_t askTotal = 0, bidTotal = 0;

    double Strength() const { return sellVolume > 0 ? double(buyVolume) * 100.0 / double(sellVolume) : 0.0; }
    int AveragePrice() const { return volume > 0 ? int(tradeValue / volume) : 0; }
};

struct MarketIndexValue {
    std::string upcode;  // "001" KOSPI, "101" KOSPI 200, "301" KOSDAQ
    double value = 0;    // two decimals
    double prevClose = 0;
    std::int64_t volume = 0;      // thousand shares traded today
    std::int64_t tradeValue = 0;  // million won traded today
    int Sign() const;
};

class MarketModel {
public:
    explicit MarketModel(MarketConfig config);

    const MarketConfig& Config() const { return config_; }
    const std::vector<MarketStock>& Stocks() const { return stocks_; }  // fixed after construction
    // Index in the stock master, or -1.
    int Find(const std::string& code) const;

    // One trade (none, with a quote of stock -1, when every stock is held); false (and nothing
    // changes) once the day has closed.
    bool Step(MarketQuote* traded = nullptr);
    // A trade the caller chooses (a scripted move): `price` put on the stock's tick grid and within
    // its limits, the book's best ask and bid as given when they are on the grid around the price
    // (else a tick apart, the trade a buy at the ask), with `askQty` / `bidQty` at the best levels when
    // above 0. It moves the stock as any trade does and takes no step of the clock. False for an
    // unknown stock or after the close.
    bool Place(int stock, int price, int ask, int bid, int askQty, int bidQty, MarketQuote* traded = nullptr);
    // While held the walk leaves the stock alone: only Place moves it.
    void Hold(int stock, bool held);
    std::int64_t Steps() const;
    // HHMMSS of the market clock: the time of the next step.
    int Time() const;
    static int TimeOfStep(const MarketConfig& config, std::int64_t step);

    MarketQuote Quote(int stock) const;
    // Every stock's quote at one moment, in master order.
    std::vector<MarketQuote> Quotes() const;
    std::vector<MarketIndexValue> Indexes() const;

private:
    struct StockState {
        MarketQuote quote;
        std::uint64_t lastBookMix = 0;
    };
    void BuildBook(int stock, MarketQuote& q) const;
    // Books one trade of stock i at `price` (on the grid and within the limits) at market time `now`.
    void Record(int i, int price, bool bought, int volume, int now);
    void PrepareIndexes();

    MarketConfig config_;
    std::vector<MarketStock> stocks_;
    std::vector<double> cumulativeWeight_;
    std::map<std::string, int> byCode_;

    mutable std::mutex lock_;
    MarketRandom random_;
    std::int64_t steps_ = 0;
    std::vector<MarketQuote> quotes_;
    std::vector<bool> held_;
    struct IndexState {
        MarketIndexValue value;
        std::vector<int> members;
        double weightSum = 0;
        double ratioSum = 0;  // sum of weight x price / previous close over the members
        std::int64_t shares = 0, won = 0;
    };
    std::vector<IndexState> indexes_;
    std::vector<std::vector<int>> indexesOf_;  // per stock: the indexes it belongs to
};
