#include "common/ui/TextCache.h"

#include <QFontMetrics>
#include <QPainter>

namespace ov {

TextCache::Font& TextCache::For(const QFont& font)
{
    for (Font& f : fonts_)
        if (f.font == font)
            return f;
    fonts_.push_back(Font{font, {}, {}});
    return fonts_.back();
}

TextCache::Laid TextCache::LayOut(const QFont& font, const QString& text)
{
    Laid laid{QStaticText(text), {}};
    laid.text.setTextFormat(Qt::PlainText);
    laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.text.prepare(QTransform(), font);
    // The line's box as drawText places it: the advance across, the font's height down.
    const QFontMetricsF metrics(font);
    laid.size = QSizeF(metrics.horizontalAdvance(text), metrics.height());
    return laid;
}

void TextCache::Paint(QPainter& p, const QRect& box, int flags, const Laid& laid)
{
    double x = box.x();
    if (flags & Qt::AlignRight)
        x = box.x() + box.width() - laid.size.width();
    else if (flags & Qt::AlignHCenter)
        x = box.x() + (box.width() - laid.size.width()) / 2.0;
    double y = box.y();
    if (flags & Qt::AlignBottom)
        y = box.y() + box.height() - laid.size.height();
    else if (flags & Qt::AlignVCenter)
        y = box.y() + (box.height() - laid.size.height()) / 2.0;
    const bool fits = laid.size.width() <= box.width() && laid.size.height() <= box.height();
    if (fits || (flags & Qt::TextDontClip)) {
        p.drawStaticText(QPointF(x, y), laid.text);
        return;
    }
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.drawStaticText(QPointF(x, y), laid.text);
    p.restore();
}

void TextCache::Draw(QPainter& p, const QRect& box, int flags, const QString& text)
{
    if (text.isEmpty())
        return;
    Font& f = For(p.font());
    auto it = f.plain.find(text);
    if (it == f.plain.end()) {
        if (f.plain.size() >= perFont_)
            f.plain.clear();
        it = f.plain.insert(text, LayOut(f.font, text));
    }
    Paint(p, box, flags, *it);
}

void TextCache::DrawElided(QPainter& p, const QRect& box, int flags, const QString& text)
{
    if (text.isEmpty())
        return;
    Font& f = For(p.font());
    const QString key = QString::number(box.width()) + QLatin1Char('|') + text;
    auto it = f.elided.find(key);
    if (it == f.elided.end()) {
        if (f.elided.size() >= perFont_)
            f.elided.clear();
        const QString shown = QFontMetrics(f.font).elidedText(text, Qt::ElideRight, box.width());
        it = f.elided.insert(key, LayOut(f.font, shown));
    }
    Paint(p, box, flags, *it);
}

}  // namespace ov
