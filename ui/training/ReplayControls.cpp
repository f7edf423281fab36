/*
 * Converts between the slider, the plot, the clock and HHMMSS times, and lays out the balance
 * bars. Slider and plot share one scale, seconds from the day's start over kReplaySliderRange, so
 * a time stands at the same fraction of both. The times go through the converters of ReplayDay,
 * and the bars take their heights from PlotLinesOf.
 */
#include "ui/training/ReplayControls.h"

#include <algorithm>
#include <cstdio>

#include "common/ui/MarketColors.h"

namespace ovui::training {

namespace {

int SecondsToHhmmss(int seconds)
{
    // 30600 seconds give 8 hours, 510 % 60 = 30 minutes and 0 seconds: 83000.
    return seconds / 3600 * 10000 + seconds / 60 % 60 * 100 + seconds % 60;
}

}  // namespace

int SliderSeekTime(int position)
{
    return SecondsToHhmmss(position + kReplayDayStartSeconds);
}

int SliderPosition(std::int64_t clockMs)
{
    const std::int64_t p = clockMs / 1000 - kReplayDayStartSeconds;
    return static_cast<int>(std::clamp<std::int64_t>(p, 0, kReplaySliderRange));
}

int PlotClickTime(int x, int plotLeft, int plotWidth)
{
    if (plotWidth <= 0)
        return SecondsToHhmmss(kReplayDayStartSeconds);
    // The product is taken in 64 bits before dividing. In a plot 800 wide, a click 200 from its
    // left is 7200 seconds, so 100000. x is not clamped: a point left of the plot gives a time
    // before 08:00:00.
    const std::int64_t s = static_cast<std::int64_t>(x - plotLeft) * kReplaySliderRange / plotWidth;
    return SecondsToHhmmss(static_cast<int>(s) + kReplayDayStartSeconds);
}

std::u16string ReplayClockText(std::int64_t clockMs)
{
    const int t = MsToHhmmss(clockMs);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t / 10000, t / 100 % 100, t % 100);
    // Exactly eight characters are taken, which holds while the hours have two digits.
    return std::u16string(buf, buf + 8);
}

PlotLines PlotLinesOf(const PlotRect& plot)
{
    PlotLines l;
    l.middle = plot.top + plot.Height() / 2;
    // A height of 80 from top 0 gives middle 40, unit 10 and limits at 10 and 70, leaving one unit
    // free at each edge.
    l.unit = plot.Height() / 8;
    l.topLine = l.middle - 3 * l.unit;
    l.bottomLine = l.middle + 3 * l.unit;
    return l;
}

std::vector<PlotBar> PlotBars(const std::vector<PLAYTICK>& ticks, const PlotRect& plot)
{
    std::vector<PlotBar> bars;
    if (plot.Width() <= 0)
        return bars;
    const PlotLines l = PlotLinesOf(plot);
    const double pixelsPerSecond = (plot.Width() - 2) / double(kReplaySliderRange);
    const QRgb red = ov::colors::ToQRgb(ov::colors::kRiseRgb), blue = ov::colors::ToQRgb(ov::colors::kFallRgb);
    int n = 0;
    for (const PLAYTICK& t : ticks) {
        if (t.time <= 82999 || t.time > 155900)
            continue;
        const std::int64_t seconds = HhmmssToMs(t.time) / 1000 - kReplayDayStartSeconds;
        const int x = plot.left + static_cast<int>(seconds * plot.Width() / kReplaySliderRange);
        ++n;
        // The right edge follows the number of ticks kept so far, not the time; the first operand
        // keeps each bar at least one pixel wide.
        const int right = std::max(x + 1, plot.left + 1 + static_cast<int>(n * pixelsPerSecond));
        const double ask = t.totalAsk, bid = t.totalBid;
        // A side without quantity divides as 1, so the bar simply runs to its limit line.
        const double askDiv = ask == 0 ? 1 : ask, bidDiv = bid == 0 ? 1 : bid;
        if (ask > bid) {
            // Asks 300 against bids 200 with unit 10 rise 15 pixels; from a ratio of 3 on the bar
            // stays at the limit.
            const int top = std::max(l.topLine, l.middle - static_cast<int>(l.unit * ask / bidDiv));
            bars.push_back({x, top, right, l.middle, red});
        } else if (bid > ask) {
            const int bottom = std::min(l.bottomLine, l.middle + static_cast<int>(l.unit * bid / askDiv));
            bars.push_back({x, l.middle, right, bottom, blue});
        } else {
            bars.push_back({x, l.middle, right, l.middle + 1, red});
        }
    }
    return bars;
}

}  // namespace ovui::training
