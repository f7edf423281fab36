#pragma once
// What the mouse does over the training chart with each drawing tool: 141 zooms by a drag (and
// shows the cross-hair), 143 adds a horizontal line, 144 a trend line, 145 a vertical line on both
// zones, 149 clears both zones' lines. It works on the candle and volume zones' lookups in the
// host's logical coordinates and tells the host what to change; the host draws the guides it
// reports and applies the view range. The line lists are the zones' own and change only here and
// through the zones' ReplaceStrategyLines, both on the GUI thread: the back-test hands its lines
// over whole, so no list is shared with its thread. GUI thread only.
#include <optional>

#include <QPoint>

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
