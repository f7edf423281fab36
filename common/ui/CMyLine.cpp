/*
 * Draws a guide line as a child widget filled with one colour. Create sets direction, size and
 * parent and has to come before ShowAt, which moves the line, raises it above its siblings and
 * starts a short timer whose tick repaints it once.
 */
#include "common/ui/CMyLine.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "platform/window/Messages.h"

namespace ov {

CMyLine::CMyLine() : ovp::WidgetWindow({}, "CMyLine", nullptr)
{
    // Qt then skips clearing the background, so paintEvent must fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CMyLine::Create(QWidget* parent, bool isVertical, int length, int lineThickness, QColor lineColor)
{
    vertical = isVertical;
    thickness = lineThickness;
    color = lineColor;
    if (length == 0) {
        const QRect virtualScreen =
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry() : QRect(0, 0, 1, 1);
        length = vertical ? virtualScreen.height() : virtualScreen.width();
    }
    setParent(parent);
    hide();
    setGeometry(-1, -1, vertical ? thickness : length, vertical ? length : thickness);
    return true;
}

void CMyLine::ShowAt(int px, int py)
{
    if (isHidden())
        show();
    // Only the coordinate across the line follows the caller; the other one stays unless
    // fixedCross is 0 or more.
    if (vertical) {
        x = px;
        if (fixedCross >= 0)
            y = fixedCross;
    } else {
        y = py;
        if (fixedCross >= 0)
            x = fixedCross;
    }
    // offset shifts the line along its own length: a vertical line at x 100, y 0 with offset 20
    // goes to (100, -20).
    move(vertical ? x : x - offset, vertical ? y - offset : y);
    raise();
    SetTimer(kRepaintTimer, 1);
}

void CMyLine::Hide()
{
    if (isVisible())
        hide();
}

ovp::LRESULT CMyLine::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ovp::WM_TIMER && wParam == kRepaintTimer) {
        KillTimer(kRepaintTimer);
        update();
        return 0;
    }
    return WidgetWindow::WindowProc(msg, wParam, lParam);
}

void CMyLine::resizeEvent(QResizeEvent* e)
{
    if (vertical)
        y = geometry().top();
    else
        x = geometry().left();
    // The update below covers the repaint a pending timer would have asked for.
    KillTimer(kRepaintTimer);
    update();
    WidgetWindow::resizeEvent(e);
}

void CMyLine::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), color);
}

}  // namespace ov
