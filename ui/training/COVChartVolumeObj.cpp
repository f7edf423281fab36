/*
 * Draws volume bars and their axis on a scale set by the series' maxVolume, with ValueToY and
 * ValueAtPoint as the two directions of that scale. The base class runs the drawing pass and calls
 * the overrides; with no series its plain drawing remains and the value lookups give 0.
 */
#include "ui/training/COVChartVolumeObj.h"

#include <mutex>

#include "common/charts/CChartSeries.h"
#include "ui/charts/ChartDrawing.h"

namespace ovui::training {

int COVChartVolumeObj::ValueToY(std::int64_t volume) const
{
    if (!series_)
        return layout_.plot.top;
    std::scoped_lock hold(*series_);
    return ovui::charts::VolumeToY(layout_.plot, series_->maxVolume, volume);
}

void COVChartVolumeObj::DrawSeries(ChartCanvas& canvas)
{
    if (!series_) {
        COVBaseChartObj::DrawSeries(canvas);
        return;
    }
    ovui::charts::DrawVolumeBars(canvas, layout_, *series_, [this](std::int64_t v) { return ValueToY(v); });
}

void COVChartVolumeObj::DrawValueAxis(ChartCanvas& canvas)
{
    COVBaseChartObj::DrawValueAxis(canvas);
    if (series_)
        ovui::charts::DrawVolumeAxis(canvas, layout_, *series_, axisColor);
}

std::int64_t COVChartVolumeObj::ValueAtCursor() const
{
    const QPoint at = CursorPoint();
    return ValueAtPoint(at.x(), at.y());
}

std::int64_t COVChartVolumeObj::ValueAtPoint(int x, int y) const
{
    // Tested against the frame, while the conversion runs on the plot, so y need not lie within
    // the plot when VolumeAtY gets it.
    if (!series_ || !layout_.frame.Contains(QPoint(x, y)))
        return 0;
    std::scoped_lock hold(*series_);
    return ovui::charts::VolumeAtY(layout_.plot, series_->maxVolume, y);
}

}  // namespace ovui::training
