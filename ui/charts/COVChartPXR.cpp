/*
 * Draws the value in each bar's time field as a bar hanging from the top of the plot, on a scale
 * that does not depend on the series. ValueToY and ValueAtClient therefore need no lock, unlike
 * CalcLayout, which counts the visible bars.
 */
#include "ui/charts/COVChartPXR.h"

#include <algorithm>
#include <mutex>

#include "common/charts/CChartSeries.h"
#include "common/ui/MarketColors.h"
#include "ui/charts/ChartDrawing.h"

namespace ovui::charts {

COVChartPXR::COVChartPXR(QWidget* parent) : COVBaseChart(parent) {}

int COVChartPXR::ValueToY(std::int64_t value) const
{
    // Clamped before the cast, since a larger 64-bit value would not survive the narrowing to int.
    return PxrToY(layout_.plot, static_cast<int>(std::clamp<std::int64_t>(value, -100000, 100000)));
}

void COVChartPXR::CalcLayout()
{
    std::unique_lock<ov::CChartSeries> hold;
    if (series)
        hold = std::unique_lock<ov::CChartSeries>(*series);
    layout_ = PxrLayout(width(), height(), axisWidth, timeAxisHeight, VisibleBars());
    KeepNormalPitch(layout_, series);
}

int COVChartPXR::ValueAtClient(int y) const
{
    return PxrAtY(layout_.plot, layout_.frame, y);
}

void COVChartPXR::DrawSeries(ChartCanvas& canvas)
{
    COVBaseChart::DrawSeries(canvas);
    if (!series || VisibleBars() == 0)
        return;
    // The loop runs from the oldest visible bar to the newest, so the first one is compared with
    // the bar just left of the view. An equal value takes the down colour.
    const ov::TICK* prev = series->GetTickBeforeView();
    const int end = std::min(series->viewEnd, series->GetTickCount());
    for (int i = end - 1, k = 0; i >= std::max(series->viewStart, 0); --i, ++k) {
        const ov::TICK* b = series->GetTickAt(i);
        const int l = static_cast<int>(layout_.BarX(k));
        // At least one pixel wide, even when many bars squeeze the width below 1.
        const int r = std::max(static_cast<int>(l + layout_.barWidth), l + 1);
        canvas.FillRect({l, layout_.plot.top, r, ValueToY(b->time)},
                        prev->time < b->time ? ov::colors::kRise : ov::colors::kFall);
        prev = b;
    }
}

void COVChartPXR::DrawValueAxis(ChartCanvas& canvas)
{
    COVBaseChart::DrawValueAxis(canvas);
    const Box& a = layout_.valueAxis;
    for (const AxisTick& t : PxrAxisTicks(layout_.plot)) {
        canvas.Line({a.left, t.y}, {a.left + t.length, t.y}, Qt::black);
        if (t.grid)
            canvas.Line({layout_.frame.left, t.y}, {layout_.frame.right, t.y}, colors::kGrid);
        if (!t.label.isEmpty())
            canvas.Text({a.left + 7, t.y - 6, a.right, t.y + 6}, t.label, kLeft | kVCenter, Qt::black, axisColor);
    }
}

}  // namespace ovui::charts
