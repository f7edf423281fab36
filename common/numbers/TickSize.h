#pragma once
// The exchange's price ticks by market (1 KOSPI and 2 KOSDAQ share one table: below 2,000 1;
// 2,000 5; 5,000 10; 20,000 50; 50,000 100; 200,000 500; 500,000 and above 1,000; anything else,
// ETFs and other products, tick 5) and rounding of a price to its tick, an exact half rounding
// down. No state.
namespace ov {

// No price of the exchange reaches 100,000,000 won (the chart scale's own bound): a price at or
// above it in a record is damage, and keeping prices below it keeps every sum of them in range.
inline constexpr int kPriceLimit = 100'000'000;

int GetTickSize(int price, int market);
// Tick 5 when etfFlag > 0, else the tick of the unrounded price in its market.
int RoundToTick(int price, int market, int etfFlag);

// The tick of `price`: 5 for a fund (etfFlag > 0), else its band's in its market.
int TickOf(int price, int market, int etfFlag);
// The next price on the exchange's grid above `price`, and the next below it (0 below the lowest).
// A step across a band edge takes the tick of the band it lands in: down from 200,000 is 199,900,
// up from 199,900 is 200,000; a price off the grid steps to the grid's neighbour on that side.
int NextPriceUp(int price, int market, int etfFlag);
int NextPriceDown(int price, int market, int etfFlag);

// The day's price limits of a base price as the exchange sets them: the width, 30 % of the base,
// cut down to the base's tick; the upper limit the base plus the width cut down to its own tick, the
// lower the base less the width (on the grid at or above it). Base 198,800: 258,000 and 139,200.
struct PriceLimits {
    int upper = 0;
    int lower = 0;
};
PriceLimits DailyPriceLimits(int base, int market, int etfFlag);

}  // namespace ov
