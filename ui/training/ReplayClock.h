#pragma once
// The replay player's clock: milliseconds since midnight, moved every 10 ms by the speed (1x to
// 128x) on the platform's periodic timer, feeding the book at most one tick and one snapshot a
// step (where the recording is denser the book lags behind the clock). The step runs on the timer
// thread; stock and day changes, loads and seeks run on the GUI thread. All of them take the
// clock's lock, so a step never reads a day being replaced nor feeds a book being reset; the
// book has its own lock inside (taken after this one). The day is handed over whole when parsed.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "common/records/CPKT.h"
#include "platform/clock/PeriodicTimer.h"
#include "ui/training/ReplayBook.h"
#include "ui/training/ReplayDay.h"

namespace ovui::training {

inline constexpr std::uint32_t kReplayStepMs = 10;
inline constexpr int kReplayMaxSpeed = 128;

class ReplayClock {
public:
    explicit ReplayClock(ReplayBook& book);
    ~ReplayClock();  // stops the timer
    ReplayClock(const ReplayClock&) = delete;
    ReplayClock& operator=(const ReplayClock&) = delete;

    // Called on the timer thread after a step moved the header quote; it must only post. It is
    // called once until HeaderShown() says the window took the quote: one post a repaint.
    void SetHeaderListener(std::function<void()> listener);
    void HeaderShown();
    // Starts the 10 ms steps (restarts them when running). Stop waits for a running step. While
    // paused the timer does not run (a paused player costs no wake-ups): SetPlaying and a playing
    // Load start it again, from the GUI thread, outside the clock's lock.
    void Start();
    void Stop();

    // A new stock: not ready, the book emptied, no day, both indices 0, no header quote.
    void NewStock();
    // A new day of the same stock: only not ready until it is loaded.
    void NotReady();
    // The parsed day: the book emptied, ready, both indices 0, the clock at the first tick,
    // playing as given.
    void Load(std::shared_ptr<const ReplayDay> day, bool playing);
    // Jumps to a time HHMMSS; false (nothing changes) while not ready.
    bool Seek(int hhmmss);
    // One step of the clock.
    void Step();

    void SetPlaying(bool playing);
    bool Playing() const { return playing_; }
    // The 10 ms timer runs (started and playing).
    bool Stepping() const { return timer_.isRunning(); }
    // Double (up to 128x) and halve (down to 1x); false when at the limit.
    bool Faster();
    bool Slower();
    int Speed() const { return speed_; }
    std::int64_t ClockMs() const { return clockMs_; }
    bool Ready() const { return ready_; }

    ov::CPKT HeaderQuote() const;
    void ResetHeaderQuote(int price);
    std::shared_ptr<const ReplayDay> Day() const;
    std::size_t NextTick() const;
    std::size_t NextSnapshot() const;

private:
    ReplayBook& book_;
    mutable std::mutex mutex_;
    std::shared_ptr<const ReplayDay> day_;
    std::size_t nextTick_ = 0;
    std::size_t nextSnapshot_ = 0;
    ov::CPKT header_;
    std::function<void()> headerListener_;
    std::atomic<bool> headerPosted_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> playing_{true};
    std::atomic<int> speed_{1};
    std::atomic<std::int64_t> clockMs_{0};
    std::atomic<bool> started_{false};
    ovp::PeriodicTimer timer_;

    // Runs the timer while started and playing, stops it while paused.
    void FollowPlaying();
};

}  // namespace ovui::training
