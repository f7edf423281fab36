/*
 * Computes where things lie in a chart pane; nothing here paints. A layout function splits the
 * client area into boxes and derives the bar pitch, the mapping functions turn values into y and
 * back on the plot box, and the tick and grid functions use those mappings to return lists for the
 * drawing code. Everything works on its arguments without shared state, and TimeGrid alone reads a
 * series, under its lock. Values grow upward on the price, volume and percent scales but downward
 * on the reverse one.
 */
#include "ui/charts/ChartGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/charts/CChartSeries.h"
#include "common/numbers/NumberText.h"
#include "platform/text/QtText.h"

namespace ovui::charts {
namespace {

// Without visible bars the pitch stays 0, which BarIndexAtX takes as no bars. A plot 600 px wide
// with 100 bars gives a pitch of 6 and bodies of 5, leaving a 1 px gap. At a pitch of 2 or less
// the gap is given up, and a body is never narrower than 1.
void SetPitch(PaneLayout& l, int visibleBars)
{
    if (visibleBars <= 0)
        return;
    l.pitch = static_cast<double>(l.plot.Width()) / visibleBars;
    l.barWidth = std::max(1.0, l.pitch > 2 ? l.pitch - 1 : l.pitch);
}

// The frame, value axis and time axis that every pane shares.
PaneLayout Frame(int width, int height, int axisWidth, int timeAxisHeight, int headerHeight)
{
    PaneLayout l;
    l.client = {0, 0, width, height};
    // For a 400 x 200 client with a 50 px value axis, a 20 px time axis and no header, the frame
    // is 1, 1, 349, 179. The value axis then spans x 349..400 and the time axis y 179..200. Both
    // axes start at the frame's exclusive edges, so neither shares a pixel with it.
    l.frame = {1, 1 + headerHeight, width - 1 - axisWidth, height - 1 - timeAxisHeight};
    l.valueAxis = {l.frame.right, 0, width, l.frame.bottom};
    l.timeAxis = {0, l.frame.bottom, width, height};
    return l;
}

}  // namespace

PaneLayout BaseLayout(int width, int height, int axisWidth, int timeAxisHeight, int visibleBars)
{
    PaneLayout l = Frame(width, height, axisWidth, timeAxisHeight, 0);
    const int inset = height < 50 ? 5 : height < 100 ? 10 : 20;
    l.plot = {l.frame.left + 3, l.frame.top + inset, l.frame.right - 3, l.frame.bottom - 1};
    SetPitch(l, visibleBars);
    return l;
}

PaneLayout OChartLayout(int width, int height, int axisWidth, int timeAxisHeight, int headerHeight, int hitCellHeight,
                        int visibleBars)
{
    PaneLayout l = Frame(width, height, axisWidth, timeAxisHeight, headerHeight);
    l.plot = {l.frame.left + 3, l.frame.top + hitCellHeight + 6, l.frame.right - 3, l.frame.bottom - hitCellHeight - 6};
    SetPitch(l, visibleBars);
    return l;
}

PaneLayout PxrLayout(int width, int height, int axisWidth, int timeAxisHeight, int visibleBars)
{
    // Passing 0 bars leaves the pitch unset; it is computed below, once the plot has its final
    // edges.
    PaneLayout l = BaseLayout(width, height, axisWidth, timeAxisHeight, 0);
    l.plot = {l.frame.left + 3, l.frame.top + 1, l.frame.right - 3, l.frame.bottom - 5};
    SetPitch(l, visibleBars);
    return l;
}

int BarIndexAtX(const PaneLayout& layout, int x, int viewStart, int viewEnd)
{
    if (viewEnd <= viewStart || layout.pitch <= 0)
        return -1;
    // Indices fall as x grows. With a view of 0..50, a pitch of 6 and the plot at x = 4, x = 17
    // lies 2 whole pitches in and gives 49 - 2 = 47. Truncation goes toward zero, so less than one
    // pitch left of the plot still gives 49. Further left gives 50, which is outside the view, so
    // a caller has to test for viewEnd before using the result as a bar.
    const int index = viewEnd - 1 - static_cast<int>(std::trunc((x - layout.plot.left) / layout.pitch));
    return std::clamp(index, viewStart, viewEnd);
}

int PriceToY(const Box& plot, int maxPrice, int minPrice, std::int64_t price)
{
    if (maxPrice == minPrice)
        return plot.top;
    const double span = static_cast<double>(maxPrice) - minPrice;
    // On a scale of 500..1000 with the plot at 20 and 100 px high, 750 maps to 20 + 100 * 250 /
    // 500 = 70. A price outside the scale is not clamped and lands outside the plot.
    return plot.top + static_cast<int>(std::trunc(plot.Height() * (maxPrice - static_cast<double>(price)) / span));
}

int PriceAtY(const Box& plot, int maxPrice, int minPrice, int priceStep, int y)
{
    // A priceStep of 100 gives units of 5, so a computed 1003 is returned as 1000. Steps below 20
    // would give a unit of 0 and a division by zero, hence the 1.
    const int unit = priceStep / 20 > 0 ? priceStep / 20 : 1;
    int v = maxPrice;
    if (plot.Height() > 0)
        v = maxPrice - static_cast<int>(std::trunc(static_cast<double>(y - plot.top) *
                                                   (static_cast<double>(maxPrice) - minPrice) / plot.Height()));
    return unit * (v / unit);
}

int VolumeToY(const Box& plot, std::int64_t maxVolume, std::int64_t volume)
{
    if (maxVolume <= 0)
        return plot.top;
    // The product is formed in double, so large volumes cannot overflow an integer here.
    return plot.top + static_cast<int>(plot.Height() * static_cast<double>(maxVolume - volume) / maxVolume);
}

std::int64_t VolumeAtY(const Box& plot, std::int64_t maxVolume, int y)
{
    if (plot.Height() <= 0)
        return maxVolume;
    return maxVolume - static_cast<std::int64_t>(static_cast<double>(maxVolume) * (y - plot.top) / plot.Height());
}

int PxrToY(const Box& plot, int value)
{
    // A plot 200 px high puts 185 at 200 * 185 / 370 = 100 px below its top. The product is
    // widened to 64 bits before the division.
    return plot.top + static_cast<int>(static_cast<std::int64_t>(plot.Height()) * value / kPxrMax);
}

int PxrAtY(const Box& plot, const Box& frame, int y)
{
    // The test uses the frame, not the plot. Rows between the two still convert, so the result can
    // lie slightly outside 0..370.
    if (y < frame.top || y >= frame.bottom || plot.Height() <= 0)
        return 0;
    return static_cast<int>(static_cast<std::int64_t>(y - plot.top) * kPxrMax / plot.Height());
}

double PercentAtY(const Box& plot, int pctRange, int y)
{
    if (plot.Height() <= 0 || pctRange <= 0)
        return 0.0;
    // The divisor is the height of one percent. For a range of 10 and a height of 200 it is 10 px,
    // so 50 px below the top reads 10 - 5 = 5.
    return pctRange - (y - plot.top) / (plot.Height() / (2.0 * pctRange));
}

int PercentOffset(const Box& plot, int pctRange, double percent)
{
    if (pctRange <= 0)
        return 1;
    const int half = plot.Height() / 2;
    const double p = std::clamp(percent, -static_cast<double>(pctRange), static_cast<double>(pctRange));
    // Positive means above the zero line: with half = 100 and a range of 10, 5 percent gives 50
    // and -5 gives -50. Small negative values that truncate to 0 become 1 too.
    const int s = static_cast<int>(half * p / pctRange);
    return s == 0 ? 1 : s;
}

Box AxisLabelBox(const Box& axis, int y)
{
    constexpr int kHeight = 12;
    // On an axis of 0..179 a label for y = 178 is moved up to 167..179. The top limit is applied
    // last, so on an axis shorter than a label the box runs over the bottom.
    const int top = std::max(axis.top, std::min(y - kHeight / 2, axis.bottom - kHeight));
    return {axis.left + 7, top, axis.right, top + kHeight};
}

QString Fixed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // The sign is removed only if the remaining digits equal a formatted zero: with two decimals
    // -0.001 becomes "0.00", while -0.01 keeps its sign.
    if (text.startsWith(u'-') && QStringView(text).mid(1) == QString::number(0.0, 'f', decimals))
        text.remove(0, 1);
    return text;
}

