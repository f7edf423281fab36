/*
 * Draws one candle pane in a single pass and turns prices into y and back, both from the series'
 * current maximum and minimum price. DrawOn locks the series, runs the base pass, which comes back
 * through the overrides here for the axis and the candles, and adds the averages last. Without a
 * series the base drawing still runs, and the lookups answer with the plot's top or 0.
 */
#include "ui/training/COVChartCandleObj.h"

#include <mutex>

#include "common/charts/CChartSeries.h"
#include "ui/charts/ChartDrawing.h"

namespace ovui::training {

void COVChartCandleObj::DrawOn(ChartCanvas& canvas)
{
    // ValueToY locks the series again on this thread while this lock is held, so the series' lock
    // must be recursive. With no series the guard stays empty.
    std::unique_lock<ov::CChartSeries> hold;
    if (series_)
        hold = std::unique_lock<ov::CChartSeries>(*series_);
    COVBaseChartObj::DrawOn(canvas);
    // Needs the layout_ that the base pass has just computed.
    if (series_)
        ovui::charts::DrawShownMovingAverages(canvas, layout_, *series_,
                                              [this](std::int64_t v) { return ValueToY(v); });
}

int COVChartCandleObj::Create(const QRect& rect, ovzone::CBaseWnd* host)
{
    zone_ = rect;
    host_ = host;
    return 1;
}

ovzone::LRESULT COVChartCandleObj::DefWindowProcW(ovzone::UINT, ovzone::WPARAM, ovzone::LPARAM)
{
    return 0;
}

int COVChartCandleObj::ValueToY(std::int64_t price) const
{
    if (!series_)
        return layout_.plot.top;
    std::scoped_lock hold(*series_);
    return ovui::charts::PriceToY(layout_.plot, series_->maxPrice, series_->minPrice, price);
}

void COVChartCandleObj::DrawSeries(ChartCanvas& canvas)
{
    if (!series_) {
        COVBaseChartObj::DrawSeries(canvas);
        return;
    }
    ovui::charts::DrawCandles(canvas, layout_, *series_, [this](std::int64_t v) { return ValueToY(v); });
}

void COVChartCandleObj::DrawValueAxis(ChartCanvas& canvas)
{
    COVBaseChartObj::DrawValueAxis(canvas);
    if (series_)
        ovui::charts::DrawPriceAxis(canvas, layout_, *series_, showGrid);
}

std::int64_t COVChartCandleObj::ValueAtCursor() const
{
    if (!series_ || series_->GetTickCount() == 0)
        return 0;
    const QPoint at = CursorPoint();
    return ValueAtPoint(at.x(), at.y());
}

std::int64_t COVChartCandleObj::ValueAtPoint(int x, int y) const
{
    if (!series_ || !layout_.plot.Contains(QPoint(x, y)))
        return 0;
    std::scoped_lock hold(*series_);
    return ovui::charts::PriceAtY(layout_.plot, series_->maxPrice, series_->minPrice, series_->priceStep, y);
}

}  // namespace ovui::training
