#pragma once
// The figures that the grid both shows and sorts by, computed once for both.
#include <cstdint>
#include <optional>

namespace ov::grid {

// price x quantity - purchase total, in 128 bits and saturated to 64: a position worth more than
// 2^31 won (or even 2^63) never wraps.
std::int64_t HoldingProfit(std::int64_t price, std::int64_t quantity, std::int64_t purchaseTotal);
// profit x 100 / purchase total; none when the purchase total is 0 (the cell shows "-", the row
// sorts below every row with a rate).
std::optional<double> HoldingRate(std::int64_t price, std::int64_t quantity, std::int64_t purchaseTotal);

}  // namespace ov::grid
