#include "common/numbers/TickSize.h"

#include <algorithm>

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

int TickOf(int price, int market, int etfFlag)
{
    return etfFlag > 0 ? 5 : GetTickSize(price, market);
}

namespace {

constexpr long long kIntMax = 2147483647LL;

// The grid's price at or below `price`, and at or above it, each by the tick of `price` itself: the
// bands' edges are multiples of every smaller band's tick, so the neighbour found is on the grid.
long long FloorToGrid(long long price, int market, int etfFlag)
{
    if (price <= 0)
        return 0;
    const int tick = TickOf(static_cast<int>(std::min(price, kIntMax)), market, etfFlag);
    return price - price % tick;
}

long long CeilToGrid(long long price, int market, int etfFlag)
{
    if (price <= 0)
        return 0;
    const int tick = TickOf(static_cast<int>(std::min(price, kIntMax)), market, etfFlag);
    const long long r = price % tick;
    return r == 0 ? price : price + (tick - r);
}

}  // namespace

int NextPriceUp(int price, int market, int etfFlag)
{
    if (price < 0)
        price = 0;
    const long long up = CeilToGrid(static_cast<long long>(price) + 1, market, etfFlag);
    // Past the 32-bit range there is no next price: the highest one on the grid stands.
    return up > kIntMax ? static_cast<int>(FloorToGrid(kIntMax, market, etfFlag)) : static_cast<int>(up);
}

int NextPriceDown(int price, int market, int etfFlag)
{
    return static_cast<int>(FloorToGrid(static_cast<long long>(price) - 1, market, etfFlag));
}

PriceLimits DailyPriceLimits(int base, int market, int etfFlag)
{
    if (base <= 0)
        return {};
    // Integer arithmetic: 30 % in floating point lands a hair off for some bases.
    const int baseTick = TickOf(base, market, etfFlag);
    const long long width = static_cast<long long>(base) * 3 / 10 / baseTick * baseTick;
    const long long upper = std::min(FloorToGrid(base + width, market, etfFlag), kIntMax);
    // A base off the grid (damaged) still gives a lower limit on it.
    const long long lower = std::max<long long>(CeilToGrid(base - width, market, etfFlag), etfFlag > 0 ? 5 : 1);
    return {static_cast<int>(upper), static_cast<int>(lower)};
}

}  // namespace ov
