#pragma once
// A chart drawn as a zone of the training window rather than as a child window: the series the
// host attaches (not owned) in the chart panes' layout, grid, axes and bars, with the value
// lookups the host's cross-hair and tools use. Its line list carries the user's lines (H, V, L, M)
// and the training's strategy lines ("v" day, "b" buys, "t" target, "c" stop, "h" hold). All
// coordinates are the host's logical ones. GUI thread only; the series is read under its lock,
// and the strategy lines arrive as whole lists from the back-test (ReplaceStrategyLines).
#include <cstdint>
#include <string>
#include <vector>

#include <QFont>

#include "stand-ins/OVZone/CZoneObj.h"
#include "ui/charts/ChartCanvas.h"
#include "ui/charts/ChartGeometry.h"
#include "ui/charts/ChartLines.h"

namespace ov {
class CChartSeries;
struct TICK;
}  // namespace ov

namespace ovui::training {

using ovui::charts::ChartCanvas;
using ovui::charts::ChartLine;

class COVBaseChartObj : public ovzone::CZoneObj {
public:
    COVBaseChartObj();
    ~COVBaseChartObj() override;

    // CalcLayout, DrawTimeGrid, DrawValueAxis, DrawSeries, DrawChartLines into the host's painter.
    void Draw(QPainter& dc) override;
    // The same steps on any canvas (a recording one in tests).
    virtual void DrawOn(ChartCanvas& canvas);

    virtual int ValueToY(std::int64_t value) const;
    virtual void CalcLayout();
    // Redraws the zone at the host's next paint (after the line list changed).
    virtual void InvalidateZone();
    virtual void DrawSeries(ChartCanvas& canvas);
    virtual void DrawTimeGrid(ChartCanvas& canvas);
    virtual void DrawValueAxis(ChartCanvas& canvas);
    virtual void DrawChartLines(ChartCanvas& canvas);
    // The value under the mouse cursor; 0 without bars.
    virtual std::int64_t ValueAtCursor() const;
    // The value at a logical point.
    virtual std::int64_t ValueAtPoint(int x, int y) const;
    // "…M" above 99,999,998 of volume step, "…K" above 99,998, else the value with separators.
    virtual QString FormatVolumeLabel(std::int64_t value) const;
    virtual void SetSeries(ov::CChartSeries* series);

    // The bar under a logical x: index = view end - trunc((x - plot left) / pitch) - 1, kept in the
    // view; null (index -1) without bars or an empty view.
    const ov::TICK* TickAtX(int x, int* outIndex = nullptr) const;
    // The bar under the cursor's x, when (x, plot top + 2) lies in the frame.
    const ov::TICK* TickAtCursor() const;

    // Replaces the strategy's lines (the lower-case kinds), keeping the user's lines in order.
    void ReplaceStrategyLines(const std::vector<ChartLine>& lines);

    ov::CChartSeries* Series() const { return series_; }
    const ovui::charts::PaneLayout& Layout() const { return layout_; }

    std::vector<ChartLine> chartLines;
    ovui::charts::LadderSettings ladder;  // for "M" lines
    QFont labelFont;
    QColor axisColor{255, 248, 222};
    int axisWidth = 70;
    int timeAxisHeight = 0;
    std::string period = "D";
    bool showGrid = true;

protected:
    // The cursor in the host's logical coordinates.
    QPoint CursorPoint() const;
    // The training's own kinds; false for a kind it does not draw.
    void DrawStrategyLine(ChartCanvas& canvas, const ChartLine& line);

    ov::CChartSeries* series_ = nullptr;
    ovui::charts::PaneLayout layout_;
};

}  // namespace ovui::training
