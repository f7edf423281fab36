#pragma once
// One bar of a chart data series. A new bar has every field zero; the series owns its bars.
#include <cstdint>

namespace ov {

struct TICK {
    int date = 0;  // YYYYMMDD
    int time = 0;  // HHMMSS for minute bars, the value 0..370 for "PXR"; quote bars: the quote's time or 0
    int open = 0;
    int high = 0;
    int low = 0;
    int close = 0;
    int prevClose = 0;        // close of the bar just older than this one
    std::int64_t volume = 0;  // 64-bit: week and month volumes pass 2^31
    float rate = 0.0f;        // day change rate in percent (training day list only)
    double highPct = 0.0;     // high above prevClose, percent; 0 when prevClose is 0
    double lowPct = 0.0;
    double ma5 = 0.0;  // moving averages of close; 0 where not computed
    double ma10 = 0.0;
    double ma20 = 0.0;
    double ma60 = 0.0;
    double ma120 = 0.0;
};

}  // namespace ov
