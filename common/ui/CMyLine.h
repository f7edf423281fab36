#pragma once
// A thin coloured line that follows the mouse as a guide (the stock tile's price guide, the
// charts' cross-hair): made hidden, shown and moved by ShowAt, hidden by Hide. GUI thread only.
#include <QColor>

#include "platform/window/WidgetWindow.h"

namespace ov {

class CMyLine : public ovp::WidgetWindow {
public:
    static constexpr ovp::UINT_PTR kRepaintTimer = 1805;

    CMyLine();
    // A hidden child of parent at (-1, -1): thickness x length (vertical) or length x thickness;
    // length 0 spans the virtual screen along the line.
    bool Create(QWidget* parent, bool vertical, int length, int thickness, QColor color);
    // Shows the line when hidden and moves it: a vertical line to x (y = the fixed cross position
    // when set, else its current y), a horizontal one to y (likewise for x).
    void ShowAt(int x, int y);
    void Hide();

    int fixedCross = -1;  // -1: none
    bool vertical = false;
    QColor color;
    int thickness = 1;
    int offset = 0;
    int x = 0;
    int y = 0;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
};

}  // namespace ov
