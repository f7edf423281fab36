/*
 * Paints the layers of a candle or volume pane on a ChartCanvas, with the positions taken from a
 * PaneLayout and the values from a series. KeepNormalPitch alters the layout, so it belongs before
 * the drawing steps that read it. DrawTimeGridOf fills the whole frame white and therefore has to
 * precede candles, bars, averages and axis grid lines. The bar loops run from the highest visible
 * index down, which is oldest to newest and left to right. No state is kept between calls, so the
 * series' view and scale must stay unchanged for a whole paint.
 */
#include "ui/charts/ChartDrawing.h"

#include <algorithm>
#include <iterator>

#include "common/charts/CChartSeries.h"
#include "common/ui/MarketColors.h"

namespace ovui::charts {
namespace {

// Index k means the same average here, in Average, in Shown and in colors::kMa; a reordering must
// touch all four. For example, k = 2 is 20, ma20, showMa20 and the third colour.
constexpr int kPeriods[5] = {5, 10, 20, 60, 120};

double Average(const ov::TICK& b, int k)
{
    const double v[5] = {b.ma5, b.ma10, b.ma20, b.ma60, b.ma120};
    return v[k];
}

bool Shown(const ov::CChartSeries& s, int k)
{
    const bool v[5] = {s.showMa5, s.showMa10, s.showMa20, s.showMa60, s.showMa120};
    return v[k];
}

}  // namespace

// With 200 bars and a view of 150..230 the end is cut to 200 and the result is 50; a view that
// starts past the last bar gives 0 rather than a negative count.
int VisibleBarCount(const ov::CChartSeries* series)
{
    if (!series)
        return 0;
    const int end = std::min(series->viewEnd, series->GetTickCount());
    return std::max(0, end - std::max(series->viewStart, 0));
}

void KeepNormalPitch(PaneLayout& layout, const ov::CChartSeries* series)
{
    // A null series counts as 0 visible bars, so this return also protects the dereferences below.
    const int visible = VisibleBarCount(series);
    if (visible <= 0 || layout.pitch <= kMaxFewBarsPitch)
        return;
    // A view that leaves out a bar at either end is a zoomed one and keeps its pitch.
    if (series->viewStart > 0 || series->viewEnd < series->GetTickCount())
        return;
    layout.pitch = kMaxFewBarsPitch;
    layout.barWidth = kMaxFewBarsPitch - 1;
    // Moving the plot's left edge, not just the bars, keeps BarX, BarIndexAtX and the time grid in
    // agreement. Ten bars in a plot ending at x = 300 get a new left edge of 300 - 150 = 150.
    layout.plot.left = layout.plot.right - static_cast<int>(visible * kMaxFewBarsPitch);
}

void DrawTimeGridOf(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries* series,
                    std::string_view period, int timeAxisHeight, const QColor& axisColor)
{
    if (layout.timeAxis.Height() > 1)
        canvas.FillRect(layout.timeAxis, axisColor);
    canvas.FillRect(layout.frame, Qt::white);
    if (!series || VisibleBarCount(series) == 0)
        return;
    const auto marks =
        TimeGrid(layout, *series, period, timeAxisHeight, [&](const QString& t) { return canvas.TextSize(t).width(); });
    for (const GridMark& m : marks) {
        canvas.Line({m.x, layout.frame.top}, {m.x, layout.frame.bottom}, m.color);
        if (m.labelDrawn)
            canvas.Text(m.labelBox, m.label, kLeft | kVCenter, Qt::black, axisColor);
    }
}

void DrawCandles(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries& series,
                 const ValueToYFn& valueToY)
{
    canvas.FrameRect(layout.frame, Qt::black);
    const Box& f = layout.frame;
    // The legend of the averages shown, each in its colour.
    int left = f.left + 10;
    for (int k = 0; k < 5; ++k) {
        if (!Shown(series, k))
            continue;
        canvas.Text({left, f.top + 5, left + 30, f.top + 20}, QString::number(kPeriods[k]), kLeft | kTop,
                    colors::kMa[k]);
        // A hidden average takes no room, since the loop skips this advance. With all five shown
        // the offsets from the frame are 10, 21, 40, 59 and 78. The 30 px boxes overlap, which
        // works because the text is drawn with a transparent background.
        left += k == 0 ? 11 : 19;
    }
    const int end = std::min(series.viewEnd, series.GetTickCount());
    // A doji that is the oldest visible bar has no bar drawn before it and takes the rise colour.
    QColor previous = ov::colors::kRise;
    for (int i = end - 1, k = 0; i >= std::max(series.viewStart, 0); --i, ++k) {
        const ov::TICK& b = *series.GetTickAt(i);
        const double x = layout.BarX(k);
        const int l = static_cast<int>(x);
        // A narrow bar still covers at least one pixel column.
        const int r = std::max(static_cast<int>(l + layout.barWidth), l + 1);
        const int yo = valueToY(b.open), yh = valueToY(b.high), yl = valueToY(b.low), yc = valueToY(b.close);
        // These defaults serve open == close: the previous colour and a body one pixel high. Since
        // y grows downward, a falling bar has its open on top and a rising bar its close.
        QColor color = previous;
        int top = yo, bottom = yo + 1;
        if (b.close < b.open) {
            color = ov::colors::kFall;
            top = yo;
            bottom = yc;
        } else if (b.open < b.close) {
            color = ov::colors::kRise;
            top = yc;
            bottom = yo;
        }
        // Different prices can map to the same y on a coarse scale; the body then still gets one
        // row, for example 50..51.
        if (bottom <= top)
            bottom = top + 1;
        canvas.FillRect({l, top, r, bottom}, color);
        const int cx = static_cast<int>(x + layout.barWidth / 2);
        canvas.Line({cx, yh}, {cx, yl}, color);
        previous = color;
    }
}

void DrawMovingAverage(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries& series, int k,
                       const ValueToYFn& valueToY)
{
    if (k < 0 || k >= 5)
        return;
    // Bars whose average is not above 0 add no point, so the polyline joins the points on either
    // side of them directly.
    std::vector<QPoint> points;
    const int end = std::min(series.viewEnd, series.GetTickCount());
    for (int i = end - 1, n = 0; i >= std::max(series.viewStart, 0); --i, ++n) {
        const double v = Average(*series.GetTickAt(i), k);
        if (v > 0)
            points.emplace_back(static_cast<int>(layout.BarX(n) + layout.pitch / 2),
                                valueToY(static_cast<std::int64_t>(v)));
    }
    canvas.Polyline(points, colors::kMa[k]);
}

void DrawShownMovingAverages(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries& series,
                             const ValueToYFn& valueToY)
{
    for (int k = 0; k < 5; ++k)
        if (Shown(series, k))
            DrawMovingAverage(canvas, layout, series, k, valueToY);
}

void DrawPriceAxis(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries& series, bool showGrid)
{
    if (series.GetTickCount() == 0)
        return;
    const Box& a = layout.valueAxis;
    // Ticks are placed by PriceToY on the series' own scale, not by a ValueToYFn. They match the
    // candles only if the mapping given to DrawCandles uses the same plot, maxPrice and minPrice.
    for (const AxisTick& t : PriceAxisTicks(layout.plot, series.maxPrice, series.minPrice, series.priceStep)) {
        canvas.Line({a.left, t.y}, {a.left + t.length, t.y}, Qt::black);
        if (showGrid && t.grid)
            canvas.Line({layout.frame.left, t.y}, {layout.frame.right, t.y}, colors::kGrid);
        if (t.label.isEmpty())
            continue;
        canvas.Text(AxisLabelBox(a, t.y), t.label, kLeft | kVCenter, Qt::black);
    }
}

void DrawVolumeBars(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries& series,
                    const ValueToYFn& valueToY)
{
    canvas.FrameRect(layout.frame, Qt::black);
    if (VisibleBarCount(&series) == 0)
        return;
    // The oldest visible bar is compared with the bar outside the view, so its colour does not
    // change as the view scrolls.
    const ov::TICK* prev = series.GetTickBeforeView();
    const int end = std::min(series.viewEnd, series.GetTickCount());
    for (int i = end - 1, k = 0; i >= std::max(series.viewStart, 0); --i, ++k) {
        const ov::TICK* b = series.GetTickAt(i);
        const int l = static_cast<int>(layout.BarX(k));
        const int r = std::max(static_cast<int>(l + layout.barWidth), l + 1);
        // Equal volumes take the fall colour. Bars reach down to the frame's bottom, not the
        // plot's, so in a BaseLayout with VolumeToY a volume of 0 still shows one row.
        canvas.FillRect({l, valueToY(b->volume), r, layout.frame.bottom},
                        prev->volume < b->volume ? ov::colors::kRise : ov::colors::kFall);
        prev = b;
    }
}

void DrawVolumeAxis(ChartCanvas& canvas, const PaneLayout& layout, const ov::CChartSeries& series,
                    const QColor& axisColor)
{
    if (series.maxVolume == 0)
        return;
    const Box& a = layout.valueAxis;
    for (const AxisTick& t : VolumeAxisTicks(layout.plot, series.maxVolume, series.volumeStep)) {
        canvas.Line({a.left, t.y}, {a.left + t.length, t.y}, Qt::black);
        if (t.grid)
            canvas.Line({layout.frame.left, t.y}, {layout.frame.right, t.y}, colors::kGrid);
        if (!t.label.isEmpty())
            canvas.Text(AxisLabelBox(a, t.y), t.label, kLeft | kVCenter, Qt::black, axisColor);
    }
}

}  // namespace ovui::charts
