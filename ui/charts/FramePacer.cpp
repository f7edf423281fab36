#include "ui/charts/FramePacer.h"

namespace ovui::charts {

FramePacer::FramePacer(std::function<void()> paint) : paint_(std::move(paint))
{
    frame_.setSingleShot(true);
    frame_.setInterval(kFrameMs);
    QObject::connect(&frame_, &QTimer::timeout, [this] {
        if (due_)
            Run();
    });
}

void FramePacer::Request()
{
    if (frame_.isActive()) {
        due_ = true;
        return;
    }
    Run();
}

void FramePacer::Run()
{
    due_ = false;
    ++runs_;
    paint_();
    frame_.start();
}

}  // namespace ovui::charts
