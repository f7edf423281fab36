#pragma once
// A named single-instance lock for processes of one user, in place of an initially-owned named
// mutex: a flock on "<name>.lock" in the runtime folder's "locks" sub-folder. The kernel frees it
// when the holder ends however it ends (SIGKILL included); the holder's pid is kept in the file so
// that a second instance can name the first. The lock is not inherited by started programs. Use
// one object from one thread at a time.
#include <chrono>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "platform/os/RuntimeFolder.h"
#include "platform/os/UniqueFd.h"

namespace ovp {

class InstanceLock {
public:
    // Tries to take the lock, without waiting. A name is a plain file name: 1-200 bytes, no '/',
    // no NUL, not "." or ".."; anything else throws std::invalid_argument. An unusable runtime
    // folder, or a lock file that is a symlink or not a regular file of ours, throws
    // RuntimeFolderRefused (a std::system_error) with the reason.
    static InstanceLock TryAcquire(std::string_view name);
    // TryAcquire up to `attempts` times, `pause` apart: a holder that was just ended frees the
    // lock a moment after its process is gone. Throws as TryAcquire does.
    static InstanceLock TryAcquireRepeatedly(std::string_view name, int attempts, std::chrono::milliseconds pause);
    // The pid of the process that holds the lock now, read from the kernel's table of locks
    // without taking it, so a program that starts at that moment never finds it taken by the one
    // that asks; 0 when nobody holds it (or there is no such lock file). Throws as TryAcquire does.
    static pid_t Holder(std::string_view name);

    InstanceLock(InstanceLock&&) noexcept = default;
    InstanceLock& operator=(InstanceLock&&) noexcept = default;
    ~InstanceLock() = default;  // releases the lock when held

    bool held() const { return bool(fd_); }
    // When not held: the pid of the process that holds it (this one, when another InstanceLock
    // of this process has it), or 0 when it could not be told.
    pid_t holderPid() const { return holder_; }
    void release() { fd_.reset(); }

private:
    InstanceLock(UniqueFd fd, pid_t holder) : fd_(std::move(fd)), holder_(holder) {}

    UniqueFd fd_;
    pid_t holder_ = 0;
};

}  // namespace ovp
