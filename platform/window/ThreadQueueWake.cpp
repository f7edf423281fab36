// How a thread's queue wakes its owner: the wake counter the owner spins on, the condition
// variable it blocks on and, while it watches descriptors, the eventfd it polls beside them.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include <poll.h>
#include <unistd.h>

#include "platform/window/QueueServer.h"
#include "platform/window/ThreadQueue.h"

namespace ovp::detail {

// The owner decides to block under mu_ after counting itself in blockedWaiters_ and then looking
// at wakeSeq_ and the counts; a waker changes those first and then looks at blockedWaiters_. All
// of it sequentially consistent, so at least one of the two sees the other: the owner sees the
// wake and does not block, or the waker sees the owner and notifies it.
bool ThreadQueue::wakeLocked(bool forWaiter)
{
    bool notify = false;
    if (forWaiter || idleWaiting_.load()) {
        wakeSeq_.fetch_add(1);
        notify = blockedWaiters_.load() > 0;
    }
    if (server_)
        server_->requestServe();
    return notify;
}

void ThreadQueue::bumpAndWake()
{
    wakeSeq_.fetch_add(1);
    if (blockedWaiters_.load() == 0)
        return;  // spinning or busy: it sees the counter by itself
    // The owner counted itself under mu_ and holds mu_ until it waits on cv_: once we get mu_,
    // the notify cannot fall between its last look and its wait.
    {
        std::lock_guard lock(mu_);
    }
    notifyOwner();
}

void ThreadQueue::notifyOwner()
{
    cv_.notify_one();
    // The owner sets pollWaiting_ before it counts itself blocked, and wakeFd_ before either.
    if (pollWaiting_.load()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_.load(), &one, sizeof one);
    }
}

bool ThreadQueue::blockOwner(std::unique_lock<std::mutex>& lock,
                             std::optional<std::chrono::steady_clock::time_point> deadline,
                             const std::function<bool()>& woken)
{
    if (watches_.empty()) {
        blockedWaiters_.fetch_add(1);
        bool inTime = true;
        if (!deadline)
            cv_.wait(lock, woken);
        else
            inTime = cv_.wait_until(lock, *deadline, woken);
        blockedWaiters_.fetch_sub(1);
        return inTime;
    }
    // Watching descriptors: poll() on them and on wakeFd_, which wakers write instead of notifying
    // cv_. The counter of an eventfd keeps a wake that comes before the poll.
    pollWaiting_.store(true);
    blockedWaiters_.fetch_add(1);
    bool inTime = true;
    for (;;) {
        if (woken())
            break;
        if (deadline && std::chrono::steady_clock::now() >= *deadline) {
            inTime = false;
            break;
        }
        lock.unlock();
        const auto now = std::chrono::steady_clock::now();
        pollSet_.clear();
        pollSet_.push_back(pollfd{wakeFd_.load(), POLLIN, 0});
        // A resting watch is left out until its rest ends, which ends the poll too.
        std::optional<std::chrono::steady_clock::time_point> until = deadline;
        for (const auto& w : watches_) {
            if (w->busy || w->removed)
                continue;
            if (!w->resting(now))
                pollSet_.push_back(pollfd{w->fd, POLLIN, 0});
            else if (!until || w->restUntil < *until)
                until = w->restUntil;
        }
        timespec limit{};
        if (until) {
            const auto left =
                std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(*until - now).count());
            limit.tv_sec = time_t(left / 1'000'000'000);
            limit.tv_nsec = long(left % 1'000'000'000);
        }
        const int n = ::ppoll(pollSet_.data(), nfds_t(pollSet_.size()), until ? &limit : nullptr, nullptr);
        bool fdReady = false;
        if (n > 0) {
            if (pollSet_[0].revents) {
                std::uint64_t count;
                [[maybe_unused]] auto r = ::read(pollSet_[0].fd, &count, sizeof count);
            }
            fdReady = markReadyWatches(1);
        }
        lock.lock();
        if (fdReady)
            break;
    }
    blockedWaiters_.fetch_sub(1);
    pollWaiting_.store(false);
    return inTime;
}

void ThreadQueue::wakeWaiter()
{
    bumpAndWake();
}

void ThreadQueue::clockMoved()
{
    std::lock_guard lock(mu_);
    if (!timers_.empty() && wakeLocked(false))
        notifyOwner();
}

}  // namespace ovp::detail
