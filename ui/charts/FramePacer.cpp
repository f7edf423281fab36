#include "ui/charts/FramePacer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace ovui::charts {

// The thread's frame: when the current frame began, and the pacers whose paint is due at its end.
// A busy screen's frames follow one another on a fixed 16 ms grid: a timer that fires late (it is
// woken to the millisecond, behind other events) does not push every later frame back, so a
// change waits at most a frame for its paint, not a frame and the timers' lateness.
class FrameClock {
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kFrame = std::chrono::milliseconds(FramePacer::kFrameMs);

public:
    static FrameClock& Instance()
    {
        // Never destroyed: a pacer may outlive the statics.
        static FrameClock* clock = new FrameClock;
        return *clock;
    }

    // Whether a request may paint at once: nothing is due and no pacer painted within a frame.
    bool Idle() const { return due_.empty() && (!frame_ || Clock::now() - *frame_ >= kFrame); }
    // A paint at once begins a frame.
    void Painted() { frame_ = Clock::now(); }

    void Add(FramePacer* pacer)
    {
        due_.push_back(pacer);
        QTimer* timer = Timer();
        if (!timer->isActive()) {
            // The frame's end, to the millisecond below it: a timer is woken a little late rather
            // than early.
            const auto left = frame_ ? *frame_ + kFrame - Clock::now() : Clock::duration::zero();
            timer->start(int(std::clamp<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count(), 0,
                                                FramePacer::kFrameMs)));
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
        if (!running_.empty()) {
            // The next frame on the grid; a new grid after a quiet spell.
            const Clock::time_point now = Clock::now();
            const Clock::time_point next = frame_ ? *frame_ + kFrame : now;
            frame_ = now - next < kFrame ? next : now;
        }
        for (std::size_t i = 0; i < running_.size(); ++i)
            if (FramePacer* pacer = running_[i])
                pacer->Run();
        running_.clear();
    }

    QPointer<QTimer> timer_;
    std::optional<Clock::time_point> frame_;  // the current frame's start; none before the first paint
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
