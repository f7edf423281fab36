#include "common/ui/ElideText.h"

namespace ov {

namespace {

// Whether `text` surely fits in `width`: no character that elidedText treats apart (controls, the
// variant separator 0x9c, surrogates) or that the font lacks (a fallback face has advances of its
// own), no spacing or stretch added to the font's advances, and every character at its widest.
bool SurelyFits(const QFont& font, const QFontMetrics& metrics, const QString& text, int width)
{
    const bool plainSpacing = font.wordSpacing() == 0 &&
                              (font.letterSpacing() == 0 ||
                               (font.letterSpacingType() == QFont::PercentageSpacing && font.letterSpacing() == 100));
    if (!plainSpacing || (font.stretch() != QFont::AnyStretch && font.stretch() != QFont::Unstretched))
        return false;
    const qsizetype widest = metrics.maxWidth() + 1;
    if (widest <= 1 || text.size() > width / widest)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || c.isSurrogate() || !metrics.inFont(c))
            return false;
    }
    return true;
}

}  // namespace

QString ElideRight(const QFont& font, const QFontMetrics& metrics, const QString& text, int width)
{
    if (SurelyFits(font, metrics, text, width))
        return text;
    return metrics.elidedText(text, Qt::ElideRight, width);
}

}  // namespace ov
