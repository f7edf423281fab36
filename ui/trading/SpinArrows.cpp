/*
 * Paints a two-arrow strip and turns a left press into a +1 or -1 call of the owner's callback,
 * keeping no value of its own.
 */
#include "ui/trading/SpinArrows.h"

#include <QMouseEvent>
#include <QPainter>

namespace ovui {

SpinArrows::SpinArrows(QWidget* parent, std::function<void(int)> step) : QWidget(parent), step_(std::move(step)) {}

void SpinArrows::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), QColor(240, 240, 240));
    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, 0, w - 1, h - 1);
    p.drawLine(0, h / 2, w - 1, h / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    // A quarter of the height places each triangle in its half: at height 20 the upper spans rows
    // 4 to 7, the lower 13 to 16.
    const int cx = w / 2, q = h / 4;
    const QPoint up[3] = {{cx - 3, q + 2}, {cx + 3, q + 2}, {cx, q - 1}};
    const QPoint down[3] = {{cx - 3, h - q - 2}, {cx + 3, h - q - 2}, {cx, h - q + 1}};
    p.drawPolygon(up, 3);
    p.drawPolygon(down, 3);
}

void SpinArrows::mousePressEvent(QMouseEvent* e)
{
    // A press exactly on the middle counts as the lower half.
    if (e->button() == Qt::LeftButton)
        step_(e->position().y() < height() / 2.0 ? 1 : -1);
}

}  // namespace ovui
