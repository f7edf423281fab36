// One listed stock of the simulated market and the generator of the whole stock master: about
// 2,500 six-digit codes of KOSPI and KOSDAQ with made-up Korean names, ETFs and preferred shares
// among them, each with its previous close on a tick and its daily price limits. The same seed and
// count always give the same list, in the same order. No state, no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MarketStock {
    std::string code;    // six digits
    std::string name;    // UTF-8
    int market = 1;      // 1 KOSPI, 2 KOSDAQ
    int etf = 0;         // ETFGUBUN: 1 for an exchange-traded fund (tick 5 at any price)
    int prevClose = 0;   // the base of the day's change, on a tick
    int upperLimit = 0;  // the day's limits of prevClose as the exchange sets them (ov::DailyPriceLimits)
    int lowerLimit = 0;
    double weight = 1;  // share of the market's trades and of its index
    std::int64_t prevVolume = 0;
    int marginRate = 100;  // ET_SJKRATE: the deposit rate of a credit buy in percent; 100 allows no credit

    // The price step from `price` up to the next valid price, and down to the one below.
    int TickUp(int price) const;
    int TickDown(int price) const;
    bool OnTick(int price) const;
    // The nearest price on the stock's grid at or below `price`, and at or above it.
    int FloorTick(int price) const;
    int CeilTick(int price) const;
    // The day's limits of a previous close, as the exchange sets them (ov::DailyPriceLimits).
    static int UpperLimit(int prevClose, int market, int etf);
    static int LowerLimit(int prevClose, int market, int etf);
};

// `count` stocks (at least the few fixed ones the fixtures name: 005930, 000660, 035720, 069500).
std::vector<MarketStock> MakeStockMaster(std::uint64_t seed, int count);

// The generator's random source: splitmix64, the same on every platform.
class MarketRandom {
public:
    explicit MarketRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    // Uniform in [0, n); n > 0.
    std::uint64_t Below(std::uint64_t n) { return Next() % n; }
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // A value of several inputs mixed, for figures that are a function of (seed, stock, step, ...).
    static std::uint64_t Mix(std::uint64_t a, std::uint64_t b, std::uint64_t c = 0, std::uint64_t d = 0);

private:
    std::uint64_t state_;
};
