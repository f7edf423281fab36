#pragma once
// Holds a window's repaints to one a frame: a trade stream moves the newest bar hundreds of times a
// second, but the screen shows one frame each 16 ms. Request() paints at once when the window has
// not painted for a frame, else marks the paint due and runs it once when the frame has passed, so a
// burst between two frames costs one paint and the last state is always drawn. The timer runs only
// while a paint is due: a feed that asks about once a frame paints as it asks, and the thread is not
// woken a frame after every paint to find nothing due. GUI thread.
#include <functional>

#include <QElapsedTimer>
#include <QTimer>

namespace ovui::charts {

class FramePacer {
public:
    static constexpr int kFrameMs = 16;

    explicit FramePacer(std::function<void()> paint);
    void Request();
    // A due paint is dropped (a load that repaints everything made it moot).
    void Cancel()
    {
        due_ = false;
        frame_.stop();
    }
    // Paints run so far.
    int Runs() const { return runs_; }

private:
    void Run();

    std::function<void()> paint_;
    QTimer frame_;         // runs while a paint is due, until a frame has passed since the last
    QElapsedTimer since_;  // since the last paint; invalid before the first
    bool due_ = false;
    int runs_ = 0;
};

}  // namespace ovui::charts
