#include "common/ui/CMAButton.h"

#include <QPainter>

namespace ov {

CMAButton::CMAButton(QWidget* parent, ovp::Hwnd owner, int controlId)
    : OwnerButton("CMAButton", parent, owner, controlId)
{}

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
    OwnerButton::Click();
}

}  // namespace ov
