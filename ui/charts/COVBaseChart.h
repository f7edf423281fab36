#pragma once
// The chart pane every chart kind derives from: it draws one series (not owned) in a plot with the
// value axis at the right and an optional time axis below, in the order layout, time grid, value
// axis, bars, chart lines. The kinds map their values to y; this base maps x to bars. Paint, size
// and mouse on the GUI thread; the series is read under its lock, since workers fill it.
#include <cstdint>
#include <string>
#include <vector>

#include <QFont>
#include <QImage>

#include "platform/window/WidgetWindow.h"
#include "ui/charts/ChartCanvas.h"
#include "ui/charts/ChartGeometry.h"
#include "ui/charts/ChartLines.h"

namespace ov {
class CChartSeries;
struct TICK;
}  // namespace ov

namespace ovui::charts {

class COVBaseChart : public ovp::WidgetWindow {
public:
    explicit COVBaseChart(QWidget* parent = nullptr);

    virtual int ValueToY(std::int64_t value) const;
    // Computes the rectangles, the pitch and the bar width for the widget's size and the view.
    virtual void CalcLayout();
    // The whole pane: CalcLayout, DrawTimeGrid, DrawValueAxis, DrawSeries, DrawChartLines.
    virtual void Draw(ChartCanvas& canvas);
    virtual void DrawSeries(ChartCanvas& canvas);
    virtual void DrawTimeGrid(ChartCanvas& canvas);
    virtual void DrawValueAxis(ChartCanvas& canvas);
    virtual std::int64_t ValueAtPoint(int x, int y) const;
    virtual void DrawChartLines(ChartCanvas& canvas);

    // The bar under a client x and its index (-1 and null outside the bars).
    const ov::TICK* TickAtX(int x, int* outIndex = nullptr) const;
    // The bar under the mouse cursor when it lies in the frame, else null.
    const ov::TICK* TickAtCursor() const;
    // The value under the mouse cursor; 0 without bars.
    virtual std::int64_t ValueAtCursor() const;

    // The measuring line the user drags over the pane, in screen coordinates: the press, then each
    // move while the button is held. The press takes a snapshot of the pane (CaptureBackground);
    // each move draws the line and its two labels over that snapshot, so a drag never draws the
    // chart again. It stays until the next repaint of the data (InvalidateChart) or EndMeasure.
    void CaptureBackground();
    void BeginMeasure(int screenX, int screenY);
    void TrackMeasure(int screenX, int screenY);
    void EndMeasure();
    bool Measuring() const { return measuring_; }
    QPoint MeasureAnchor() const { return measureAnchor_; }
    QPoint MeasureLast() const { return measureLast_; }
    // Where the labels at the anchor and at the end point were drawn (client coordinates).
    QRect measureLabelRect1, measureLabelRect2;
    // The two labels of a measure from value a to value b: "a(change%)" and "b" (no percentage
    // from a base of 0).
    static std::pair<QString, QString> MeasureLabels(std::int64_t a, std::int64_t b);
    // Repaints the whole pane from its data (a measuring line ends).
    void InvalidateChart();

    const PaneLayout& Layout() const { return layout_; }

    ov::CChartSeries* series = nullptr;
    QFont labelFont;
    QColor axisColor = colors::kAxis;
    std::vector<ChartLine> chartLines;
    LadderSettings ladder;
    bool showGrid = true;
    int kind = 0;  // 1 candle, 2 volume, 3 O chart
    int axisWidth = 70;
    int timeAxisHeight = 0;
    std::string period = "D";
    int controlId = 0;
    // True: the left button drags the measuring line over this pane (the owner's drawing tool).
    bool measureWithMouse = false;
    // Full draws of the pane so far (a drag over the snapshot adds none).
    int drawCount = 0;

protected:
    // The visible bar count, the view clamped to the bars (lock held by the caller).
    int VisibleBars() const;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

    PaneLayout layout_;
    QImage background_;
    QPoint measureAnchor_;
    QPoint measureLast_{-1, -1};
    bool measuring_ = false;
};

}  // namespace ovui::charts
