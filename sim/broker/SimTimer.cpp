/*
 * Keeps work sorted by due time behind one mutex, while a single worker thread sleeps until the
 * earliest entry is due and runs it.
 */
#include "sim/broker/SimTimer.h"

SimTimer::SimTimer() : worker_([this] { Run(); }) {}

void SimTimer::At(Clock::time_point when, std::function<void()> work)
{
    {
        std::lock_guard lock(mu_);
        due_.emplace(when, std::move(work));
    }
    wake_.notify_all();
}

void SimTimer::Stop()
{
    {
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void SimTimer::Run()
{
    std::unique_lock lock(mu_);
    while (!stop_) {
        if (due_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto when = due_.begin()->first;
        if (Clock::now() < when) {
            wake_.wait_until(lock, when);
            // Looping rechecks everything, as the wake-up may mean an earlier entry or a stop.
            continue;
        }
        auto work = std::move(due_.begin()->second);
        due_.erase(due_.begin());
        // Unlocked, so the work can itself call At, which takes this mutex.
        lock.unlock();
        work();
        lock.lock();
    }
}
