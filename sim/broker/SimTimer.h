// A thread of its own that runs work when it is due: one piece at a time, in the order of the due
// times (work due at the same time in the order it was given). Work may give more work. Stop (or
// the end of the object) waits for the piece running and drops what is not due yet.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

class SimTimer {
public:
    using Clock = std::chrono::steady_clock;

    SimTimer();
    ~SimTimer() { Stop(); }
    SimTimer(const SimTimer&) = delete;
    SimTimer& operator=(const SimTimer&) = delete;

    void At(Clock::time_point when, std::function<void()> work);
    void After(std::chrono::milliseconds delay, std::function<void()> work)
    {
        At(Clock::now() + delay, std::move(work));
    }
    // Not from the timer's own work.
    void Stop();

private:
    void Run();

    std::mutex mu_;
    std::condition_variable wake_;
    std::multimap<Clock::time_point, std::function<void()>> due_;
    bool stop_ = false;
    std::thread worker_;
};
