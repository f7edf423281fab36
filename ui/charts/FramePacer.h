#pragma once
// Holds a window's repaints to one a frame: a trade stream moves the newest bar hundreds of times a
// second, but the screen shows one frame each 16 ms. Request() paints at once when the window has
// not painted for a frame, else marks the paint due and runs it once when the frame has passed, so a
// burst between two frames costs one paint and the last state is always drawn. GUI thread.
#include <functional>

#include <QTimer>

namespace ovui::charts {

class FramePacer {
public:
    static constexpr int kFrameMs = 16;

    explicit FramePacer(std::function<void()> paint);
    void Request();
    // A due paint is dropped (a load that repaints everything made it moot).
    void Cancel() { due_ = false; }
    // Paints run so far.
    int Runs() const { return runs_; }

private:
    void Run();

    std::function<void()> paint_;
    QTimer frame_;  // runs for a frame after each paint
    bool due_ = false;
    int runs_ = 0;
};

}  // namespace ovui::charts
