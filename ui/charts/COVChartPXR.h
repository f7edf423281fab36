#pragma once
// The reverse chart: each bar's value 0..370 (the time field of a "PXR" series) as a bar hanging
// from the top of a fixed axis, in the up colour when it grew over the bar before it.
#include "ui/charts/COVBaseChart.h"

namespace ovui::charts {

class COVChartPXR : public COVBaseChart {
public:
    explicit COVChartPXR(QWidget* parent = nullptr);

    int ValueToY(std::int64_t value) const override;
    void CalcLayout() override;
    void DrawSeries(ChartCanvas& canvas) override;
    void DrawValueAxis(ChartCanvas& canvas) override;
    // The value under a client point, 0 outside the frame.
    int ValueAtClient(int y) const;
};

}  // namespace ovui::charts
