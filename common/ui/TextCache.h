#pragma once
// Laid-out texts kept between repaints. A window that draws the same texts frame after frame (an
// order book, a tile of quotes) lays each text out once, as a QStaticText, and draws it from here
// while it stays the same; a changed text is laid out once more. Drawn as QPainter::drawText draws
// a single line in a box: aligned left, right or centred, vertically centred (or top, bottom),
// clipped to the box when it does not fit. One cache per window, GUI thread only.
#include <QFont>
#include <QHash>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <vector>

class QPainter;

namespace ov {

class TextCache {
public:
    // Past `perFont` texts in one font the cache starts again: prices that move all day would
    // otherwise pile up.
    explicit TextCache(int perFont = 1024) : perFont_(perFont) {}

    // Draws `text` in the painter's font and pen within `box` as drawText(box, flags, text) with
    // Qt::TextSingleLine.
    void Draw(QPainter& p, const QRect& box, int flags, const QString& text);
    // The same, the text elided at its right end to the box's width first (Qt::ElideRight).
    void DrawElided(QPainter& p, const QRect& box, int flags, const QString& text);

    void Clear() { fonts_.clear(); }

private:
    struct Laid {
        QStaticText text;
        QSizeF size;
    };
    struct Font {
        QFont font;
        QHash<QString, Laid> plain;
        QHash<QString, Laid> elided;  // by the text with the box's width in front
    };
    Font& For(const QFont& font);
    static void Paint(QPainter& p, const QRect& box, int flags, const Laid& laid);
    static Laid LayOut(const QFont& font, const QString& text);

    int perFont_;
    std::vector<Font> fonts_;
};

}  // namespace ov
