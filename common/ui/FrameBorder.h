#pragma once
// What the sizable top-level frames of the program share (the main frame and the replay, training
// and practice frames): a thick frame painted dark grey instead of the system's, a window region
// that cuts all but 3 pixels of that frame away, and the replay frame's first placement. The
// resize hit test on the frame's bands is CBasePopWnd::HitTestResizeBorder. GUI thread only.
#include <QRect>
#include <Qt>

class QPainter;
class QWidget;

namespace ov {

// The thickness of a sizable window's frame, in pixels (the system metrics of the classic frame).
inline constexpr int kSizingFrameX = 4;
inline constexpr int kSizingFrameY = 4;

// Fills the band between `window` and `window` deflated by frameX x frameY with RGB(64, 64, 64).
void DrawFrameBorder(QPainter& painter, const QRect& window, int frameX = kSizingFrameX, int frameY = kSizingFrameY);
// The region a w x h sizable frame keeps: with a = frameX - 3 and b = frameY, from (a, a) to
// (w - a, h - b + 3), both ends exclusive; the same a is used for the top.
QRect SizableFrameRegion(int w, int h, int frameX = kSizingFrameX, int frameY = kSizingFrameY);
// Sets that region as the widget's mask from its current size; a minimised widget is left alone.
void ApplySizableFrameRegion(QWidget& frame, int frameX = kSizingFrameX, int frameY = kSizingFrameY);
// The cursor over a sizing band by its hit-test code: left and right the horizontal arrow, top and
// bottom the vertical one, top-left and bottom-right the diagonal from top-left, top-right and
// bottom-left the other diagonal; the arrow for any other code.
Qt::CursorShape SizingCursor(int hitCode);
// The replay frame's creation rectangle on `desktop`: 1274 x 834 inside its frame, centred; the
// desktop's width at x 0 when it is narrower, its height less 50 at y 0 when it is lower.
QRect ReplayFrameCreationRect(const QRect& desktop, int frameX = kSizingFrameX, int frameY = kSizingFrameY);

}  // namespace ov
