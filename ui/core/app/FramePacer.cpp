#include "ui/core/app/FramePacer.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "ui/core/app/FrameFeed.h"
#include "ui/core/app/FrameGrid.h"
#include "ui/core/app/FrameTimer.h"

namespace ovui {

// The thread's frames: when a pacer last painted, and the pacers whose paint is due at the
// current frame's end. The frames lie on the program's frame grid (GridFrameEnd), the relay reader's
// too: the feed it hands on just before a frame's end is painted at that end, and a timer that
// fires late does not push later frames back. When the feed's road was longer than the reader's
// lead (a busy machine), part of it reaches the windows just after the frame's end: a window that
// was not painted at that end and asks within kLate of it paints at once, once, also when nothing
// was due at that end and another window has painted since; so does a request that finds nothing
// painted in the new frame. Neither waits a whole frame more. When the feed handed on for a
// frame is still on its way at the frame's end (a busy machine), that end's paints wait for it, up
// to kFeedWait: painted without it, the windows would show it only at the next end. While the
// machine counts as busy (feed::RecentlyLate) the feed comes in parts, and a part can be held up
// on its road for a scheduler tick or more: the end's paints wait for it kBusyFeedWait only, so
// the frame's older feed is not held back with it, and a window painted in the last paints of the
// due pacers that asks again within kBusyLate of them paints at once.
class FrameClock {
    using Clock = std::chrono::steady_clock;
    // How long after a frame end's paints a window's new copy still counts as that frame's feed.
    static constexpr std::chrono::microseconds kLate{2000};
    // How long a frame end's paints wait for the frame's feed on its way.
    static constexpr std::chrono::microseconds kFeedWait{8000};
    // On a busy machine: the wait, and how long after the end a part of the feed held up on its
    // road is still painted at once. The road of the part handed on last takes well under a
    // millisecond unless a thread on it is held up; the scheduler's tick is 4 ms at 250 Hz.
    static constexpr std::chrono::microseconds kBusyFeedWait{1500};
    static constexpr std::chrono::microseconds kBusyLate{8000};

public:
    static FrameClock& Instance()
    {
        // Never destroyed: a pacer may outlive the statics.
        static FrameClock* clock = new FrameClock;
        return *clock;
    }

    // Whether a request at `now` may paint at once: nothing is due and nothing was painted in its
    // frame. The request's one time stands for all of its decisions: read apart, a request just
    // before a frame's end could be found due at that end and then be timed for the next one.
    bool Idle(Clock::time_point now) const
    {
        return due_.empty() && (!painted_ || *painted_ < GridFrameEnd(now) - kGridFrame);
    }
    // Whether a request comes with the rest of the feed handed on for the last frame end: within
    // kLate of that end (of its paints' end, when they ran), not from inside those paints, and the
    // pacer has not painted since they began (since the end, when none ran at it). On a busy
    // machine within kBusyLate, and a pacer painted in those paints may paint at once again: each
    // part of the feed held up is painted as it comes, the one a waiting request's paints brought
    // as well as the one the end's did not wait for.
    bool Late(const std::optional<Clock::time_point>& ran, Clock::time_point now) const
    {
        if (ticking_ || waiting_)
            return false;
        const Clock::time_point end = GridFrameEnd(now) - kGridFrame;
        const bool ticked = tick_ && tick_->first >= end;
        const bool busy = feed::RecentlyLate(now);
        if (now - (ticked ? tick_->second : end) >= (busy ? kBusyLate : kLate))
            return false;
        if (!ran || *ran < (ticked ? tick_->first : end))
            return true;
        return busy && ticked && *ran <= tick_->second;
    }
    // A paint at once.
    void Paint(FramePacer& pacer)
    {
        painted_ = Clock::now();
        pacer.Run();
    }

    // A due paint; `soon`: it would have painted at once but for the feed on its way, and paints
    // when that arrives.
    void Add(FramePacer* pacer, Clock::time_point now, bool soon)
    {
        due_.push_back(pacer);
        FrameTimer* timer = Timer();
        if (soon && !waiting_)
            WaitForFeed(now + FeedWait(now));
        else if (!armed_ && !waiting_) {
            armed_ = true;
            timer->Start(end_ = GridFrameEnd(now));
        }
    }

    void Remove(FramePacer* pacer)
    {
        std::erase(due_, pacer);
        std::replace(running_.begin(), running_.end(), pacer, static_cast<FramePacer*>(nullptr));
    }

private:
    static std::chrono::microseconds FeedWait(Clock::time_point now)
    {
        return feed::RecentlyLate(now) ? kBusyFeedWait : kFeedWait;
    }

    FrameTimer* Timer()
    {
        // Made on first use and gone with the application; a new one is not yet set.
        if (!timer_) {
            timer_ = new FrameTimer(
                [this] {
                    if (armed_ || waiting_)  // else a wait's bound that the feed's arrival made moot
                        Tick();
                },
                QCoreApplication::instance());
            armed_ = waiting_ = false;
        }
        return timer_;
    }

    // The due paints run once the feed on its way has reached the windows, or at `until`.
    void WaitForFeed(Clock::time_point until)
    {
        waiting_ = true;
        armed_ = false;
        timer_->Start(until);
        feed::WhenArrived([this, wait = ++waits_] {
            if (waiting_ && wait == waits_)
                Tick();
        });
    }

    void Tick()
    {
        armed_ = false;
        const Clock::time_point now = Clock::now();
        if (!waiting_ && feed::OnItsWay(now)) {
            if (const Clock::time_point until = end_ + FeedWait(now); now < until) {
                WaitForFeed(until);
                return;
            }
        }
        waiting_ = false;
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
    bool armed_ = false;                        // the timer is set for the current frame's end
    Clock::time_point end_;                     // the frame end it was set for
    bool waiting_ = false;                      // that end's paints wait for the feed on its way
    std::uint64_t waits_ = 0;                   // such waits so far: an arrival ends its own only
    std::optional<Clock::time_point> painted_;  // the last paint; none before the first
    // The last paints of the due pacers (at an end, or of a request that waited for the feed):
    // start, end.
    std::optional<std::pair<Clock::time_point, Clock::time_point>> tick_;
    bool ticking_ = false;  // they run now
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
    const auto now = std::chrono::steady_clock::now();
    // At once, unless the feed handed on for the frame is still on its way: painted now, the
    // window would show it only at the next frame's end.
    const bool atOnce = clock.Idle(now) || clock.Late(ranAt_, now);
    if (atOnce && !feed::OnItsWay(now)) {
        clock.Paint(*this);
        return;
    }
    due_ = true;
    clock.Add(this, now, atOnce);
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

}  // namespace ovui
