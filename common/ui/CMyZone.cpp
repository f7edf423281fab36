/*
 * Paints a half-transparent overlay with an optional caption.
 */
#include "common/ui/CMyZone.h"

#include <QPainter>

#include "platform/fonts/FontSubstitutes.h"

namespace ov {

CMyZone::CMyZone(QWidget* parent) : ovp::WidgetWindow({}, "CMyZone", parent)
{
    // What lies below shows through the translucent fill.
    setAttribute(Qt::WA_TranslucentBackground);
}

void CMyZone::paintEvent(QPaintEvent*)
{
    // This flag stops the painting but leaves the widget shown as far as Qt knows, so its owner
    // has to request a repaint after changing it.
    if (hidden)
        return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0x00, 0xFF, 0xFF, 0x6E));
    if (caption.isEmpty())
        return;
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(ovp::SubstituteFamily(QStringLiteral("맑은 고딕")));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(30);
    p.setFont(font);
    p.setPen(QColor(0x00, 0x00, 0xFF));
    p.drawText(rect(), Qt::AlignCenter, caption);
}

}  // namespace ov
