#pragma once
// The balance pane's O chart (chart id 6): the chart window with the O chart as its lower pane,
// half the height each until the user drags the splitter. A press above 0 % in the O chart's plot
// places the target line there and turns the target trial on or off; while it is on, moving over
// the O chart re-marks the hit cells for the percentage under the mouse (the line stays). The stop
// works the same below 0 %. Drag-to-zoom starts only in the O chart's plot. Over the O chart's plot
// the cursor shows only the horizontal guide and the percentage under it. GUI thread, apart from
// the model (see COVChartWnd).
#include "ui/charts/COVChartOV.h"
#include "ui/charts/COVChartWnd.h"

namespace ovui::charts {

class CJANOVChart : public COVChartWnd {
public:
    static constexpr int kChartId = 6;

    explicit CJANOVChart(ChartHost& host, QWidget* parent = nullptr);

    COVChartOV* OChart() const { return oChart_; }
    int targetTrial = 0;
    int stopTrial = 0;
    double lastPercent = -1.0;

protected:
    bool PressOnPane(COVBaseChart* pane, QPoint windowPoint) override;
    void MoveOnPane(COVBaseChart* pane, QPoint windowPoint) override;
    // Over the O chart's plot: the horizontal guide and the percentage under the cursor.
    void TrackLower(QPoint at, const ov::TICK& bar) override;

private:
    COVChartOV* oChart_;
};

}  // namespace ovui::charts
