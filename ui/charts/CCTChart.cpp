#include "ui/charts/CCTChart.h"

#include "ui/charts/COVChartPXR.h"
#include "ui/charts/COVChartVolume.h"

namespace ovui::charts {
namespace {

COVBaseChart* ReversePane()
{
    auto* pane = new COVChartPXR();
    pane->kind = 4;
    return pane;
}

}  // namespace

CCTChart::CCTChart(ChartHost& host, QWidget* parent) : CCTChart(host, kChartId, new COVChartVolume(), 0.7, parent) {}

CCTChart::CCTChart(ChartHost& host, int chartId, COVBaseChart* lower, double split, QWidget* parent)
    : COVChartWnd(host, chartId, lower, split, parent)
{
    SetControlsShown(false);
    zoomSlider->ShowPositionTips();
    SetPeriod("D");
    model_->viewEndSetting = 30;
}

CCTRChart::CCTRChart(ChartHost& host, QWidget* parent) : CCTChart(host, kChartId, ReversePane(), 0.5, parent) {}

}  // namespace ovui::charts
