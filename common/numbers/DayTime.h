#pragma once
// The sanity of the times of the day that records carry as numbers. No state.
#include <cstdint>

namespace ov {

// A time of the day HHMMSS: hours 0-23, minutes and seconds 0-59.
constexpr bool IsTimeOfDay(std::int64_t hhmmss)
{
    return hhmmss >= 0 && hhmmss / 10000 < 24 && hhmmss / 100 % 100 < 60 && hhmmss % 100 < 60;
}

}  // namespace ov
