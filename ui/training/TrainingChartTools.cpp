#include "ui/training/TrainingChartTools.h"

#include <algorithm>
#include <mutex>

#include "common/charts/CChartSeries.h"

namespace ovui::training {

ViewRange ZoomByDrag(int i1, int i2, int anchorX, int releaseX, int barCount)
{
    if (i1 == i2 || (i1 < i2 && anchorX - releaseX < 20))
        return {barCount, 0};
    return {std::min(std::max(i1, i2) + 1, barCount), std::max(std::min(i1, i2), 0)};
}

TrainingChartTools::TrainingChartTools(COVChartCandleObj& candle, COVChartVolumeObj& volume)
    : candle_(candle), volume_(volume)
{}

QRect TrainingChartTools::Plot() const
{
    return candle_.GetZone().adjusted(0, 0, -candle_.axisWidth, 0);
}

TrainingChartTools::Effect TrainingChartTools::SetTool(int tool)
{
    if (tool == kClear) {
        candle_.chartLines.clear();
        volume_.chartLines.clear();
        candle_.InvalidateZone();
        volume_.InvalidateZone();
        return {true, std::nullopt};
    }
    tool_ = tool;
    dragging_ = false;
    return {true, std::nullopt};
}

TrainingChartTools::Effect TrainingChartTools::LeftDown(QPoint p)
{
    if ((tool_ == kZoom || tool_ == kTrend) && Plot().contains(p)) {
        anchor_ = p;
        dragging_ = true;
    }
    return {};
}

TrainingChartTools::Effect TrainingChartTools::LeftUp(QPoint p)
{
    Effect effect;
    switch (tool_) {
    case kZoom: {
        if (!dragging_)
            return effect;
        dragging_ = false;
        int i1 = -1, i2 = -1;
        candle_.TickAtX(anchor_.x(), &i1);
        candle_.TickAtX(p.x(), &i2);
        ov::CChartSeries* series = candle_.Series();
        if (i1 < 0 || i2 < 0 || !series)
            return effect;
        effect.view = ZoomByDrag(i1, i2, anchor_.x(), p.x(), series->GetTickCount());
        effect.repaint = true;
        return effect;
    }
    case kHorizontal: {
        COVBaseChartObj* zone = candle_.GetZone().contains(p)   ? static_cast<COVBaseChartObj*>(&candle_)
                                : volume_.GetZone().contains(p) ? static_cast<COVBaseChartObj*>(&volume_)
                                                                : nullptr;
        if (!zone)
            return effect;
        ChartLine line;
        line.type = u'H';
        line.price1 = zone->ValueAtPoint(p.x(), p.y());
        zone->chartLines.push_back(line);
        effect.repaint = true;
        return effect;
    }
    case kTrend: {
        if (!dragging_)
            return effect;
        dragging_ = false;
        if (!Plot().contains(p))
            return effect;
        const ov::TICK* a = candle_.TickAtX(anchor_.x());
        const ov::TICK* b = candle_.TickAtX(p.x());
        const std::int64_t va = candle_.ValueAtPoint(anchor_.x(), anchor_.y());
        const std::int64_t vb = candle_.ValueAtPoint(p.x(), p.y());
        if (!a || !b || va <= 0 || vb <= 0)
            return effect;
        ChartLine line;
        line.type = u'L';
        line.price1 = va;
        line.date1 = a->date;
        line.time1 = a->time;
        line.price2 = vb;
        line.date2 = b->date;
        line.time2 = b->time;
        candle_.chartLines.push_back(line);
        candle_.InvalidateZone();
        effect.repaint = true;
        return effect;
    }
    case kVertical: {
        // The bar under the release's x, as the cursor lookup takes it (at the plot's top).
        const auto& layout = candle_.Layout();
        const ov::TICK* bar =
            layout.frame.Contains(QPoint(p.x(), layout.plot.top + 2)) ? candle_.TickAtX(p.x()) : nullptr;
        if (!bar)
            return effect;
        ChartLine line;
        line.type = u'V';
        line.date1 = bar->date;
        line.time1 = bar->time;
        candle_.chartLines.push_back(line);
        volume_.chartLines.push_back(line);
        effect.repaint = true;
        return effect;
    }
    default:
        return effect;
    }
}

TrainingChartTools::Effect TrainingChartTools::Move(QPoint p)
{
    last_ = Plot().contains(p) ? p : QPoint(-1, -1);
    return {};
}

TrainingChartTools::Effect TrainingChartTools::RightDown()
{
    last_ = {-1, -1};
    return {true, std::nullopt};
}

}  // namespace ovui::training
