/*
 * Scales prices between the series' minPrice and maxPrice onto the plot height and adds candles,
 * moving averages and the price axis to the base pane's drawing steps. The averages follow the
 * base pass, so they lie over the candles. Without a series the base drawing stands alone.
 */
#include "ui/charts/COVChartCandle.h"

#include <algorithm>
#include <mutex>

#include "common/charts/CChartSeries.h"
#include "ui/charts/ChartDrawing.h"

namespace ovui::charts {

COVChartCandle::COVChartCandle(QWidget* parent) : COVBaseChart(parent)
{
    kind = 1;
}

int COVChartCandle::ValueToY(std::int64_t price) const
{
    if (!series)
        return layout_.plot.top;
    std::scoped_lock hold(*series);
    return PriceToY(layout_.plot, series->maxPrice, series->minPrice, price);
}

std::int64_t COVChartCandle::ValueAtPoint(int, int y) const
{
    if (!series)
        return 0;
    std::scoped_lock hold(*series);
    return PriceAtY(layout_.plot, series->maxPrice, series->minPrice, series->priceStep, y);
}

void COVChartCandle::Draw(ChartCanvas& canvas)
{
    // Held for the whole pass so candles, axis and averages show one state of the series. ValueToY
    // locks again inside, so the lock must let the same thread re-enter.
    std::unique_lock<ov::CChartSeries> hold;
    if (series)
        hold = std::unique_lock<ov::CChartSeries>(*series);
    COVBaseChart::Draw(canvas);
    if (series)
        DrawShownMovingAverages(canvas, layout_, *series, [this](std::int64_t v) { return ValueToY(v); });
}

void COVChartCandle::DrawSeries(ChartCanvas& canvas)
{
    if (!series) {
        COVBaseChart::DrawSeries(canvas);
        return;
    }
    DrawCandles(canvas, layout_, *series, [this](std::int64_t v) { return ValueToY(v); });
}

void COVChartCandle::DrawMovingAverage(ChartCanvas& canvas, int period)
{
    constexpr int kPeriods[5] = {5, 10, 20, 60, 120};
    // The index picks the average: 20 gives 2, while an unlisted period gives 5 and draws nothing.
    const int k = static_cast<int>(std::find(std::begin(kPeriods), std::end(kPeriods), period) - std::begin(kPeriods));
    if (!series || k >= 5)
        return;
    std::scoped_lock hold(*series);
    ovui::charts::DrawMovingAverage(canvas, layout_, *series, k, [this](std::int64_t v) { return ValueToY(v); });
}

void COVChartCandle::DrawValueAxis(ChartCanvas& canvas)
{
    COVBaseChart::DrawValueAxis(canvas);
    if (series)
        DrawPriceAxis(canvas, layout_, *series, showGrid);
}

}  // namespace ovui::charts
