#pragma once
// A painter's font and pen set only when they change, each colour's pen made once. QPainter's
// setPen(QColor) makes a pen (an allocation) on every call, and setFont resolves and copies the
// font on every call: a window that draws a few hundred cells a frame in a handful of fonts and
// colours paid both for every cell. One per window, GUI thread only; Begin() at the start of each
// paint, and every font and pen of that paint set through it.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <vector>

namespace ov {

class PaintCache {
public:
    // A new painter (or one whose font was set around the cache).
    void Begin() { font_ = nullptr; }
    // `font` lives at least as long as the paint (a member of the window): it is known by address.
    void SetFont(QPainter& p, const QFont& font)
    {
        if (font_ == &font)
            return;
        p.setFont(font);
        font_ = &font;
    }
    // The pen QPainter::setPen(colour) makes, kept.
    void SetPen(QPainter& p, const QColor& colour)
    {
        for (const QPen& pen : pens_)
            if (pen.color() == colour) {
                p.setPen(pen);
                return;
            }
        pens_.emplace_back(colour.isValid() ? colour : QColor(Qt::black));
        p.setPen(pens_.back());
    }

private:
    const QFont* font_ = nullptr;
    std::vector<QPen> pens_;  // the window's few colours
};

}  // namespace ov