QString FormatVolumeLabel(std::int64_t value, std::int64_t volumeStep)
{
    // The unit follows the step, not the value, so the labels of one axis share it. The division
    // drops the rest: 1234567 with a step of 500000 reads "1,234K".
    if (volumeStep < 99999)
        return Commas(value);
    if (volumeStep < 99999999)
        return Commas(value / 1000) + u'K';
    return Commas(value / 1000000) + u'M';
}

namespace {
// A label is 12 px high, centred on its tick: in a short pane the labels of neighbouring ticks
// would be drawn over each other. Each label that would touch one kept before it is dropped (its
// tick and grid line stay).
constexpr int kLabelHeight = 12;
// Earlier ticks win, so the order in which a caller adds them decides which labels survive.
// Comparing with every kept label means the ticks need not be sorted by y. Labels exactly 12 px
// apart both stay.
std::vector<AxisTick> Spaced(std::vector<AxisTick> ticks)
{
    std::vector<int> kept;
    for (AxisTick& t : ticks) {
        if (t.label.isEmpty())
            continue;
        if (std::any_of(kept.begin(), kept.end(), [&](int y) { return std::abs(y - t.y) < kLabelHeight; }))
            t.label.clear();
        else
            kept.push_back(t.y);
    }
    return ticks;
}
}  // namespace

