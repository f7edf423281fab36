#pragma once
// The periodic ("multimedia") timer: a callback every period, on the process's timer thread, in
// place of timeSetEvent. All periodic timers of the process share that one thread, as Windows'
// do, so ticks never overlap: one callback runs at a time, and a callback that takes long delays
// the others. Ticks keep their phase (start + n * period, measured on the platform clock) and are
// never caught up: when the clock has passed several periods at once (a slow callback, or
// ManualClock::advance by many periods in one step), one tick runs and the ones missed are
// dropped. The callback must not block on the thread that kills its timer.
#include <atomic>
#include <cstdint>
#include <functional>

namespace ovp {

class PeriodicTimer {
public:
    PeriodicTimer() = default;
    ~PeriodicTimer();  // kills
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // (Re)starts the timer: the first tick one period from now. A period of 0 is taken as 1 ms.
    // Returns false when the callback is empty.
    bool start(std::uint32_t periodMs, std::function<void()> callback);
    // Stops the timer. Once kill returns, its callback does not run again and is not running,
    // except when kill is called from a callback (on the timer thread), where it returns at once.
    // While it waits for a running tick, the calling thread keeps handling sends to its windows,
    // so a tick that sends to the killing thread's window finishes; a tick that waits for a lock
    // the killer holds does not: kill outside such locks.
    void kill();
    bool isRunning() const;

    // Tests with a ManualClock: waits until the timer thread has run every tick due at the
    // clock's current time and is idle.
    static void SettleForTesting();

private:
    std::atomic<std::uint64_t> id_{0};
};

}  // namespace ovp
