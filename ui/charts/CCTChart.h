#pragma once
// The main view's stock-chart tab (chart id 1: candles over volume) and reverse-chart tab (chart
// id 7: candles over the reverse values): the chart window without its period buttons, always on
// day bars, showing 30 bars until the user zooms or scrolls (a reload keeps the view). Each tab
// keeps its own last price, so a quote applied in one never suppresses the other's repaint. GUI
// thread, apart from the model (see COVChartWnd).
#include "ui/charts/COVChartWnd.h"

namespace ovui::charts {

class CCTChart : public COVChartWnd {
public:
    static constexpr int kChartId = 1;
    explicit CCTChart(ChartHost& host, QWidget* parent = nullptr);

protected:
    CCTChart(ChartHost& host, int chartId, COVBaseChart* lower, double split, QWidget* parent);
};

class CCTRChart : public CCTChart {
public:
    static constexpr int kChartId = 7;
    explicit CCTRChart(ChartHost& host, QWidget* parent = nullptr);
};

}  // namespace ovui::charts
