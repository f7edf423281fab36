#pragma once
// The exchange's price ticks by market (1 KOSPI, 2 KOSDAQ, anything else ETFs and other products:
// tick 5) and rounding of a price to its tick, an exact half rounding down. No state.
namespace ov {

int GetTickSize(int price, int market);
// Tick 5 when etfFlag > 0, else the tick of the unrounded price in its market.
int RoundToTick(int price, int market, int etfFlag);

}  // namespace ov
