/*
 * Paints a check box or radio button from fixed pixel shapes at the left edge, with the text
 * beside it, and changes the check state on a click. The style field picks the shape, the text
 * offset and the click rule.
 */
#include "common/ui/COVCheckbox.h"
#include "platform/fonts/FontSubstitutes.h"

#include <QPainter>

namespace ov {

COVCheckbox::COVCheckbox(const QString& text, QWidget* parent, ovp::Hwnd owner, int controlId)
    : OwnerButton("COVCheckbox", parent, owner, controlId), font(ovp::FaceFont(QStringLiteral("굴림"), 9)), text_(text)
{}

void COVCheckbox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), backColor);
    p.setFont(font);
    // Two 3D frames, outer and inner: light from the top left, shadow at the bottom right.
    auto frame = [&p](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        // The first two lines stop one pixel short, leaving the top right and bottom left corners
        // to the second colour.
        p.setPen(topLeft);
        p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
        p.setPen(bottomRight);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    };
    int textLeft;
    if (style == 0) {
        const QRect box(QPoint(2, 3), QPoint(15, 16));  // (2, 3)-(16, 17), right and bottom exclusive
        p.fillRect(box, Qt::white);
        frame(box, QColor(160, 160, 160), QColor(255, 255, 255));
        frame(box.adjusted(1, 1, -1, -1), QColor(105, 105, 105), QColor(227, 227, 227));
        if (checked_) {
            p.setPen(Qt::black);
            // Three copies of the tick, each a pixel lower, make it three pixels thick; the first
            // runs (5, 7), (7, 9), (11, 5).
            for (int y = 7; y <= 9; ++y) {
                p.drawLine(5, y, 7, y + 2);
                p.drawLine(7, y + 2, 11, y - 2);
            }
        }
        textLeft = 21;
    } else {
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF circle(3, 4, 11, 11);
        p.setPen(Qt::white);
        p.setBrush(Qt::white);
        p.drawEllipse(circle);
        p.setBrush(Qt::NoBrush);
        // Qt angles in sixteenths of a degree, counter-clockwise from three o'clock.
        p.setPen(QColor(227, 227, 227));
        // From -135 degrees, half a turn counter-clockwise covers the lower right half; the arcs
        // from 45 degrees cover the upper left.
        p.drawArc(circle, -135 * 16, 180 * 16);
        p.setPen(QColor(105, 105, 105));
        p.drawArc(circle, 45 * 16, 180 * 16);
        const QRectF larger = circle.adjusted(-1, -1, 1, 1);
        p.setPen(Qt::white);
        p.drawArc(larger, -135 * 16, 180 * 16);
        p.setPen(QColor(160, 160, 160));
        p.drawArc(larger, 45 * 16, 180 * 16);
        if (checked_) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawEllipse(larger.adjusted(4, 4, -4, -4));
        }
        textLeft = 18;
    }
    p.setPen(textColor);
    // Moving top and bottom alike shifts the check box text down 2 pixels without changing the
    // rectangle's height.
    const QRect text = rect().adjusted(textLeft, style == 0 ? 2 : 0, 0, style == 0 ? 2 : 0);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

void COVCheckbox::Click()
{
    // The state changes before the base class runs, so an owner told of the click reads the new
    // state.
    SetCheck(style == 0 ? !checked_ : true);
    OwnerButton::Click();
}

}  // namespace ov
