/*
 * Opens the folder of the given file and waits for an exclusive flock on it, keeping the
 * descriptor only once the lock is granted.
 */
#include "platform/files/FolderLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>

namespace ovp {

FolderWriteLock::FolderWriteLock(const std::filesystem::path& file)
{
    std::filesystem::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return;
    // A signal can interrupt the wait; other errors leave the lock unheld.
    while (::flock(fd.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return;
    fd_ = std::move(fd);
}

}  // namespace ovp
