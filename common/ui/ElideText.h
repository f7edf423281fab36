#pragma once
// A line cut at its right end to a width, as QFontMetrics::elidedText(text, Qt::ElideRight, width)
// cuts it, without laying the text out when it plainly fits: each character the font has, none
// wider than the font's widest advance (and a pixel for hinting), the whole cannot pass the width.
// Laying a text out loads every glyph's advance, and drawing it lays it out once more: a header or a
// field whose label has room was paying twice in its first frame. GUI thread only.
#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace ov {

// `metrics` are `font`'s on the device drawn on (a painter's font and fontMetrics()).
QString ElideRight(const QFont& font, const QFontMetrics& metrics, const QString& text, int width);

}  // namespace ov
