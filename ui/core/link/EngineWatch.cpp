#include "ui/core/link/EngineWatch.h"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ovui {
namespace {

int OpenProcess(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

EngineWatch::EngineWatch(Ended ended) : ended_(std::move(ended)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EngineWatch::~EngineWatch()
{
    {
        std::lock_guard l(lock_);
        stop_ = true;
    }
    const std::uint64_t one = 1;
    if (wake_)
        (void)::write(wake_.get(), &one, sizeof one);
    if (thread_.joinable())
        thread_.join();
}

void EngineWatch::Watch(pid_t pid)
{
    {
        std::lock_guard l(lock_);
        pid_ = pid > 0 ? pid : 0;
        ++generation_;
        // The thread starts with the first process to watch: most of a program's start has none.
        if (pid_ && wake_ && !thread_.joinable() && !stop_)
            thread_ = std::thread([this] { Run(); });
    }
    const std::uint64_t one = 1;
    if (wake_)
        (void)::write(wake_.get(), &one, sizeof one);
}

pid_t EngineWatch::Watched() const
{
    std::lock_guard l(lock_);
    return pid_;
}

void EngineWatch::Run()
{
    for (;;) {
        pid_t pid;
        unsigned generation;
        {
            std::lock_guard l(lock_);
            if (stop_)
                return;
            pid = pid_;
            generation = generation_;
        }
        // The descriptor is this thread's own, so a change of the watched process never closes
        // one that is being polled.
        ovp::UniqueFd process(pid > 0 ? OpenProcess(pid) : -1);
        const bool gone = pid > 0 && !process && errno == ESRCH;
        bool ended = gone;
        if (!gone) {
            pollfd fds[2] = {{wake_.get(), POLLIN, 0}, {process ? process.get() : -1, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[0].revents & POLLIN) {
                std::uint64_t n;
                (void)::read(wake_.get(), &n, sizeof n);
                continue;  // look again at what is watched now
            }
            ended = (fds[1].revents & (POLLIN | POLLHUP)) != 0;
        }
        if (!ended)
            continue;
        {
            std::lock_guard l(lock_);
            if (stop_)
                return;
            if (generation != generation_)
                continue;  // watched no longer
            pid_ = 0;
            ++generation_;
        }
        ended_(pid);
    }
}

}  // namespace ovui
