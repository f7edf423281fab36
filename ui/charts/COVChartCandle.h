#pragma once
// The candle pane: candles in the up or down colour (a doji takes the colour of the candle before
// it), the shown moving averages as lines with their legend, and the price axis with its grid.
#include "ui/charts/COVBaseChart.h"

namespace ovui::charts {

class COVChartCandle : public COVBaseChart {
public:
    explicit COVChartCandle(QWidget* parent = nullptr);

    int ValueToY(std::int64_t price) const override;
    void Draw(ChartCanvas& canvas) override;
    void DrawSeries(ChartCanvas& canvas) override;
    void DrawValueAxis(ChartCanvas& canvas) override;
    std::int64_t ValueAtPoint(int x, int y) const override;

    // One average's line (period 5, 10, 20, 60 or 120) over the visible bars.
    void DrawMovingAverage(ChartCanvas& canvas, int period);
};

}  // namespace ovui::charts
