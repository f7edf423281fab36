/*
 * Keeps a scroll offset per axis within the content, shows it on the bars and moves the window's
 * pixels by the same amount. Update refits pages and offsets to the available area, Scroll applies
 * one bar command, and Wheel turns wheel movement into such commands. All of them reach the window
 * through ScrollWindow, which WidgetScrollWindow implements over a widget and two Qt bars. Update
 * has to follow a change of area or content size, because Scroll takes its limits from the page it
 * stored.
 */
#include "common/ui/CContentScroller.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyleHints>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace ov {
namespace {

// One bar's part of Update: returns how far the content is to move (old position - new).
int UpdateBar(ScrollWindow& w, Qt::Orientation which, int area, int content, int& page, int& pos)
{
    // Read before SetBar overwrites it: the bar still holds the offset the pixels were last drawn
    // at.
    const int barPos = w.Bar(which).pos;
    ScrollBarInfo info;
    int by = 0;
    if (area < content) {
        // The offset scales with the page: at 100 with the page growing from 200 to 400 it becomes
        // 200, then is capped at content - page.
        if (page > 0 && pos > 0)
            pos = static_cast<int>(static_cast<double>(pos) * area / page);
        page = area;
        pos = std::min(pos, content - page);
        info = {0, content - 1, page, pos};
        by = barPos - pos;
    } else {
        // Everything fits, so the content returns to its origin; the zero page also skips the
        // scaling at the next overflow.
        page = 0;
        pos = 0;
        info = {0, 0, 0, 0};
        by = barPos;
    }
    w.SetBar(which, info);
    return by;
}

}  // namespace

void CContentScroller::Update()
{
    if (!window)
        return;
    const QSize area = window->AvailableArea();
    const int dx = UpdateBar(*window, Qt::Horizontal, area.width(), contentWidth, pageWidth, xPos);
    const int dy = UpdateBar(*window, Qt::Vertical, area.height(), contentHeight, pageHeight, yPos);
    if (dx != 0 || dy != 0)
        window->ScrollContent(dx, dy);
}

void CContentScroller::Scroll(Qt::Orientation which, int code, int trackPos)
{
    if (!window)
        return;
    const bool horizontal = which == Qt::Horizontal;
    int& pos = horizontal ? xPos : yPos;
    const int page = horizontal ? pageWidth : pageHeight;
    const int content = horizontal ? contentWidth : contentHeight;
    int delta = 0;
    switch (code) {
    case SB_LINEUP:
        delta = -kLine;
        break;
    case SB_LINEDOWN:
        delta = kLine;
        break;
    case SB_PAGEUP:
        delta = -page;
        break;
    case SB_PAGEDOWN:
        delta = page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Makes pos + delta equal trackPos, so a thumb drag shares the clamping below.
        delta = trackPos - pos;
        break;
    default:
        return;
    }
    // With content 1000 and page 200 the offset stops at 800.
    const int next = std::clamp(pos + delta, 0, std::max(0, content - page));
    if (next == pos)
        return;
    const int by = pos - next;
    pos = next;
    ScrollBarInfo info = window->Bar(which);
    info.pos = pos;
    window->SetBar(which, info);
    window->ScrollContent(horizontal ? by : 0, horizontal ? 0 : by);
}

int CContentScroller::Wheel(int delta)
{
    if (!window)
        return 0;
    const ScrollBarInfo v = window->Bar(Qt::Vertical);
    // An empty range means nothing to scroll; 0 tells the caller the wheel was not used.
    if (v.max <= v.min)
        return 0;
    if (window->WheelScrollsPages()) {
        Scroll(Qt::Vertical, delta > 0 ? SB_PAGEUP : SB_PAGEDOWN);
        return 1;
    }
    // Whole notches count first: 240 at 3 lines gives 2 steps, while a delta under 120 still gives
    // one.
    const int k = std::max(1, std::abs(delta) / 120 * window->WheelLines() / 3);
    for (int i = 0; i < k; ++i)
        Scroll(Qt::Vertical, delta > 0 ? SB_LINEUP : SB_LINEDOWN);
    return 1;
}

void CContentScroller::Reset()
{
    if (!window)
        return;
    // Both axes are gathered so the content moves once, diagonally if need be.
    int dx = 0, dy = 0;
    if (pageWidth > 0 && contentWidth > 0 && xPos > 0) {
        dx = xPos;
        xPos = 0;
        ScrollBarInfo info = window->Bar(Qt::Horizontal);
        info.pos = 0;
        window->SetBar(Qt::Horizontal, info);
    }
    if (pageHeight > 0 && contentHeight > 0 && yPos > 0) {
        dy = yPos;
        yPos = 0;
        ScrollBarInfo info = window->Bar(Qt::Vertical);
        info.pos = 0;
        window->SetBar(Qt::Vertical, info);
    }
    if (dx != 0 || dy != 0)
        window->ScrollContent(dx, dy);
}

WidgetScrollWindow::WidgetScrollWindow(QWidget& widget, QScrollBar& horizontal, QScrollBar& vertical)
    : widget_(widget), horizontal_(horizontal), vertical_(vertical)
{}

QSize WidgetScrollWindow::AvailableArea() const
{
    // The widget's size leaves out the visible bars, so their thickness is added back.
    QSize s = widget_.size();
    // Bars that are not hidden take their room, whether or not the window shows yet.
    if (!vertical_.isHidden())
        s.rwidth() += vertical_.width();
    if (!horizontal_.isHidden())
        s.rheight() += horizontal_.height();
    return s;
}

ScrollBarInfo WidgetScrollWindow::Bar(Qt::Orientation which) const
{
    const QScrollBar& b = which == Qt::Horizontal ? horizontal_ : vertical_;
    // Qt's maximum is the last position; the system's is the content's last pixel.
    return {b.minimum(), b.maximum() + b.pageStep() - (b.pageStep() > 0 ? 1 : 0), b.pageStep(), b.value()};
}

void WidgetScrollWindow::SetBar(Qt::Orientation which, const ScrollBarInfo& info)
{
    QScrollBar& b = which == Qt::Horizontal ? horizontal_ : vertical_;
    // Without this, setting the value would emit valueChanged, and a connected handler could
    // scroll again.
    const QSignalBlocker quiet(b);
    // The inverse of Bar: max 999 with page 200 gives a last position of 800.
    const int last = info.page > 0 ? std::max(info.min, info.max - info.page + 1) : info.min;
    // The range goes first, since setValue clamps to it.
    b.setRange(info.min, last);
    b.setPageStep(std::max(info.page, 1));
    b.setValue(info.pos);
    b.setEnabled(last > info.min);
}

void WidgetScrollWindow::ScrollContent(int dx, int dy)
{
    // Child widgets move along with the pixels.
    widget_.scroll(dx, dy);
}

int WidgetScrollWindow::WheelLines() const
{
    return QApplication::wheelScrollLines();
}

}  // namespace ov
