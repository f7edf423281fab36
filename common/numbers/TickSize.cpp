#include "common/numbers/TickSize.h"

namespace ov {

namespace {

// The exchange's one table for its stock markets (in force since 25 January 2023): each row is the
// lowest price of a band and that band's tick, highest band first.
struct TickBand {
    int from;
    int tick;
};
constexpr TickBand kStockTicks[] = {
    {500000, 1000}, {200000, 500}, {50000, 100}, {20000, 50}, {5000, 10}, {2000, 5},
};

}  // namespace

int GetTickSize(int price, int market)
{
    if (market != 1 && market != 2)
        return 5;
    for (const TickBand& band : kStockTicks)
        if (price >= band.from)
            return band.tick;
    return 1;
}

int RoundToTick(int price, int market, int etfFlag)
{
    const int tick = etfFlag > 0 ? 5 : GetTickSize(price, market);
    const int r = price % tick;
    if (r == 0)
        return price;
    // 64-bit for the neighbours: a price near the 32-bit limit must not wrap when rounded up.
    const long long down = static_cast<long long>(price) - r;
    const long long up = down + tick;
    const long long result = (price - down > up - price) ? up : down;
    return result > 2147483647LL ? static_cast<int>(down) : static_cast<int>(result);
}

}  // namespace ov
