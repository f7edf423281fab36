/*
 * Runs a bar that the user drags across a fixed area and derives the pane rectangles on either
 * side of it. A left press stores the grab point, each move sends the wanted corner through
 * ClampDrag, and the release notifies the parent window. The pane rectangles are computed from the
 * bar's current geometry, so they can be asked for during that notification.
 */
#include "common/ui/CMySplitter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "common/link/WindowMessages.h"

namespace ov {

CMySplitter::CMySplitter() : ovp::WidgetWindow({}, "CMySplitter", nullptr) {}

bool CMySplitter::Create(QWidget* parent, ovp::Hwnd parentWindow, bool isVertical, QWidget* neighbourWindow,
                         int unusedValue, int barThickness, QColor back, QColor line)
{
    parentWindow_ = parentWindow;
    vertical = isVertical;
    neighbour = neighbourWindow;
    unused = unusedValue;
    thickness = barThickness;
    backColor = back;
    lineColor = line;
    setParent(parent);
    const QSize n = neighbour ? neighbour->size() : (parent ? parent->size() : QSize(0, 0));
    setGeometry(0, 0, vertical ? thickness : n.width(), vertical ? n.height() : thickness);
    // The drag limits are a snapshot of the parent's rectangle. No method here refreshes them
    // after a resize, so that is up to the owner.
    area = parent ? parent->rect() : QRect(QPoint(0, 0), n);
    setCursor(vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    show();
    return true;
}

QRect CMySplitter::GetFirstPaneRect() const
{
    // QRect corners are inclusive, hence the steps of one: an area of x 0 to 399 with a 4-pixel
    // bar at 100 gives panes 0 to 99 and 104 to 399.
    const QRect bar = geometry();
    if (vertical)
        return QRect(QPoint(area.left(), area.top()), QPoint(bar.left() - 1, area.bottom()));
    return QRect(QPoint(area.left(), area.top()), QPoint(area.right(), bar.top() - 1));
}

QRect CMySplitter::GetSecondPaneRect() const
{
    const QRect bar = geometry();
    if (vertical)
        return QRect(QPoint(bar.right() + 1, area.top()), QPoint(area.right(), area.bottom()));
    return QRect(QPoint(area.left(), bar.bottom() + 1), QPoint(area.right(), area.bottom()));
}

QPoint CMySplitter::ClampDrag(QPoint wanted)
{
    // The area's right and bottom edges as the system writes them: one past the last pixel.
    const int areaRight = area.left() + area.width();
    const int areaBottom = area.top() + area.height();
    int x = wanted.x(), y = wanted.y();
    if (vertical) {
        y = area.top();
        // With an area from 0, 400 wide, and a bar of 4: 450 lands on 396, 399 is clamped to 396
        // as well, and -5 lands on 4, one thickness in from the near edge.
        if (x > areaRight)
            x = areaRight - thickness;
        else if (x < area.left())
            x = area.left() + thickness;
        // Whole inside the area: a bar dropped at or just before the edge would otherwise lie
        // (partly or wholly) outside it, where the user cannot take it again.
        x = std::clamp(x, area.left(), std::max(area.left(), areaRight - thickness));
        ratio = area.width() > 0 ? double(x) / area.width() : 0.0;
    } else {
        x = area.left();
        if (y > areaBottom)
            y = areaBottom - thickness;
        else if (y < area.top())
            y = area.top() + thickness;
        // The max keeps the upper bound from falling below the lower one when the area is smaller
        // than the bar, as std::clamp requires.
        y = std::clamp(y, area.top(), std::max(area.top(), areaBottom - thickness));
        ratio = area.height() > 0 ? double(y) / area.height() : 0.0;
    }
    return {x, y};
}

void CMySplitter::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || dragging)
        return;
    dragging = true;
    grab_ = e->position().toPoint();
}

void CMySplitter::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragging)
        return;
    // Subtracting the grab point keeps the grabbed pixel under the cursor: a bar at 100 held at 2,
    // with the cursor at 12 inside it, wants 112 - 2 = 110.
    move(ClampDrag(mapToParent(e->position().toPoint()) - grab_));
}

void CMySplitter::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !dragging)
        return;
    // The parent lays its panes out from the bar's position, before the final ratio is stored.
    if (parentWindow_)
        ovp::SendMessage(parentWindow_, link::UM_SPLITTER_MOVED, handle().value, 0);
    dragging = false;
    const QRect bar = geometry();
    ratio = vertical ? (area.width() > 0 ? double(bar.left()) / area.width() : 0.0)
                     : (area.height() > 0 ? double(bar.top()) / area.height() : 0.0);
}

void CMySplitter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, backColor);
    p.setPen(lineColor);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

}  // namespace ov
