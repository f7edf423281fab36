#pragma once
// The arithmetic of the chart panes, free of windows: where the frame, plot and axes lie in a
// client area, which bar lies under an x, how prices, volumes, percentages and reverse-chart values
// map to y and back, the ticks and labels of each value axis, the time grid's separators and labels,
// and the volume label format. The candle, volume, O and reverse panes, the training's chart zones
// and the pop-out charts all map through here. Pixel mapping is done in double with 64-bit inputs,
// and a plot of no height maps everything to its top instead of dividing by zero.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include "common/ui/CommaText.h"

namespace ov {
class CChartSeries;
}

namespace ovui::charts {

// A rectangle as the chart arithmetic uses it: right and bottom are exclusive.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const Box&) const = default;
};

struct PaneLayout {
    Box client, frame, plot, valueAxis, timeAxis;
    double pitch = 0.0;     // distance between bars
    double barWidth = 1.0;  // width of a bar body
    // Left edge of bar k of the view, k = 0 the oldest bar shown.
    double BarX(int k) const { return plot.left + k * pitch; }
};

// The base pane: a 1-px border, the value axis at the right, the time axis below, the plot inset by
// 5, 10 or 20 px at the top by the client's height (under 50, under 100, else) and 3 px at the sides.
PaneLayout BaseLayout(int width, int height, int axisWidth, int timeAxisHeight, int visibleBars);
// The O chart: a header strip on top; the plot leaves room for a row of hit cells above and below.
PaneLayout OChartLayout(int width, int height, int axisWidth, int timeAxisHeight, int headerHeight, int hitCellHeight,
                        int visibleBars);
// The reverse chart: the base frame with the plot inset 3, 1, 3, 5.
PaneLayout PxrLayout(int width, int height, int axisWidth, int timeAxisHeight, int visibleBars);

// The index of the bar under x in the view [viewStart, viewEnd), kept inside [viewStart, viewEnd]
// (left of the plot gives viewEnd); -1 when the view is empty or the pitch is 0.
int BarIndexAtX(const PaneLayout& layout, int x, int viewStart, int viewEnd);

// Price <-> y on the candle pane's scale minPrice..maxPrice (a flat scale maps to the plot top).
int PriceToY(const Box& plot, int maxPrice, int minPrice, std::int64_t price);
// The price at y, in units of priceStep / 20 (1 when that is 0).
int PriceAtY(const Box& plot, int maxPrice, int minPrice, int priceStep, int y);
// Volume <-> y on the volume pane's scale 0..maxVolume.
int VolumeToY(const Box& plot, std::int64_t maxVolume, std::int64_t volume);
std::int64_t VolumeAtY(const Box& plot, std::int64_t maxVolume, int y);
// The reverse chart's fixed axis 0..370, hanging from the plot top.
inline constexpr int kPxrMax = 370;
int PxrToY(const Box& plot, int value);
// The value under y, 0 when y lies outside the frame.
int PxrAtY(const Box& plot, const Box& frame, int y);
// The O chart's percent axis +range at the plot top .. -range at the bottom.
double PercentAtY(const Box& plot, int pctRange, int y);
// How far above the zero line a percentage lies (clamped to the range; 0 becomes 1 so a line shows).
int PercentOffset(const Box& plot, int pctRange, double percent);

// One tick of a value axis: its y, its length (2 or 6 px), whether a grid line crosses the frame
// there and its label (empty: none).
struct AxisTick {
    int y = 0;
    int length = 2;
    bool grid = false;
    QString label;
};
std::vector<AxisTick> PriceAxisTicks(const Box& plot, int maxPrice, int minPrice, int priceStep);
std::vector<AxisTick> VolumeAxisTicks(const Box& plot, std::int64_t maxVolume, std::int64_t volumeStep);
std::vector<AxisTick> PercentAxisTicks(const Box& plot, int pctRange);
std::vector<AxisTick> PxrAxisTicks(const Box& plot);

// The box of a value-axis label centred on `y` (12 px high, from 7 px right of the axis's left),
// moved inside the axis's height: a label at the plot's top or bottom edge is never cut.
Box AxisLabelBox(const Box& axis, int y);

// Volume axis labels by the scale's step: separators below a step of 99999, thousands ("K") below
// 99999999, else millions ("M").
QString FormatVolumeLabel(std::int64_t value, std::int64_t volumeStep);
// 1234567 -> "1,234,567" (the common text, named here for the charts' own labels).
using ov::Commas;
// A value with `decimals` decimals; one that rounds to zero has no sign ("0.00", never "-0.00").
QString Fixed(double value, int decimals);

// One period separator of the time grid, with its label when it has one.
struct GridMark {
    int x = 0;
    QColor color;
    QString label;
    Box labelBox;
    bool labelDrawn = false;
};
// The separators and labels of the visible bars of `series` (its lock held by the caller), by
// period: month changes for "D" (labelled with the year or the month), year changes for "M" and
// "J", hour changes for minute periods (labelled with the hour, or MM/DD on a new day, always
// drawn); a label that would overlap the last one drawn is left out. `textWidth` measures a label.
std::vector<GridMark> TimeGrid(const PaneLayout& layout, const ov::CChartSeries& series, std::string_view period,
                               int timeAxisHeight, const std::function<int(const QString&)>& textWidth);

// Colours the panes share (the market's rise and fall: common/ui/MarketColors.h).
namespace colors {
inline const QColor kGrid{216, 216, 216};
inline const QColor kBackground{238, 227, 197};  // the chart windows' ground
inline const QColor kAxis{255, 248, 222};
inline const QColor kLine{0, 0, 184};
inline const QColor kLadderTarget{160, 1, 10};
inline const QColor kMa[5] = {{206, 32, 183}, {7, 39, 174}, {245, 176, 0}, {1, 159, 66}, {119, 119, 119}};
}  // namespace colors

}  // namespace ovui::charts
