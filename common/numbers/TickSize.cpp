#include "common/numbers/TickSize.h"

namespace ov {

int GetTickSize(int price, int market)
{
    if (market != 1 && market != 2)
        return 5;
    if (price >= 500000)
        return market == 1 ? 1000 : 100;
    if (price >= 100000)
        return market == 1 ? 500 : 100;
    if (price >= 50000)
        return 100;
    if (price >= 10000)
        return 50;
    if (price >= 5000)
        return 10;
    if (price >= 1000)
        return 5;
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
