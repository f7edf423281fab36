#pragma once
// Where the training and practice frames open on a desktop: their client size plus the sizing
// frame, centred; a desktop too narrow gives its full width at x 0, one too low its height less 50
// at y 0. Any thread.
#include <algorithm>

#include <QRect>

namespace ovui::training {

inline QRect PlaceFrame(const QRect& desktop, int clientWidth, int clientHeight, int border)
{
    const int w = clientWidth + 2 * border, h = clientHeight + 2 * border;
    QRect r(desktop.left() + (desktop.width() - w) / 2, desktop.top() + (desktop.height() - h) / 2, w, h);
    if (desktop.width() < w) {
        r.setLeft(desktop.left());
        r.setWidth(desktop.width());
    }
    if (desktop.height() < h) {
        r.moveTop(desktop.top());
        r.setHeight(std::max(0, desktop.height() - 50));
    }
    return r;
}

}  // namespace ovui::training
