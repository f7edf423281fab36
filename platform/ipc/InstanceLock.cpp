#include "platform/ipc/InstanceLock.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/os/RuntimeFolder.h"

namespace ovp {

namespace {

bool IsPlainFileName(std::string_view name)
{
    return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

pid_t ReadHolder(int fd)
{
    char buf[32];
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0)
        return 0;
    buf[n] = '\0';
    char* end = nullptr;
    long pid = std::strtol(buf, &end, 10);
    return (end != buf && *end == '\n' && pid > 0) ? pid_t(pid) : 0;
}

}  // namespace

InstanceLock InstanceLock::TryAcquire(std::string_view name)
{
    if (!IsPlainFileName(name))
        throw std::invalid_argument("instance lock name is not a plain file name");
    const auto folder = RuntimeFolder() / "locks";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw RuntimeFolderRefused(errno, std::generic_category(), "cannot create " + folder.string());
    CheckOwnPrivateFolder(folder);
    const auto path = folder / (std::string(name) + ".lock");
    // Not following a link and not blocking on a fifo put there under the lock's name.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!fd) {
        const int err = errno;
        throw RuntimeFolderRefused(err, std::generic_category(),
                                   (err == ELOOP ? "lock file is a symbolic link: " : "cannot open lock file ") +
                                       path.string());
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        throw RuntimeFolderRefused(EPERM, std::generic_category(),
                                   "lock file is not a regular file of this user: " + path.string());

    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        // The pid goes in with one write over the last holder's, so a reader sees the old pid or
        // the new one, each ended by its newline; what is left of a longer old one is cut after.
        // Cutting first would free the file's block and write it again at every start.
        const std::string text = std::to_string(::getpid()) + "\n";
        if (::pwrite(fd.get(), text.data(), text.size(), 0) != ssize_t(text.size()) ||
            ::ftruncate(fd.get(), off_t(text.size())) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
        return InstanceLock(std::move(fd), 0);
    }
    if (errno != EWOULDBLOCK)
        throw std::system_error(errno, std::generic_category(), "cannot lock " + path.string());
    // The holder writes its pid just after taking the lock; give it a moment when we came between.
    pid_t holder = 0;
    for (int i = 0; i < 20 && (holder = ReadHolder(fd.get())) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return InstanceLock(UniqueFd(), holder);
}

pid_t InstanceLock::Holder(std::string_view name)
{
    if (!IsPlainFileName(name))
        throw std::invalid_argument("instance lock name is not a plain file name");
    const auto path = RuntimeFolder() / "locks" / (std::string(name) + ".lock");
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return 0;
    // "<n>: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"; a waiter's line has "->".
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string id, kind, advisory, mode, device;
        long pid = 0;
        if (!(fields >> id >> kind) || kind != "FLOCK" || !(fields >> advisory >> mode >> pid >> device) || pid <= 0)
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(device.c_str(), "%x:%x:%llu", &major, &minor, &inode) == 3 && inode == st.st_ino &&
            major == ::major(st.st_dev) && minor == ::minor(st.st_dev))
            return pid_t(pid);
    }
    return 0;
}

InstanceLock InstanceLock::TryAcquireRepeatedly(std::string_view name, int attempts, std::chrono::milliseconds pause)
{
    for (int i = 1;; ++i) {
        auto lock = TryAcquire(name);
        if (lock.held() || i >= attempts)
            return lock;
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace ovp
