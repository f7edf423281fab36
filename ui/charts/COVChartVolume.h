#pragma once
// The volume pane: one bar a day from the bottom, in the up colour when the volume grew over the
// bar before it, else down; the volume axis with its grid and K / M labels.
#include "ui/charts/COVBaseChart.h"

namespace ovui::charts {

class COVChartVolume : public COVBaseChart {
public:
    explicit COVChartVolume(QWidget* parent = nullptr);

    int ValueToY(std::int64_t volume) const override;
    void DrawSeries(ChartCanvas& canvas) override;
    void DrawValueAxis(ChartCanvas& canvas) override;
    std::int64_t ValueAtPoint(int x, int y) const override;
};

}  // namespace ovui::charts
