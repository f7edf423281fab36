#pragma once
// Laid-out texts kept between repaints. A window that draws the same texts frame after frame (an
// order book, a tile of quotes) lays each text out once, as a QStaticText, and draws it from here
// while it stays the same; a changed text is laid out once more. Drawn as QPainter::drawText draws
// a single line in a box: aligned left, right or centred, vertically centred (or top, bottom),
// clipped to the box when it does not fit. One cache per window, GUI thread only.
//
// Figures (digits with their commas, points, signs, colons and percent signs: prices, quantities,
// rates, times) change with every quote, and shaping each new one was most of a busy window's
// text cost. They are drawn as glyph runs put together from each character's glyph and advance,
// looked up once per font, so a new number is never shaped. A font is used this way only after
// one shaping of every pair of those characters placed each glyph where the plain sum of advances
// does (no kerning, no ligature among them); otherwise its figures are laid out as any text. That
// check costs about as much as laying out a dozen texts, so a font's first texts of figures are
// laid out as any text (the same pixels) and the check waits until the font has drawn
// kFiguresBeforeCheck of them: a window that shows a few figures never pays it.
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <array>
#include <vector>

class QPainter;

namespace ov {

class TextCache {
public:
    // Past `perFont` texts in one font the cache starts again: prices that move all day would
    // otherwise pile up.
    // `keptFigures` false lays figures out as any text (the tests' reference).
    explicit TextCache(int perFont = 1024, bool keptFigures = true) : perFont_(perFont), keptFigures_(keptFigures) {}

    // Draws `text` in the painter's font and pen within `box` as drawText(box, flags, text) with
    // Qt::TextSingleLine.
    void Draw(QPainter& p, const QRect& box, int flags, const QString& text);
    // The same, the text elided at its right end to the box's width first (Qt::ElideRight).
    void DrawElided(QPainter& p, const QRect& box, int flags, const QString& text);
    // Draws `text` with its line's top left at `at`, unclipped, as drawStaticText does; its advance.
    qreal DrawAt(QPainter& p, QPointF at, const QString& text);

    void Clear() { fonts_.clear(); }

    // The characters drawn from kept glyphs when the font allows it.
    static constexpr char kFigureChars[] = "0123456789,.+-%: ";
    // Texts of figures alone a font lays out as any text before its figures are checked.
    static constexpr int kFiguresBeforeCheck = 16;
    // Whether `font`'s figures are drawn from kept glyphs (tests).
    bool FiguresKept(const QFont& font) { return Figures(For(font)).usable; }
    // Whether `font`'s figures were checked yet (tests; checks nothing).
    bool FiguresChecked(const QFont& font) { return For(font).figures.checked; }

private:
    struct Laid {
        QStaticText text;
        QSizeF size;
    };
    // One font's figure glyphs: index and advance by character, the line's ascent and height.
    struct FigureGlyphs {
        bool checked = false;
        bool usable = false;
        QRawFont raw;
        std::array<quint32, 128> glyph{};
        std::array<qreal, 128> advance{};
        qreal ascent = 0, height = 0;
        // The run drawn last; its glyphs and positions are kept for the next to reuse.
        QGlyphRun run;
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;
    };
    struct Font {
        QFont font;
        QHash<QString, Laid> plain;
        QHash<QString, Laid> elided;  // by the text with the box's width in front
        FigureGlyphs figures;
        int figureTexts = 0;  // texts of figures alone drawn before the check
    };
    Font& For(const QFont& font);
    const Laid& Plain(Font& f, const QString& text);
    FigureGlyphs& Figures(Font& f) const;
    // Puts `text` together from kept glyphs into the font's run; false when a character is not a
    // figure (or the font's figures are not kept). `width` is the line's advance.
    bool Compose(Font& f, const QString& text, qreal& width) const;
    static void Place(QPainter& p, const QRect& box, int flags, QSizeF size, QPointF& at, bool& clip);
    static void Paint(QPainter& p, const QRect& box, int flags, const Laid& laid);
    static void PaintFigures(QPainter& p, const QRect& box, int flags, FigureGlyphs& g, qreal width);
    static Laid LayOut(const QFont& font, const QString& text);

    int perFont_;
    bool keptFigures_;
    std::vector<Font> fonts_;
};

}  // namespace ov
