#include "common/ui/CMAButton.h"

#include "common/ui/ButtonKeys.h"

#include <QMouseEvent>
#include <QPainter>

#include "common/ui/ControlMessages.h"

namespace ov {

CMAButton::CMAButton(QWidget* parent, ovp::Hwnd owner, int controlId)
    : ovp::WidgetWindow({}, "CMAButton", parent), owner_(owner), controlId_(controlId)
{
    setFocusPolicy(Qt::TabFocus);
}

void CMAButton::SetCheck(bool checked)
{
    checked_ = checked;
    update();
}

void CMAButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.setPen(QColor(50, 50, 50));
    p.setBrush(faceColor);
    p.drawRect(0, 0, w - 1, h - 1);
    if (!checked_)
        return;
    // The tick: its stroke a fifth of the height wide, down from the left, then up to the right.
    const int a = h / 5;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, std::max(a, 1), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawLine(a, 2 * a + 1, w / 2, 4 * a + 1);
    p.drawLine(w / 2, 3 * a + 1, w - a, a);
}

void CMAButton::Click()
{
    SetCheck(!checked_);
    if (owner_)
        ovp::SendMessage(owner_, WM_COMMAND, static_cast<ovp::WPARAM>(controlId_), 0);
}

void CMAButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Click();
}

void CMAButton::keyPressEvent(QKeyEvent* e)
{
    key_.Down(*e);
    WidgetWindow::keyPressEvent(e);
}

void CMAButton::keyReleaseEvent(QKeyEvent* e)
{
    if (key_.Up(*e))
        Click();
    else
        WidgetWindow::keyReleaseEvent(e);
}

void CMAButton::focusOutEvent(QFocusEvent* e)
{
    key_.Forget();
    WidgetWindow::focusOutEvent(e);
}

}  // namespace ov
