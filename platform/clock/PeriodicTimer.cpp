#include "platform/clock/PeriodicTimer.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

#include "platform/clock/Clock.h"
#include "platform/window/Window.h"

namespace ovp {

namespace {

// The process's timer thread and its table. Started with the first timer, it lives as long as the
// process (at exit it is blocked in its wait, never in a callback of a destroyed object: every
// PeriodicTimer kills its tick on destruction).
class TimerService {
public:
    static TimerService& instance()
    {
        static TimerService* service = new TimerService;  // never destroyed, see above
        return *service;
    }

    // Stores the new timer's id in slot before the timer thread can run its first tick, so that
    // a tick sees its own timer's id (a kill from the callback must find it).
    void add(std::int64_t periodMs, std::function<void()> callback, std::atomic<std::uint64_t>& slot)
    {
        auto cb = std::make_shared<std::function<void()>>(std::move(callback));
        std::lock_guard lock(mu_);
        std::uint64_t id = nextId_++;
        entries_.emplace(id, Entry{periodMs, TickMs() + periodMs, std::move(cb)});
        slot.store(id);
        changed_.notify_all();
    }

    // Removes the timer; unless on the timer thread, waits for its running tick to end.
    void remove(std::uint64_t id)
    {
        {
            std::lock_guard lock(mu_);
            entries_.erase(id);
            changed_.notify_all();
            if (running_ != id || std::this_thread::get_id() == threadId_)
                return;
        }
        // Taken outside mu_: a thread's first waker makes its queue, which registers a clock
        // listener, and the clock calls wake() under the listeners' lock (order: listeners, mu_).
        auto waker = detail::CurrentThreadWaker();
        {
            std::lock_guard lock(mu_);
            if (running_ != id)
                return;
            waiters_.push_back(std::move(waker));
        }
        detail::WaitServingSends(
            [this, id] {
                std::lock_guard lock(mu_);
                return running_ != id;
            },
            std::chrono::milliseconds(-1));
    }

    bool contains(std::uint64_t id)
    {
        std::lock_guard lock(mu_);
        return entries_.count(id) != 0;
    }

    void settle()
    {
        std::unique_lock lock(mu_);
        changed_.wait(lock, [this] {
            if (running_)
                return false;
            std::int64_t now = TickMs();
            return std::none_of(entries_.begin(), entries_.end(),
                                [now](const auto& e) { return e.second.dueTick <= now; });
        });
    }

private:
    TimerService()
    {
        detail::AddClockListener(&TimerService::wake, this);
        std::thread thread([this] { run(); });
        threadId_ = thread.get_id();
        thread.detach();
    }

    struct Entry {
        std::int64_t periodMs;
        std::int64_t dueTick;
        std::shared_ptr<std::function<void()>> callback;
    };

    static void wake(void* self)
    {
        auto* s = static_cast<TimerService*>(self);
        std::lock_guard lock(s->mu_);
        s->changed_.notify_all();
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "ovp-timer");
        std::unique_lock lock(mu_);
        for (;;) {
            if (entries_.empty()) {
                changed_.wait(lock);
                continue;
            }
            auto next = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
                return a.second.dueTick < b.second.dueTick;
            });
            std::int64_t now = TickMs();
            if (next->second.dueTick > now) {
                // Real time; a ManualClock wakes the wait through its listener instead.
                changed_.wait_for(lock, std::chrono::milliseconds(next->second.dueTick - now));
                continue;
            }
            const std::uint64_t id = next->first;
            auto callback = next->second.callback;
            running_ = id;
            lock.unlock();
            (*callback)();
            lock.lock();
            running_ = 0;
            if (auto it = entries_.find(id); it != entries_.end()) {
                // Keep the phase, drop the ticks missed.
                Entry& e = it->second;
                std::int64_t after = TickMs();
                e.dueTick += e.periodMs;
                if (e.dueTick <= after)
                    e.dueTick += ((after - e.dueTick) / e.periodMs + 1) * e.periodMs;
            }
            for (auto& w : waiters_)
                w();
            waiters_.clear();
            changed_.notify_all();
        }
    }

    std::mutex mu_;
    std::condition_variable changed_;  // the table, the clock or the running tick changed
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t nextId_ = 1;
    std::uint64_t running_ = 0;
    std::vector<std::function<void()>> waiters_;
    std::thread::id threadId_;  // set before the thread can run a callback
};

}  // namespace

PeriodicTimer::~PeriodicTimer()
{
    kill();
}

bool PeriodicTimer::start(std::uint32_t periodMs, std::function<void()> callback)
{
    if (!callback)
        return false;
    kill();
    TimerService::instance().add(std::max<std::int64_t>(periodMs, 1), std::move(callback), id_);
    return true;
}

void PeriodicTimer::kill()
{
    if (std::uint64_t id = id_.exchange(0))
        TimerService::instance().remove(id);
}

bool PeriodicTimer::isRunning() const
{
    std::uint64_t id = id_.load();
    return id && TimerService::instance().contains(id);
}

void PeriodicTimer::SettleForTesting()
{
    TimerService::instance().settle();
}

}  // namespace ovp
