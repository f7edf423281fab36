/*
 * Draws texts that recur from paint to paint without laying them out each time. The entry for the
 * painter's font holds laid-out texts, elided texts and a set of figure glyphs. Each draw call
 * first tries Compose, which places figures by adding up kept advances, and otherwise falls back
 * to a stored QStaticText. Compose reuses one glyph run and its buffers per font, so its result
 * must be drawn before the next Compose on that font.
 */
#include "common/ui/TextCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "common/ui/ElideText.h"

namespace ov {

// Fonts are compared by value in a linear search. Nothing here removes an entry, so each distinct
// font adds one for the life of the cache.
TextCache::Font& TextCache::For(const QFont& font)
{
    for (Font& f : fonts_)
        if (f.font == font)
            return f;
    fonts_.push_back(Font{font, {}, {}, {}});
    return fonts_.back();
}

TextCache::Laid TextCache::LayOut(const QFont& font, const QString& text)
{
    Laid laid{QStaticText(text), {}};
    // Without this QStaticText guesses the format, and a text that looks like markup would be
    // drawn as rich text.
    laid.text.setTextFormat(Qt::PlainText);
    laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
    // Lays the text out now for this font; drawing with another font or a scaled painter would
    // make Qt lay it out again.
    laid.text.prepare(QTransform(), font);
    // The line's box as drawText places it: the advance across, the font's height down.
    const QFontMetricsF metrics(font);
    laid.size = QSizeF(metrics.horizontalAdvance(text), metrics.height());
    return laid;
}

// Decides once per font whether figures may be placed by plain addition. The glyphs become usable
// only after every test has passed; a font with kerning between figures, for instance, stays with
// the laid-out path.
TextCache::FigureGlyphs& TextCache::Figures(Font& f) const
{
    FigureGlyphs& g = f.figures;
    if (g.checked)
        return g;
    // Set before the tests, so that a font that fails one is not probed again at every draw.
    g.checked = true;
    if (!keptFigures_)
        return g;
    g.raw = QRawFont::fromFont(f.font);
    if (!g.raw.isValid())
        return g;
    const QString chars = QString::fromLatin1(kFigureChars);
    const QList<quint32> glyphs = g.raw.glyphIndexesForString(chars);
    const QList<QPointF> advances = g.raw.advancesForGlyphIndexes(glyphs);
    if (glyphs.size() != chars.size() || advances.size() != chars.size())
        return g;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (glyphs[i] == 0)
            return g;  // the font has no glyph of its own for it: the shaper would take another font's
        g.glyph[chars[i].unicode()] = glyphs[i];
        g.advance[chars[i].unicode()] = advances[i].x();
    }
    // Every ordered pair once, shaped as a line is: each glyph must come out as kept, where the
    // sum of the advances before it puts it, on one baseline, in this font.
    QString probe;
    // For the characters 0 and 1 alone this would give 00011011, which holds each of the four
    // ordered pairs.
    for (QChar a : chars)
        for (QChar b : chars)
            probe.append(a).append(b);
    QTextLayout layout(probe, f.font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    // The huge width is there to keep the probe on one line; a break would leave glyphs out and
    // fail the count below.
    line.setLineWidth(1e6);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs[0].rawFont() != g.raw)
        return g;
    const QList<quint32> shaped = runs[0].glyphIndexes();
    const QList<QPointF> at = runs[0].positions();
    if (shaped.size() != probe.size() || at.size() != probe.size())
        return g;
    // x is where plain addition puts the next glyph: with advances of 7, the third must be found
    // at 14.
    qreal x = 0;
    for (qsizetype i = 0; i < probe.size(); ++i) {
        const char16_t c = probe[i].unicode();
        if (shaped[i] != g.glyph[c] || std::abs(at[i].x() - x) > 1e-9 || at[i].y() != at[0].y())
            return g;
        x += g.advance[c];
    }
    if (std::abs(line.naturalTextWidth() - x) > 1e-9)
        return g;
    // The baseline's distance below the top of the line. Adding it to each glyph lets a run be
    // drawn from its top-left corner, the same point that drawStaticText takes.
    g.ascent = at[0].y();
    g.height = QFontMetricsF(f.font).height();
    g.run.setRawFont(g.raw);
    g.usable = true;
    return g;
}

// On true, f.figures.run holds the whole text and width its total advance. On false the caller
// must lay the text out, and width is not set.
bool TextCache::Compose(Font& f, const QString& text, qreal& width) const
{
    if (!f.figures.checked) {
        // Only a text of figures alone counts towards the check; any text is laid out until then.
        const QLatin1StringView figures(kFigureChars);
        for (const QChar c : text)
            if (!figures.contains(c))
                return false;
        // The count goes up before the comparison, so with a limit of 3 the fourth figure text
        // would start the check. Repeats of the same text count too.
        if (++f.figureTexts <= kFiguresBeforeCheck)
            return false;
    }
    FigureGlyphs& g = Figures(f);
    if (!g.usable)
        return false;
    const qsizetype n = text.size();
    g.glyphs.resize(std::size_t(n));
    g.positions.resize(std::size_t(n));
    qreal x = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // The size test comes first because it guards the array index. A zero glyph marks a
        // character outside the figures, which sends the whole text to the laid-out path.
        if (c >= g.glyph.size() || g.glyph[c] == 0)
            return false;
        g.glyphs[std::size_t(i)] = g.glyph[c];
        g.positions[std::size_t(i)] = QPointF(x, g.ascent);
        x += g.advance[c];
    }
    // setRawData does not copy: the run points into these two vectors, so they must stay unchanged
    // until it is drawn.
    g.run.setRawData(g.glyphs.data(), g.positions.data(), int(n));
    width = x;
    return true;
}

