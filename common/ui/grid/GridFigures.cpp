/*
 * Computes a holding's profit and its percentage of the purchase total, the rate building on the
 * clamped profit.
 */
#include "common/ui/grid/GridFigures.h"

#include <limits>

namespace ov::grid {

std::int64_t HoldingProfit(std::int64_t price, std::int64_t quantity, std::int64_t purchaseTotal)
{
    // The product is taken in 128 bits because 4,000,000,000 * 4,000,000,000 already exceeds 64;
    // the result is then clamped, not wrapped.
    const __int128 v = static_cast<__int128>(price) * quantity - purchaseTotal;
    if (v > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    if (v < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

std::optional<double> HoldingRate(std::int64_t price, std::int64_t quantity, std::int64_t purchaseTotal)
{
    // No rate exists without a purchase total. Otherwise 110 * 10 against 1000 gives profit 100
    // and rate 10.0.
    if (purchaseTotal == 0)
        return std::nullopt;
    return static_cast<double>(HoldingProfit(price, quantity, purchaseTotal)) * 100.0 /
           static_cast<double>(purchaseTotal);
}

}  // namespace ov::grid
