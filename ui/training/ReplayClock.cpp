#include "ui/training/ReplayClock.h"

#include <algorithm>

namespace ovui::training {

ReplayClock::ReplayClock(ReplayBook& book) : book_(book) {}

ReplayClock::~ReplayClock()
{
    timer_.kill();
}

void ReplayClock::SetHeaderListener(std::function<void()> listener)
{
    std::lock_guard lock(mutex_);
    headerListener_ = std::move(listener);
    headerPosted_ = false;
}

void ReplayClock::Start()
{
    started_ = true;
    if (playing_)
        timer_.start(kReplayStepMs, [this] { Step(); });
    else
        timer_.kill();
}

void ReplayClock::Stop()
{
    started_ = false;
    timer_.kill();
}

void ReplayClock::SetPlaying(bool playing)
{
    playing_ = playing;
    FollowPlaying();
}

void ReplayClock::FollowPlaying()
{
    if (!started_)
        return;
    if (!playing_)
        timer_.kill();
    else if (!timer_.isRunning())
        timer_.start(kReplayStepMs, [this] { Step(); });
}

void ReplayClock::NewStock()
{
    std::lock_guard lock(mutex_);
    ready_ = false;
    book_.Reset();
    nextTick_ = nextSnapshot_ = 0;
    day_.reset();
    // The header's quote was the stock before's.
    header_ = ov::CPKT();
}

void ReplayClock::NotReady()
{
    std::lock_guard lock(mutex_);
    ready_ = false;
}

void ReplayClock::Load(std::shared_ptr<const ReplayDay> day, bool playing)
{
    {
        std::lock_guard lock(mutex_);
        // The day before's levels, open, high, low and trades are not this day's.
        book_.Reset();
        day_ = std::move(day);
        nextTick_ = nextSnapshot_ = 0;
        if (day_ && !day_->ticks.empty())
            clockMs_ = HhmmssToMs(day_->ticks.front().time);
        playing_ = playing;
        ready_ = true;
    }
    FollowPlaying();
}

bool ReplayClock::Seek(int hhmmss)
{
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        if (!ready_)
            return false;
        ready_ = false;
        book_.Reset();
        const std::int64_t target = HhmmssToMs(hhmmss);
        const bool inside =
            day_ && !day_->ticks.empty() && day_->ticks.front().time < hhmmss && hhmmss < day_->ticks.back().time;
        if (inside) {
            const auto& ticks = day_->ticks;
            const auto& snaps = day_->snapshots;
            // The book stands at the target: the last tick not after it, never one still to come
            // (its footer's time would run ahead of the clock and the trades).
            std::size_t t = 0;
            while (t < ticks.size() && HhmmssToMs(ticks[t].time) <= target)
                ++t;
            if (t > 0)
                book_.ApplyTick(ticks[t - 1]);
            nextTick_ = t;
            std::size_t s = 0;
            while (s < snaps.size() && HhmmssToMs(snaps[s].time) <= target)
                ++s;
            // The trades just before the target fill the trade list; the header shows the last.
            // Past the last snapshot every one is already shown: none is fed again.
            for (std::size_t i = s - std::min<std::size_t>(s, 10); i < s; ++i) {
                book_.ApplySnapshot(snaps[i]);
                header_.CopyValues(snaps[i]);
            }
            nextSnapshot_ = s;
            if (headerListener_ && !headerPosted_.exchange(true))
                listener = headerListener_;
        }
        clockMs_ = target;
        // Set again in every case: a seek on a day without ticks must not freeze the player.
        ready_ = true;
    }
    if (listener)
        listener();
    return true;
}

void ReplayClock::Step()
{
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        if (!playing_ || !ready_ || !day_)
            return;
        const std::int64_t next = clockMs_ + static_cast<std::int64_t>(speed_) * kReplayStepMs;
        const auto& ticks = day_->ticks;
        const auto& snaps = day_->snapshots;
        // Everything recorded before the new clock is fed, so the book, the trades, the header
        // and the clock show one moment at every speed; only the last due tick is the book's
        // levels (the ones before it are already past).
        std::size_t t = nextTick_;
        while (t < ticks.size() && HhmmssToMs(ticks[t].time) < next)
            ++t;
        if (t > nextTick_)
            book_.ApplyTick(ticks[t - 1]);
        nextTick_ = t;
        bool quoted = false;
        while (nextSnapshot_ < snaps.size() && HhmmssToMs(snaps[nextSnapshot_].time) < next) {
            book_.ApplySnapshot(snaps[nextSnapshot_]);
            header_.CopyValues(snaps[nextSnapshot_]);
            ++nextSnapshot_;
            quoted = true;
        }
        if (quoted && headerListener_ && !headerPosted_.exchange(true))
            listener = headerListener_;
        clockMs_ = next;
    }
    if (listener)
        listener();
}

bool ReplayClock::Faster()
{
    const int s = speed_;
    if (s >= kReplayMaxSpeed)
        return false;
    speed_ = s * 2;
    return true;
}

bool ReplayClock::Slower()
{
    const int s = speed_;
    if (s < 2)
        return false;
    speed_ = s / 2;
    return true;
}

void ReplayClock::HeaderShown()
{
    headerPosted_ = false;
}

ov::CPKT ReplayClock::HeaderQuote() const
{
    std::lock_guard lock(mutex_);
    return header_;
}

void ReplayClock::ResetHeaderQuote(int price)
{
    std::lock_guard lock(mutex_);
    header_.Reset(price);
}

std::shared_ptr<const ReplayDay> ReplayClock::Day() const
{
    std::lock_guard lock(mutex_);
    return day_;
}

std::size_t ReplayClock::NextTick() const
{
    std::lock_guard lock(mutex_);
    return nextTick_;
}

std::size_t ReplayClock::NextSnapshot() const
{
    std::lock_guard lock(mutex_);
    return nextSnapshot_;
}

}  // namespace ovui::training
