/*
 * Paints a button as a rounded box, a square bevelled box or a tab, and swallows the release that
 * ends a double click. The check state picks the colour set; style and roundness pick the shape.
 */
#include "common/ui/CRoundButton.h"
#include "platform/fonts/FontSubstitutes.h"

#include <utility>

#include <QMouseEvent>
#include <QPainter>

namespace ov {

QColor LighterShade(const QColor& c)
{
    // The limit leaves no overflow: 224 gives 254 and 225 gives 255.
    auto up = [](int v) { return v <= 224 ? v + 30 : 255; };
    return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

CRoundButton::CRoundButton(const QString& text, QWidget* parent, ovp::Hwnd owner, int controlId)
    : OwnerButton("CRoundButton", parent, owner, controlId), font(ovp::FaceFont(QStringLiteral("굴림"), 9)), text_(text)
{}

void CRoundButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font);
    const QRect item = rect();
    const QColor fill = checked_ ? checkedBackColor : backColor;
    const QColor outline = checked_ ? checkedBorderColor : borderColor;
    if (!checked_)
        p.fillRect(item, backColor);
    // A tab's shape reaches below the item so that its lower corners are cut off.
    QRect shape = item.adjusted(0, 0, -1, -1);
    if (style == 1)
        shape.setBottom(shape.bottom() + roundness + 1);
    p.setPen(outline);
    p.setBrush(fill);
    // roundness is a corner diameter, so 2 gives a radius of 1; smaller values get square corners
    // and the bevel below.
    if (roundness >= 2)
        p.drawRoundedRect(shape, roundness / 2.0, roundness / 2.0);
    else
        p.drawRect(shape);
    if (roundness < 2) {
        const QRect in = shape.adjusted(1, 1, -1, -1);
        p.setPen(LighterShade(fill));
        p.drawLine(in.topLeft(), in.topRight());
        p.drawLine(in.topLeft(), in.bottomLeft());
        p.setPen(LighterShade(outline));
        p.drawLine(in.bottomLeft(), in.bottomRight());
        p.drawLine(in.topRight(), in.bottomRight());
    }
    if (style == 1 && !checked_) {
        // This works out to two rows above the item's last one whatever the roundness: a height of
        // 20 and a roundness of 4 put the shape's bottom at 23 and the line at 17.
        const int y = shape.bottom() - (roundness + 2);
        p.setPen(checkedBorderColor);
        p.drawLine(item.left(), y, item.right(), y);
    }
    p.setPen(checked_ ? checkedTextColor : textColor);
    if (!checked_ && style == 0 && text_.contains(u'\n')) {
        p.drawText(item, Qt::AlignCenter, text_);  // a centred block of lines
    } else {
        // Removing the break joins the lines without a space: A, break, B is drawn as AB.
        QString line = text_;
        line.replace(u'\n', QString());  // a single-line format ignores the break
        p.drawText(item, Qt::AlignCenter | Qt::TextSingleLine, line);
    }
}

void CRoundButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && std::exchange(doubleClick_, false))
        return;
    OwnerButton::mouseReleaseEvent(e);
}

void CRoundButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends press, release, double click, release; the flag set here is spent by that last
    // release.
    if (e->button() == Qt::LeftButton)
        doubleClick_ = true;
}

void CRoundButton::SetText(const QString& text)
{
    text_ = text;
    update();
}

}  // namespace ov
