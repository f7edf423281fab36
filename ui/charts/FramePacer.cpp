#include "ui/charts/FramePacer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "ui/core/app/ScreenFrames.h"

namespace ovui::charts {

// The end of a frame on the screen's grid, to the microsecond: a timer descriptor set to that
// instant and watched by the thread's loop. A Qt timer is woken up to a millisecond after its time
// (its wait is counted in whole milliseconds), which every quote would carry to the screen; the
// relay reader hands the feed on less than that before the frame's end. Where no descriptor can
// be had, a Qt timer stands in.
class FrameTimer final : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    explicit FrameTimer(std::function<void()> tick)
        : QObject(QCoreApplication::instance()), tick_(std::move(tick)),
          fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (fd_ >= 0) {
            notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
            connect(notifier_, &QSocketNotifier::activated, this, [this] {
                std::uint64_t expirations;
                [[maybe_unused]] const auto r = ::read(fd_, &expirations, sizeof expirations);
                Fired();
            });
        } else {
            fallback_ = new QTimer(this);
            fallback_->setSingleShot(true);
            fallback_->setTimerType(Qt::PreciseTimer);
            connect(fallback_, &QTimer::timeout, this, [this] { Fired(); });
        }
    }

    ~FrameTimer() override
    {
        delete notifier_;
        if (fd_ >= 0)
            ::close(fd_);
    }

    void Start(Clock::time_point at)
    {
        if (fd_ >= 0) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
            itimerspec spec{};
            spec.it_value.tv_sec = time_t(ns / 1'000'000'000);
            spec.it_value.tv_nsec = long(ns % 1'000'000'000);
            if (::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr) == 0)
                return;
        }
        if (!fallback_)
            return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now());
        fallback_->start(std::max(left, std::chrono::milliseconds(0)));
    }

private:
    void Fired() { tick_(); }

    const std::function<void()> tick_;
    const int fd_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* fallback_ = nullptr;
};

// The thread's frames: when a pacer last painted, and the pacers whose paint is due at the
// current frame's end. The frames lie on the screen's grid (ScreenFrameEnd), the relay reader's
// too: the feed it hands on just before a frame's end is painted at that end, and a timer that
// fires late does not push later frames back. When the feed's road was longer than the reader's
// lead (a busy machine), part of it reaches the windows just after the frame's end: a window that
// was not painted at that end and asks within kLate of it paints at once, once; so does a request
// that finds nothing painted in the new frame. Neither waits a whole frame more.
class FrameClock {
    using Clock = std::chrono::steady_clock;
    // How long after a frame end's paints a window's new copy still counts as that frame's feed.
    static constexpr std::chrono::microseconds kLate{2000};

public:
    static FrameClock& Instance()
    {
        // Never destroyed: a pacer may outlive the statics.
        static FrameClock* clock = new FrameClock;
        return *clock;
    }

    // Whether a request may paint at once: nothing is due and nothing was painted in this frame.
    bool Idle() const
    {
        const Clock::time_point now = Clock::now();
        return due_.empty() && (!painted_ || *painted_ < ScreenFrameEnd(now) - kScreenFrame);
    }
    // Whether a request comes with the rest of the last frame end's feed: not from inside its
    // paints, within kLate of their end, and the pacer has not painted since they began.
    bool Late(const std::optional<Clock::time_point>& ran) const
    {
        return !ticking_ && tick_ && Clock::now() - tick_->second < kLate && (!ran || *ran < tick_->first);
    }
    // A paint at once.
    void Paint(FramePacer& pacer)
    {
        painted_ = Clock::now();
        pacer.Run();
    }

    void Add(FramePacer* pacer)
    {
        due_.push_back(pacer);
        FrameTimer* timer = Timer();
        if (!armed_) {
            armed_ = true;
            timer->Start(ScreenFrameEnd(Clock::now()));
        }
    }

    void Remove(FramePacer* pacer)
    {
        std::erase(due_, pacer);
        std::replace(running_.begin(), running_.end(), pacer, static_cast<FramePacer*>(nullptr));
    }

private:
    FrameTimer* Timer()
    {
        // Made on first use and gone with the application; a new one is not yet set.
        if (!timer_) {
            timer_ = new FrameTimer([this] { Tick(); });
            armed_ = false;
        }
        return timer_;
    }

    void Tick()
    {
        armed_ = false;
        // What a paint asks for now is due at the next frame's end.
        running_.swap(due_);
        due_.clear();
        if (running_.empty())
            return;
        const Clock::time_point start = Clock::now();
        painted_ = start;
        ticking_ = true;
        for (std::size_t i = 0; i < running_.size(); ++i)
            if (FramePacer* pacer = running_[i])
                pacer->Run();
        ticking_ = false;
        tick_ = {start, Clock::now()};
        running_.clear();
    }

    QPointer<FrameTimer> timer_;
    bool armed_ = false;  // the timer is set for the current frame's end
    std::optional<Clock::time_point> painted_;  // the last paint; none before the first
    std::optional<std::pair<Clock::time_point, Clock::time_point>> tick_;  // the last end's paints: start, end
    bool ticking_ = false;                                                 // they run now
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
    if (clock.Idle() || clock.Late(ranAt_)) {
        clock.Paint(*this);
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
    ranAt_ = std::chrono::steady_clock::now();
    paint_();
}

}  // namespace ovui::charts
