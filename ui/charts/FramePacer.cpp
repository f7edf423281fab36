#include "ui/charts/FramePacer.h"

namespace ovui::charts {

FramePacer::FramePacer(std::function<void()> paint) : paint_(std::move(paint))
{
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frame_, &QTimer::timeout, [this] {
        if (due_)
            Run();
    });
}

void FramePacer::Request()
{
    if (due_)
        return;  // the frame's end paints the latest state
    const qint64 passed = since_.isValid() ? since_.elapsed() : kFrameMs;
    if (passed >= kFrameMs) {
        Run();
        return;
    }
    due_ = true;
    frame_.start(int(kFrameMs - passed));
}

void FramePacer::Run()
{
    due_ = false;
    ++runs_;
    since_.start();
    paint_();
}

}  // namespace ovui::charts
