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
    // On `model` when given (NewModel's, which the worker may have loaded before the window was
    // made), else on a new one.
    explicit CCTChart(ChartHost& host, QWidget* parent = nullptr, std::shared_ptr<ChartModel> model = nullptr);
    // A model of chart `chartId` as the main view's chart tabs keep it (this one's, the reverse
    // chart's and the O chart's): day bars, 30 of them in view.
    static std::shared_ptr<ChartModel> NewModel(ChartHost& host, int chartId = kChartId);

protected:
    CCTChart(ChartHost& host, int chartId, COVBaseChart* lower, double split, QWidget* parent,
             std::shared_ptr<ChartModel> model);
};

class CCTRChart : public CCTChart {
public:
    static constexpr int kChartId = 7;
    explicit CCTRChart(ChartHost& host, QWidget* parent = nullptr, std::shared_ptr<ChartModel> model = nullptr);
};

}  // namespace ovui::charts
