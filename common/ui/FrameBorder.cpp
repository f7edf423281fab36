/*
 * Geometry and painting for thick window frames: separate functions that keep no state and take
 * the frame's thickness or hit code from the caller.
 */
#include "common/ui/FrameBorder.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

#include "common/ui/CBasePopWnd.h"

namespace ov {

void DrawFrameBorder(QPainter& painter, const QRect& window, int frameX, int frameY)
{
    // The clip is the outer rectangle less the inner one, so the fill below leaves the contents
    // alone. A 100 x 50 window with a frame of 4 keeps an untouched middle of 92 x 42.
    const QRegion band = QRegion(window).subtracted(QRegion(window.adjusted(frameX, frameY, -frameX, -frameY)));
    painter.save();
    painter.setClipRegion(band);
    painter.fillRect(window, QColor(64, 64, 64));
    painter.restore();
}

QRect SizableFrameRegion(int w, int h, int frameX, int frameY)
{
    const int a = frameX - 3;
    const int b = frameY;
    // QRect's two-point constructor includes its second corner, hence the -1 in each coordinate.
    // For 800 x 600 and a frame of 4, a is 1 and the corners are (1, 1) and (798, 598).
    return QRect(QPoint(a, a), QPoint(w - a - 1, h - b + 3 - 1));
}

void ApplySizableFrameRegion(QWidget& frame, int frameX, int frameY)
{
    if (frame.isMinimized())
        return;
    frame.setMask(QRegion(SizableFrameRegion(frame.width(), frame.height(), frameX, frameY)));
}

Qt::CursorShape SizingCursor(int hitCode)
{
    switch (hitCode) {
    case HTLEFT:
    case HTRIGHT:
        return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM:
        return Qt::SizeVerCursor;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return Qt::SizeFDiagCursor;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

QRect ReplayFrameCreationRect(const QRect& desktop, int frameX, int frameY)
{
    int w = 2 * frameX + 1274;
    int h = 2 * frameY + 834;
    int x = desktop.left() + (desktop.width() - w) / 2;
    int y = desktop.top() + (desktop.height() - h) / 2;
    // x and y were centred for the full size, so a clamped side must be placed again.
    if (desktop.width() < w) {
        w = desktop.width();
        x = desktop.left();
    }
    if (desktop.height() < h) {
        h = desktop.height() - 50;
        y = desktop.top();
    }
    return QRect(x, y, w, h);
}

}  // namespace ov
