#pragma once
// The volume chart zone: volume bars and the volume axis; its host gives it a 20-px time axis.
#include "ui/training/COVBaseChartObj.h"

namespace ovui::training {

class COVChartVolumeObj : public COVBaseChartObj {
public:
    int ValueToY(std::int64_t volume) const override;
    void DrawSeries(ChartCanvas& canvas) override;
    void DrawValueAxis(ChartCanvas& canvas) override;
    std::int64_t ValueAtCursor() const override;
    // 0 outside the frame, else the volume at y.
    std::int64_t ValueAtPoint(int x, int y) const override;
};

}  // namespace ovui::training
