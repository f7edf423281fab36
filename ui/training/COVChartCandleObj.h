#pragma once
// The candle chart zone: candles, the price axis and, after the lines, the moving averages the
// series shows. It takes no window messages (the host handles the mouse).
#include "ui/training/COVBaseChartObj.h"

namespace ovui::training {

class COVChartCandleObj : public COVBaseChartObj {
public:
    void DrawOn(ChartCanvas& canvas) override;
    int Create(const QRect& rect, ovzone::CBaseWnd* host) override;
    ovzone::LRESULT DefWindowProcW(ovzone::UINT msg, ovzone::WPARAM wParam, ovzone::LPARAM lParam) override;
    int ValueToY(std::int64_t price) const override;
    void DrawSeries(ChartCanvas& canvas) override;
    void DrawValueAxis(ChartCanvas& canvas) override;
    std::int64_t ValueAtCursor() const override;
    // 0 outside the plot, else the price in twentieths of the price step (at least 1).
    std::int64_t ValueAtPoint(int x, int y) const override;
};

}  // namespace ovui::training
