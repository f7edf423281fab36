#pragma once
// The replay control bar's rules without its window: the position slider (seconds from 08:00:00
// over eight hours), a click in the day plot as a time, the clock text and the plot's bars of the
// book's balance. No state; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include <QtGui/qrgb.h>

#include "ui/training/ReplayDay.h"

namespace ovui::training {

inline constexpr int kReplayDayStartSeconds = 8 * 3600;
inline constexpr int kReplaySliderRange = 28800;

// The seek time (HHMMSS) of a slider position.
int SliderSeekTime(int position);
// The slider position of a clock; a clock before 08:00:00 stands at 0, after 16:00:00 at the end.
int SliderPosition(std::int64_t clockMs);
// The seek time (HHMMSS) of a click at x in a plot starting at `plotLeft`, `plotWidth` wide.
int PlotClickTime(int x, int plotLeft, int plotWidth);
// "HH:MM:SS" of a clock.
std::u16string ReplayClockText(std::int64_t clockMs);

struct PlotRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};
struct PlotLines {
    int middle, unit, topLine, bottomLine;
};
PlotLines PlotLinesOf(const PlotRect& plot);

struct PlotBar {
    int left, top, right, bottom;  // right and bottom exclusive
    QRgb colour;
    bool operator==(const PlotBar&) const = default;
};
// One bar for each tick from 08:30:00 to 15:59:00: red rising by the ask/bid ratio when asks
// outweigh bids, blue falling by bid/ask otherwise, a red line at the middle when equal.
std::vector<PlotBar> PlotBars(const std::vector<PLAYTICK>& ticks, const PlotRect& plot);

}  // namespace ovui::training
