// The descriptors a thread watches while it waits for messages (see FdWatch): looked at during a
// spin, polled beside the wake eventfd while the owner blocks, or reported by the Qt loop's socket
// notifiers.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>

#include "platform/window/QueueServer.h"
#include "platform/window/ThreadQueue.h"

namespace ovp::detail {

bool ThreadQueue::markReadyWatches(std::size_t from)
{
    bool any = false;
    for (std::size_t i = from; i < pollSet_.size(); ++i) {
        if (!pollSet_[i].revents)
            continue;
        for (const auto& w : watches_)
            if (w->fd == pollSet_[i].fd && !w->removed)
                w->revents = pollSet_[i].revents;
        any = true;
    }
    watchReady_ = watchReady_ || any;
    return any;
}

bool ThreadQueue::lookAtWatches()
{
    const auto now = std::chrono::steady_clock::now();
    lastWatchLook_ = now;
    pollSet_.clear();
    for (const auto& w : watches_)
        if (!w->busy && !w->removed && !w->resting(now))
            pollSet_.push_back(pollfd{w->fd, POLLIN, 0});
    if (pollSet_.empty() || ::poll(pollSet_.data(), nfds_t(pollSet_.size()), 0) <= 0)
        return false;
    return markReadyWatches(0);
}

bool ThreadQueue::serveReadyWatches()
{
    if (!watchReady_)
        return false;
    watchReady_ = false;
    bool ran = false;
    // ready may watch or unwatch (this one or others): work on a copy of the list. A thread
    // watches a connection or two, and ready runs for every frame of a feed: the copy stays on the
    // stack then, so that serving a descriptor allocates nothing.
    constexpr std::size_t kOnStack = 4;
    std::array<std::shared_ptr<FdWatch>, kOnStack> onStack;
    std::vector<std::shared_ptr<FdWatch>> onHeap;
    std::span<const std::shared_ptr<FdWatch>> snapshot;
    if (watches_.size() <= kOnStack) {
        std::copy(watches_.begin(), watches_.end(), onStack.begin());
        snapshot = std::span(onStack.data(), watches_.size());
    } else {
        onHeap = watches_;
        snapshot = onHeap;
    }
    for (const auto& w : snapshot) {
        if (!w->revents || w->busy || w->removed)
            continue;
        w->revents = 0;
        w->busy = true;
        struct NotBusy {
            FdWatch& w;
            ~NotBusy() { w.busy = false; }
        } guard{*w};
        w->ready();
        ran = true;
    }
    if (ran && server_)
        server_->resumePaused();
    return ran;
}

bool ThreadQueue::serveWatchNow(int fd)
{
    bool busy = false;
    const auto now = std::chrono::steady_clock::now();
    for (const auto& w : watches_) {
        if (w->fd != fd || w->removed)
            continue;
        if (w->resting(now)) {
            // Reported by a look that began before the rest did: the notifier goes off now.
            if (server_)
                server_->syncRests();
            return true;
        }
        busy = busy || w->busy;
        if (!w->busy) {
            w->revents = POLLIN;
            watchReady_ = true;
        }
    }
    if (busy)
        return false;
    // What the handler posts meanwhile is served right after it, without a wake event of its own
    // (wakers do not post one while qtWakePending_ is ours, as in lingerForWork). A loop that the
    // handler runs gives the flag back before it blocks (releaseHeldWake), so it misses nothing.
    holdingWake_ = !qtWakePending_.exchange(true);
    serveReadyWatches();
    if (holdingWake_) {
        holdingWake_ = false;
        qtWakePending_.store(false);
        if (server_ && (sendCount_.load() != 0 || postCount_.load() != 0))
            server_->serveNow();
    }
    return true;
}

void ThreadQueue::releaseHeldWake()
{
    if (!holdingWake_)
        return;
    holdingWake_ = false;
    qtWakePending_.store(false);
    if (sendCount_.load() != 0 || postCount_.load() != 0) {
        std::lock_guard lock(mu_);
        if (server_)
            server_->requestServe();
    }
}

void ThreadQueue::watchFd(int fd, std::function<void()> ready, std::function<void()> released)
{
    if (wakeFd_.load() < 0)
        wakeFd_.store(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    auto w = std::make_shared<FdWatch>();
    w->fd = fd;
    w->ready = std::move(ready);
    w->released = std::move(released);
    watches_.push_back(std::move(w));
    lastWatchLook_ = std::chrono::steady_clock::now();
    if (server_)
        server_->syncWatches();
}

void ThreadQueue::unwatchFd(int fd)
{
    for (auto it = watches_.begin(); it != watches_.end();) {
        if ((*it)->fd == fd) {
            (*it)->removed = true;
            it = watches_.erase(it);
        } else {
            ++it;
        }
    }
    if (server_)
        server_->syncWatches();
}

void ThreadQueue::restWatch(int fd, std::chrono::steady_clock::duration rest)
{
    const auto until = std::chrono::steady_clock::now() + rest;
    for (const auto& w : watches_)
        if (w->fd == fd && !w->removed)
            w->restUntil = until;
    if (server_)
        server_->syncRests();
}

std::optional<std::chrono::steady_clock::time_point> ThreadQueue::restEnd() const
{
    std::optional<std::chrono::steady_clock::time_point> end;
    for (const auto& w : watches_)
        if (!w->removed && w->restUntil != std::chrono::steady_clock::time_point{} && (!end || w->restUntil < *end))
            end = w->restUntil;
    return end;
}

void ThreadQueue::releaseWatches()
{
    while (!watches_.empty()) {
        auto w = watches_.back();
        watches_.pop_back();
        w->removed = true;
        if (server_)
            server_->syncWatches();
        if (w->released)
            w->released();
    }
}

}  // namespace ovp::detail
