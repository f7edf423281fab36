#include "common/ui/tiles/CTipWnd.h"

#include <QPainter>

#include "platform/fonts/FontSubstitutes.h"

namespace ov::tiles {

CTipWnd::CTipWnd(QWidget* parent) : ovp::WidgetWindow({}, "CTipWnd", parent)
{
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 8));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CTipWnd::SetTipText(const QString& text)
{
    if (text.isEmpty()) {
        hide();
        return;
    }
    text_ = text;
    if (!isVisible())
        show();
    update();
}

void CTipWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    if (plain) {
        p.fillRect(rect(), Qt::white);
        p.setPen(textColor);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text_);
        return;
    }
    p.fillRect(rect(), backColor);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(textColor);
    const QRect in = rect().adjusted(margin, margin, -margin, -margin);
    // Line by line, each cut with an ellipsis where it does not fit; the lines that do not fit
    // below are left out, but never the first (a tip lower than a line shows it cut at the bottom).
    int y = in.top();
    for (const QString& line : text_.split(QLatin1Char('\n'))) {
        if (y > in.top() && y + p.fontMetrics().height() > in.bottom() + 1)
            break;
        p.drawText(QRect(in.left(), y, in.width(), p.fontMetrics().height()), Qt::AlignLeft | Qt::AlignTop,
                   p.fontMetrics().elidedText(line, Qt::ElideRight, in.width()));
        y += p.fontMetrics().height();
    }
}

}  // namespace ov::tiles
