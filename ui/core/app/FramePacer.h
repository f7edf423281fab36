#pragma once
// Holds a window's repaints to one a frame: a trade stream moves the newest bar hundreds of times a
// second, but the screen shows one frame each 16 ms. Request() paints at once when no window has
// painted for a frame, else marks the paint due and runs it once when the frame has passed, so a
// burst between two frames costs one paint and the last state is always drawn.
//
// Every pacer of the thread keeps the one frame: the paints due in a frame run together at its
// end, so the panes of a busy screen are drawn in one pass a frame (one wake-up, one flush of the
// window) instead of each at its own moment. The frames lie on the program's frame
// grid (ui/core/app/FrameGrid.h), where the relay reader hands the feed on just before each end. The
// frame's timer runs only while a paint is due: a feed that asks about once a frame paints as it
// asks, and the thread is not woken a frame after every paint to find nothing due. GUI thread.
#include <chrono>
#include <functional>
#include <optional>

#include "ui/core/app/FrameGrid.h"

namespace ovui {

class FramePacer {
public:
    static constexpr int kFrameMs = int(kGridFrame.count());

    explicit FramePacer(std::function<void()> paint);
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    void Request();
    // A due paint is dropped (a load that repaints everything made it moot).
    void Cancel();
    // Paints run so far.
    int Runs() const { return runs_; }

private:
    friend class FrameClock;
    void Run();

    std::function<void()> paint_;
    std::optional<std::chrono::steady_clock::time_point> ranAt_;  // the last paint
    bool due_ = false;
    int runs_ = 0;
};

}  // namespace ovui
