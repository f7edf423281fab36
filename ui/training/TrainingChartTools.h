#pragma once
// What the mouse does over the training chart with each drawing tool: 141 zooms by a drag (and
// shows the cross-hair), 143 adds a horizontal line, 144 a trend line, 145 a vertical line on both
// zones, 149 clears both zones' lines. It works on the candle and volume zones' lookups in the
// host's logical coordinates and tells the host what to change; the host draws the guides it
// reports and applies the view range. The line lists are the zones' own and change only here and
// through the zones' ReplaceStrategyLines, both on the GUI thread: the back-test hands its lines
// over whole, so no list is shared with its thread. GUI thread only.
#include <optional>
#include <string_view>

#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>

#include "ui/training/COVChartCandleObj.h"
#include "ui/training/COVChartVolumeObj.h"

namespace ovui::training {

// The visible bars [start, end), newest bar = index 0.
struct ViewRange {
    int end = 0;
    int start = 0;
    bool operator==(const ViewRange&) const = default;
};

// The view after a zoom drag from the bar under the anchor (i1) to the one under the release (i2):
// the same bar, or a right-to-left drag shorter than 20 units, shows all bars; otherwise the span,
// its newer end widened by one and kept within the bars.
ViewRange ZoomByDrag(int i1, int i2, int anchorX, int releaseX, int barCount);

// The view after the zoom slider moved to `position`: its end; at least one bar.
ViewRange ViewAtSlider(int position, int viewStart);
// The scroll bar's position after a scroll code (SB_*): a line or a page either way, the tracked
// position, or unchanged; kept within [minPos, maxPos].
int ScrollPosition(int code, int trackPos, int current, int page, int minPos, int maxPos);
// The view at a scroll position: start = limit - position (0 when negative), the width kept.
ViewRange ViewAtScroll(int limit, int position, int viewWidth);
// The day tooltip's text and box: the text's size inflated by 10 on every side, 5 right of and
// below the cursor, moved 160 to the left when its left edge plus 150 passes the area's right.
QString DayTooltipText(const ov::TICK& bar, std::string_view period);
QRect DayTooltipBox(QSize textSize, QPoint cursor, int areaRight);
// The tooltip shows when the value under the cursor lies strictly within the bar's low and high,
// widened by a hair.
bool TooltipShows(const ov::TICK& bar, std::int64_t value);

// The scroll bar's deferred apply: a scroll stores the position and asks for the 1-ms timer; the
// timer applies a changed position once and is stopped, so no timer runs while nothing is pending.
class ScrollApply {
public:
    // True: arm the timer (a change is pending now).
    bool Scrolled(int position);
    // On the timer: the view to apply when the position changed since the last apply; the caller
    // stops the timer afterwards in every case.
    std::optional<ViewRange> OnTimer(int limit, int viewWidth);
    bool Pending() const { return pending_; }
    // A load or a new day resets the bar.
    void Reset(int position);

private:
    int position_ = 0;
    int applied_ = 0;
    bool pending_ = false;
};

class TrainingChartTools {
public:
    static constexpr int kZoom = 141;
    static constexpr int kHorizontal = 143;
    static constexpr int kTrend = 144;
    static constexpr int kVertical = 145;
    static constexpr int kClear = 149;

    TrainingChartTools(COVChartCandleObj& candle, COVChartVolumeObj& volume);

    // What the host does after a mouse event.
    struct Effect {
        bool repaint = false;           // redraw the chart area (lines changed, guides gone)
        std::optional<ViewRange> view;  // apply this view range (zoom)
    };

    // 149 removes every line of both zones and repaints; any other id becomes the tool.
    Effect SetTool(int tool);
    int Tool() const { return tool_; }

    Effect LeftDown(QPoint logical);
    Effect LeftUp(QPoint logical);
    Effect Move(QPoint logical);
    Effect RightDown();

    // The guides of the current tool at the last mouse point, drawn with XOR over the window's
    // surface (logical coordinates) after the host restored it from its copy: the zoom tool's
    // red cross-hair with the bar's date and the value, and its cyan band while dragging; the line
    // tools' blue guide with its value, date or the trend's change.
    void DrawGuides(QPainter& dc) const;

    // The plot of the candle zone (its rectangle without the value axis).
    QRect Plot() const;
    bool Dragging() const { return dragging_; }
    QPoint Anchor() const { return anchor_; }
    QPoint LastPoint() const { return last_; }
    void ForgetLastPoint() { last_ = {-1, -1}; }

private:
    COVChartCandleObj& candle_;
    COVChartVolumeObj& volume_;
    int tool_ = kZoom;
    QPoint anchor_;
    bool dragging_ = false;
    QPoint last_{-1, -1};
};

}  // namespace ovui::training
