/*
 * Sets up two variants of the chart window that differ in chart id, lower pane and height split.
 * Both go through the protected constructor, which takes the caller's model or makes one with
 * NewModel under the same id, then hides the controls.
 */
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

std::shared_ptr<ChartModel> CCTChart::NewModel(ChartHost& host, int chartId)
{
    auto model = std::make_shared<ChartModel>(host, chartId);
    model->SetPeriod("D");
    model->viewEndSetting = 30;
    return model;
}

CCTChart::CCTChart(ChartHost& host, QWidget* parent, std::shared_ptr<ChartModel> model)
    : CCTChart(host, kChartId, new COVChartVolume(), 0.7, parent, std::move(model))
{}

CCTChart::CCTChart(ChartHost& host, int chartId, COVBaseChart* lower, double split, QWidget* parent,
                   std::shared_ptr<ChartModel> model)
    : COVChartWnd(host, chartId, lower, split, parent, "COVChartWnd",
                  model ? std::move(model) : NewModel(host, chartId))
{
    // The model's period and view are NewModel's; the panes draw day bars from the start.
    SetControlsShown(false);
    zoomSlider->ShowPositionTips();
}

// Here kChartId is this class's own 7, which hides the base's 1, so a model made by default also
// gets id 7.
CCTRChart::CCTRChart(ChartHost& host, QWidget* parent, std::shared_ptr<ChartModel> model)
    : CCTChart(host, kChartId, ReversePane(), 0.5, parent, std::move(model))
{}

}  // namespace ovui::charts
