#pragma once
// One time-keyed sample of the order book's mini chart: the two total remaining quantities at a
// moment. The order-book window and the replay player keep arrays of them.
#include <cstdint>
#include <string>

namespace ov {

struct PXR {
    // "%d%06d" of the trading date YYYYMMDD and the time HHMMSS: the sort and look-up key.
    static std::string MakeKey(int date, int time);

    std::string key;
    int time = 0;  // HHMMSS
    std::int64_t bidTotal = 0;
    std::int64_t askTotal = 0;
};

}  // namespace ov
