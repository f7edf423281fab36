#pragma once
// Watches one process (the engine the link started or attached) and reports its end at once, on
// a thread of its own (started with the first process watched), instead of waiting for the next
// packet to find its window gone. Watching another process (or none) replaces the one watched; a
// process watched no longer is never reported. Any thread. Without process descriptors (pidfd,
// Linux 5.3) nothing is reported.
#include <functional>
#include <mutex>
#include <thread>

#include <sys/types.h>

#include "platform/os/UniqueFd.h"

namespace ovui {

class EngineWatch {
public:
    // Called on the watch's thread with the process that ended; it may call Watch.
    using Ended = std::function<void(pid_t)>;

    explicit EngineWatch(Ended ended);
    ~EngineWatch();  // stops the thread; an Ended call running is waited for
    EngineWatch(const EngineWatch&) = delete;
    EngineWatch& operator=(const EngineWatch&) = delete;

    // Watches pid (0: nothing). A pid that has already ended is reported at once.
    void Watch(pid_t pid);
    pid_t Watched() const;

private:
    void Run();

    Ended ended_;
    mutable std::mutex lock_;
    pid_t pid_ = 0;
    unsigned generation_ = 0;  // counts the changes of pid_
    bool stop_ = false;
    ovp::UniqueFd wake_;  // an eventfd: the watched process changed, or the watch ends
    std::thread thread_;
};

}  // namespace ovui
