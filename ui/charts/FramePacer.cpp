#include "ui/charts/FramePacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace ovui::charts {

// The thread's frame: when the last paint of any pacer ran, and the pacers whose paint is due at
// the frame's end.
class FrameClock {
public:
    static FrameClock& Instance()
    {
        // Never destroyed: a pacer may outlive the statics.
        static FrameClock* clock = new FrameClock;
        return *clock;
    }

    // Whether a request may paint at once: nothing is due and no pacer painted within a frame.
    bool Idle() const { return due_.empty() && (!since_.isValid() || since_.elapsed() >= FramePacer::kFrameMs); }
    void Painted() { since_.start(); }

    void Add(FramePacer* pacer)
    {
        due_.push_back(pacer);
        QTimer* timer = Timer();
        if (!timer->isActive()) {
            const qint64 passed = since_.isValid() ? since_.elapsed() : FramePacer::kFrameMs;
            timer->start(int(std::clamp<qint64>(FramePacer::kFrameMs - passed, 0, FramePacer::kFrameMs)));
        }
    }

    void Remove(FramePacer* pacer)
    {
        std::erase(due_, pacer);
        std::replace(running_.begin(), running_.end(), pacer, static_cast<FramePacer*>(nullptr));
    }

private:
    QTimer* Timer()
    {
        // Made on first use and gone with the application.
        if (!timer_) {
            timer_ = new QTimer(QCoreApplication::instance());
            timer_->setSingleShot(true);
            timer_->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
        }
        return timer_;
    }

    void Tick()
    {
        // What a paint asks for now is due at the next frame's end.
        running_.swap(due_);
        due_.clear();
        if (!running_.empty())
            since_.start();
        for (std::size_t i = 0; i < running_.size(); ++i)
            if (FramePacer* pacer = running_[i])
                pacer->Run();
        running_.clear();
    }

    QPointer<QTimer> timer_;
    QElapsedTimer since_;  // since the last paint; invalid before the first
    std::vector<FramePacer*> due_;
    std::vector<FramePacer*> running_;  // the tick's, a pacer gone meanwhile null
};

FramePacer::FramePacer(std::function<void()> paint) : paint_(std::move(paint)) {}

FramePacer::~FramePacer()
{
    FrameClock::Instance().Remove(this);
}

void FramePacer::Request()
{
    if (due_)
        return;  // the frame's end paints the latest state
    FrameClock& clock = FrameClock::Instance();
    if (clock.Idle()) {
        clock.Painted();
        Run();
        return;
    }
    due_ = true;
    clock.Add(this);
}

void FramePacer::Cancel()
{
    if (!due_)
        return;
    due_ = false;
    FrameClock::Instance().Remove(this);
}

void FramePacer::Run()
{
    due_ = false;
    ++runs_;
    paint_();
}

}  // namespace ovui::charts
