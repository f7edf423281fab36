#pragma once
// A draggable bar between two panes. It keeps its position as a ratio of its area and tells its
// parent when a drag ends (UM_SPLITTER_MOVED, wParam = the bar's handle); the parent then asks
// for the two pane rectangles, which follow the bar's window position. While dragged the bar
// stays inside its area: past the far edge it snaps back by its thickness. GUI thread only.
#include <QColor>
#include <QRect>

#include "platform/window/WidgetWindow.h"

namespace ov {

class CMySplitter : public ovp::WidgetWindow {
public:
    CMySplitter();
    // A visible child of parent at (0, 0), as tall (vertical) or as wide (horizontal) as the
    // neighbour, thickness across; `parentWindow` hears of the end of each drag.
    bool Create(QWidget* parent, ovp::Hwnd parentWindow, bool vertical, QWidget* neighbour, int unused, int thickness,
                QColor backColor, QColor lineColor);
    QRect GetFirstPaneRect() const;
    QRect GetSecondPaneRect() const;
    // Where a drag would put the bar's top-left for a wanted one (the area's limits applied; the
    // ratio follows).
    QPoint ClampDrag(QPoint wanted);

    QColor backColor;
    QColor lineColor;
    bool dragging = false;
    bool vertical = true;
    double ratio = 0.0;
    int thickness = 4;
    QWidget* neighbour = nullptr;
    int unused = 0;
    QRect area;  // in the parent's client coordinates

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    ovp::Hwnd parentWindow_;
    QPoint grab_;
};

}  // namespace ov