// Finds the top-left corner for the alignment flags; without any, the text goes to the box's top
// left. In a box at x 10 and 100 wide, a text of 40 starts at 70 when right-aligned and at 40 when
// centred. If clip comes back true, the painter has been saved and the caller must restore it.
void TextCache::Place(QPainter& p, const QRect& box, int flags, QSizeF size, QPointF& at, bool& clip)
{
    double x = box.x();
    if (flags & Qt::AlignRight)
        x = box.x() + box.width() - size.width();
    else if (flags & Qt::AlignHCenter)
        x = box.x() + (box.width() - size.width()) / 2.0;
    double y = box.y();
    if (flags & Qt::AlignBottom)
        y = box.y() + box.height() - size.height();
    else if (flags & Qt::AlignVCenter)
        y = box.y() + (box.height() - size.height()) / 2.0;
    at = QPointF(x, y);
    const bool fits = size.width() <= box.width() && size.height() <= box.height();
    clip = !fits && !(flags & Qt::TextDontClip);
    if (clip) {
        p.save();
        // Intersecting keeps whatever clip the painter already had, so a partial repaint does not
        // spill over.
        p.setClipRect(box, Qt::IntersectClip);
    }
}

void TextCache::Paint(QPainter& p, const QRect& box, int flags, const Laid& laid)
{
    QPointF at;
    bool clip = false;
    Place(p, box, flags, laid.size, at, clip);
    p.drawStaticText(at, laid.text);
    if (clip)
        p.restore();
}

void TextCache::PaintFigures(QPainter& p, const QRect& box, int flags, FigureGlyphs& g, qreal width)
{
    QPointF at;
    bool clip = false;
    Place(p, box, flags, QSizeF(width, g.height), at, clip);
    p.drawGlyphRun(at, g.run);
    if (clip)
        p.restore();
}

void TextCache::Draw(QPainter& p, const QRect& box, int flags, const QString& text)
{
    if (text.isEmpty())
        return;
    Font& f = For(p.font());
    if (qreal width = 0; Compose(f, text, width)) {
        PaintFigures(p, box, flags, f.figures, width);
        return;
    }
    Paint(p, box, flags, Plain(f, text));
}

const TextCache::Laid& TextCache::Plain(Font& f, const QString& text)
{
    auto it = f.plain.find(text);
    if (it == f.plain.end()) {
        // A full map is emptied whole instead of tracking which texts are old. This ends
        // references handed out earlier, so the callers draw theirs before asking again.
        if (f.plain.size() >= perFont_)
            f.plain.clear();
        it = f.plain.insert(text, LayOut(f.font, text));
    }
    return *it;
}

// Takes the text's top-left corner, not its baseline, and neither aligns nor clips. The returned
// advance tells where a following piece would start.
qreal TextCache::DrawAt(QPainter& p, QPointF at, const QString& text)
{
    if (text.isEmpty())
        return 0;
    Font& f = For(p.font());
    if (qreal width = 0; Compose(f, text, width)) {
        p.drawGlyphRun(at, f.figures.run);
        return width;
    }
    const Laid& laid = Plain(f, text);
    p.drawStaticText(at, laid.text);
    return laid.size.width();
}

// In a box 60 wide, figures of 59 are drawn from the glyph run, while figures of 59.4 go through
// the elided map.
void TextCache::DrawElided(QPainter& p, const QRect& box, int flags, const QString& text)
{
    if (text.isEmpty())
        return;
    Font& f = For(p.font());
    // Figures that fit are drawn whole; the margin keeps a width at the box's edge to the eliding
    // path, whose rounding decides it.
    if (qreal width = 0; Compose(f, text, width) && width <= box.width() - 1) {
        PaintFigures(p, box, flags, f.figures, width);
        return;
    }
    // The bar keeps width and text apart: without it, width 1 with "23" and width 12 with "3"
    // would share the key 123. The full text is in the key, so a hit skips the eliding as well.
    const QString key = QString::number(box.width()) + QLatin1Char('|') + text;
    auto it = f.elided.find(key);
    if (it == f.elided.end()) {
        if (f.elided.size() >= perFont_)
            f.elided.clear();
        const QString shown = ElideRight(f.font, QFontMetrics(f.font), text, box.width());
        it = f.elided.insert(key, LayOut(f.font, shown));
    }
    Paint(p, box, flags, *it);
}

}  // namespace ov
