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

}  // namespace ov