std::vector<AxisTick> PriceAxisTicks(const Box& plot, int maxPrice, int minPrice, int priceStep)
{
    std::vector<AxisTick> ticks;
    if (priceStep <= 0)
        return ticks;
    // Five ticks make one priceStep, and every fifth is long. From 1000 to 1200 with a step of 100
    // the ticks are 1000, 1020 and so on to 1180, with labels at 1000 and 1100; the maximum itself
    // gets none.
    const double step = priceStep / 5.0;
    double v = minPrice;
    // The limit on i ends the loop after 101 ticks at most, even when a priceStep below 5 is
    // truncated away and v stands still.
    for (int i = 0; v < maxPrice && i <= 100; ++i) {
        AxisTick t;
        t.y = PriceToY(plot, maxPrice, minPrice, static_cast<std::int64_t>(v));
        if (i % 5 == 0) {
            t.length = 6;
            // This amounts to t.y <= plot.bottom, so the tick of minPrice, which lies exactly on
            // the plot's bottom, keeps its label and grid line.
            if (t.y + 6 < plot.bottom + 7) {
                t.grid = true;
                t.label = Commas(static_cast<std::int64_t>(v));
            }
        }
        ticks.push_back(t);
        v = std::trunc(v + step);
    }
    return Spaced(std::move(ticks));
}

std::vector<AxisTick> VolumeAxisTicks(const Box& plot, std::int64_t maxVolume, std::int64_t volumeStep)
{
    std::vector<AxisTick> ticks;
    if (maxVolume <= 0 || volumeStep <= 0)
        return ticks;
    const double step = volumeStep / 5.0;
    double v = 0;
    for (int i = 0; v < maxVolume && i <= 100; ++i) {
        const int y = VolumeToY(plot, maxVolume, static_cast<std::int64_t>(v));
        // Odd i produce nothing, so short ticks lie two fifths of a step apart and long ones two
        // full steps. A volumeStep of 1000 gives short ticks every 400 and labels at 2000, 4000
        // and so on. Volume 0 gets a short tick without a label.
        if (i > 0 && i % 10 == 0) {
            AxisTick t{y, 6, true, {}};
            // Close to the plot's bottom only the label is left out; the long tick and its grid
            // line remain.
            if (y + 6 < plot.bottom)
                t.label = FormatVolumeLabel(static_cast<std::int64_t>(v), volumeStep);
            ticks.push_back(t);
        } else if (i % 2 == 0) {
            ticks.push_back({y, 2, false, {}});
        }
        v = std::trunc(v + step);
    }
    return Spaced(std::move(ticks));
}

std::vector<AxisTick> PercentAxisTicks(const Box& plot, int pctRange)
{
    std::vector<AxisTick> ticks;
    if (pctRange <= 0)
        return ticks;
    // Kept as a double so that rounding does not add up over the 2 * pctRange + 1 short ticks, one
    // for each percent.
    const double unit = plot.Height() / (2.0 * pctRange);
    for (int i = 0; i <= 2 * pctRange; ++i)
        ticks.push_back({plot.top + static_cast<int>(i * unit), 2, false, {}});
    const bool odd = pctRange % 2 != 0;
    // An odd range needs a decimal for its half: 15 gives 7.5, while 30 gives 15.
    const QString half = odd ? QString::asprintf("%.1f", pctRange / 2.0) : QString::number(pctRange / 2);
    const QString pct = QStringLiteral("％");
    const QString marks[5] = {QString::number(pctRange) + pct, half + pct, QStringLiteral("0％"),
                              QStringLiteral("-") + half + pct, QStringLiteral("-") + QString::number(pctRange) + pct};
    // The long ticks stand at the quarters of the plot, from +range down to -range. In a plot 40
    // px high they are 10 px apart, so Spaced keeps the labels of +range, 0 and -range and drops
    // both halves.
    for (int k = 0; k < 5; ++k)
        ticks.push_back({plot.top + plot.Height() * k / 4, 6, false, marks[k]});
    return Spaced(std::move(ticks));
}

