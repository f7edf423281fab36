#pragma once
// The drawing steps the candle and volume panes share with the training's chart zones: the time
// grid, candles, moving averages, price and volume axes and volume bars of a series inside a
// computed layout. The caller holds the series' lock; `valueToY` is the pane's value mapping.
#include <cstdint>
#include <functional>
#include <string_view>

#include "ui/charts/ChartCanvas.h"
#include "ui/charts/ChartGeometry.h"

namespace ov {
class CChartSeries;
}  // namespace ov

namespace ovui::charts {

using ValueToYFn = std::function<int(std::int64_t)>;

// The visible bar count: the view clamped to the bars (0 without a series).
int VisibleBarCount(const ov::CChartSeries* series);
// The widest pitch a bar gets while the view holds every bar of a short series.
inline constexpr double kMaxFewBarsPitch = 15.0;
// A series with fewer bars than the plot has room for, all of them in view (a new listing, the
// first bars of a minute chart): the bars keep a normal width and stand at the right of the plot,
// the newest at its right edge, instead of stretching across it. A view zoomed into a longer
// series keeps its pitch. (Series lock held.)
void KeepNormalPitch(PaneLayout& layout, const ov::CChartSeries* series);
// The time axis strip, the white frame and the period separators with their labels.
void DrawTimeGridOf(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries* series,
                    std::string_view period, int timeAxisHeight, const QColor& axisColor);
// The frame, the legend of the shown averages and the candles (a doji takes the colour before it).
void DrawCandles(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries& series,
                 const ValueToYFn& valueToY);
// The line of average k (0..4: 5, 10, 20, 60, 120 days) over the visible bars.
void DrawMovingAverage(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries& series, int k,
                       const ValueToYFn& valueToY);
// Every average the series shows, in period order.
void DrawShownMovingAverages(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries& series,
                             const ValueToYFn& valueToY);
// The price axis ticks and labels, with grid lines at the labels when `showGrid`.
void DrawPriceAxis(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries& series, bool showGrid);
// The frame and the volume bars, red above the volume of the bar before, blue otherwise.
void DrawVolumeBars(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries& series,
                    const ValueToYFn& valueToY);
// The volume axis ticks, grid lines and labels.
void DrawVolumeAxis(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries& series,
                    const QColor& axisColor);

}  // namespace ovui::charts
