#pragma once
// What a window shows of one of the hub's stock records (COVData), copied under the hub's lock so
// that the window never reads the record while the hub's worker may replace it: the grids' stock
// rows and the tiles take it. Plain data.
#include <optional>
#include <string>

#include "common/records/CPKT.h"

namespace ov {

struct StockSnapshot {
    int valid = 0;
    std::u16string shcode;
    std::u16string hname;
    std::u16string memo;
    std::u16string regdt;  // YYYYMMDD
    std::u16string edYmd;
    std::u16string pxrYmd;  // the strip's numbers, ','-separated
    std::u16string soc;
    int prc = 0;
    int prc1 = 0;
    int order = 0;              // the hub's running number: larger entered the list later
    std::optional<CPKT> quote;  // none when the record has no quote yet
    int imminent = 0;           // the deviation check: price within 1 % of prc
    int reversed = 0;           // the ratio check: asks above twice the bids
    double deviation = 0.0;     // the figures those checks computed
    double ratio = 0.0;
};

}  // namespace ov
