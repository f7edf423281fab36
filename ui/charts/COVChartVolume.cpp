/*
 * Scales volumes against the series' maxVolume and adds the volume bars and their axis to the base
 * pane's steps. ValueAtPoint is the way back from a pixel to a volume.
 */
#include "ui/charts/COVChartVolume.h"

#include <algorithm>
#include <mutex>

#include "common/charts/CChartSeries.h"
#include "ui/charts/ChartDrawing.h"

namespace ovui::charts {

COVChartVolume::COVChartVolume(QWidget* parent) : COVBaseChart(parent)
{
    kind = 2;
}

int COVChartVolume::ValueToY(std::int64_t volume) const
{
    if (!series)
        return layout_.plot.top;
    // Drawing calls this through a callback for its bars, so a caller already holding the lock
    // takes it again here.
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
    if (!series) {
        COVBaseChart::DrawSeries(canvas);
        return;
    }
    DrawVolumeBars(canvas, layout_, *series, [this](std::int64_t v) { return ValueToY(v); });
}

void COVChartVolume::DrawValueAxis(ChartCanvas& canvas)
{
    COVBaseChart::DrawValueAxis(canvas);
    if (series)
        DrawVolumeAxis(canvas, layout_, *series, axisColor);
}

}  // namespace ovui::charts