std::vector<AxisTick> PxrAxisTicks(const Box& plot)
{
    std::vector<AxisTick> ticks;
    // Short ticks come every 20 and labelled ones at 100, 200 and 300. The end value 370 gets no
    // tick.
    for (int v = 0; v < kPxrMax; v += 10) {
        const int i = v / 10;
        const int y = PxrToY(plot, v);
        if (i > 0 && i % 10 == 0)
            ticks.push_back({y, 6, true, Commas(v)});
        else if (i % 2 == 0)
            ticks.push_back({y, 2, false, {}});
    }
    return Spaced(std::move(ticks));
}

std::vector<GridMark> TimeGrid(const PaneLayout& layout, const ov::CChartSeries& series, std::string_view period,
                               int timeAxisHeight, const std::function<int(const QString&)>& textWidth)
{
    std::vector<GridMark> marks;
    std::scoped_lock hold(series);
    const int count = series.GetTickCount();
    const int end = std::min(series.viewEnd, count);
    const int start = std::max(series.viewStart, 0);
    if (end <= start)
        return marks;
    // Starting from the bar before the view means the oldest visible bar is a separator only if a
    // period really changes there.
    const ov::TICK* prev = series.GetTickBeforeView();
    const bool labelled = timeAxisHeight > 10;
    const bool minutes = !period.empty() && period[0] == 'm';
    // Right edge of the last label drawn; starting at the plot's left edge keeps out a label that
    // would begin at or before it.
    int limit = layout.plot.left;
    for (int i = end - 1, k = 0; i >= start; --i, ++k) {
        const ov::TICK* bar = series.GetTickAt(i);
        const int x = static_cast<int>(layout.BarX(k) + layout.pitch / 2);
        GridMark m;
        m.x = x;
        m.color = colors::kGrid;
        bool separator = false;
        bool always = false;
        if (period == "D") {
            // Dates are read as yyyymmdd numbers. 20240102 after 20231228 changes both month and
            // year and is labelled "2024"; 20240201 after 20240131 is labelled "02".
            separator = bar->date / 100 != prev->date / 100;
            if (separator && labelled)
                m.label = bar->date / 10000 != prev->date / 10000 ? QString::number(bar->date / 10000)
                                                                  : QString::asprintf("%02d", bar->date / 100 % 100);
        } else if (period == "M" || period == "J") {
            separator = bar->date / 10000 != prev->date / 10000;
        } else if (minutes) {
            // The time is read as hhmmss, so 93000 / 10000 is hour 9.
            separator = bar->time / 10000 != prev->time / 10000;
            if (separator && labelled) {
                if (bar->date == prev->date) {
                    m.label = QString::number(bar->time / 10000);
                } else {
                    m.label = QString::asprintf("%02d/%02d", bar->date / 100 % 100, bar->date % 100);
                    // A date label ignores the limit and may cover an earlier hour label; the
                    // labels after it must then clear its right edge.
                    always = true;
                }
            }
        } else {
            separator = bar->date / 100 != prev->date / 100;
            m.color = QColor(128, 128, 128);
        }
        // This must come before the skip below, so that each bar is compared with its direct
        // neighbour and not with the last separator.
        prev = bar;
        if (!separator)
            continue;
        if (!m.label.isEmpty()) {
            const int w = textWidth(m.label);
            // Adding w after subtracting w / 2 keeps odd widths whole: w = 7 at x = 100 gives
            // 97..104.
            m.labelBox = {x - w / 2, layout.timeAxis.top + 2, x - w / 2 + w, layout.timeAxis.bottom};
            if (always || m.labelBox.left > limit) {
                m.labelDrawn = true;
                limit = m.labelBox.right;
            }
        }
        // A separator whose label did not fit is still returned, with labelDrawn false, so its
        // grid line is drawn.
        marks.push_back(m);
    }
    return marks;
}

}  // namespace ovui::charts
