#include "ui/charts/COVChartVolume.h"

#include <algorithm>
#include <mutex>

#include "common/charts/CChartSeries.h"

namespace ovui::charts {

COVChartVolume::COVChartVolume(QWidget* parent) : COVBaseChart(parent)
{
    kind = 2;
}

int COVChartVolume::ValueToY(std::int64_t volume) const
{
    if (!series)
        return layout_.plot.top;
    std::scoped_lock hold(*series);
    return VolumeToY(layout_.plot, series->maxVolume, volume);
}

std::int64_t COVChartVolume::ValueAtPoint(int, int y) const
{
    if (!series)
        return 0;
    std::scoped_lock hold(*series);
    return VolumeAtY(layout_.plot, series->maxVolume, y);
}

void COVChartVolume::DrawSeries(ChartCanvas& canvas)
{
    COVBaseChart::DrawSeries(canvas);
    if (!series || VisibleBars() == 0)
        return;
    const ov::TICK* prev = series->GetTickBeforeView();
    const int end = std::min(series->viewEnd, series->GetTickCount());
    for (int i = end - 1, k = 0; i >= std::max(series->viewStart, 0); --i, ++k) {
        const ov::TICK* b = series->GetTickAt(i);
        const int l = static_cast<int>(layout_.BarX(k));
        const int r = std::max(static_cast<int>(l + layout_.barWidth), l + 1);
        canvas.FillRect({l, ValueToY(b->volume), r, layout_.frame.bottom},
                        prev->volume < b->volume ? colors::kUp : colors::kDown);
        prev = b;
    }
}

void COVChartVolume::DrawValueAxis(ChartCanvas& canvas)
{
    COVBaseChart::DrawValueAxis(canvas);
    if (!series || series->maxVolume == 0)
        return;
    const Box& a = layout_.valueAxis;
    for (const AxisTick& t : VolumeAxisTicks(layout_.plot, series->maxVolume, series->volumeStep)) {
        canvas.Line({a.left, t.y}, {a.left + t.length, t.y}, Qt::black);
        if (t.grid)
            canvas.Line({layout_.frame.left, t.y}, {layout_.frame.right, t.y}, colors::kGrid);
        if (!t.label.isEmpty())
            canvas.Text({a.left + 7, t.y - 6, a.right, t.y + 6}, t.label, kLeft | kVCenter, Qt::black, axisColor);
    }
}

}  // namespace ovui::charts
