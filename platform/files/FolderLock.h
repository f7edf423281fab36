#pragma once
// Writers of the shared settings files take turns across processes: the user interface, the
// engine and the launcher read, change and replace the same INI and configuration files, and a
// lock within one process would let a second process's replacement drop the first one's change.
// The lock is a flock on the file's folder (the files themselves are replaced by rename, so a lock
// on one of them would be on a file that is gone after the first write); the kernel frees it when
// its holder ends, however it ends. Held for the object's life; blocks until it is free.
#include <filesystem>

#include "platform/os/UniqueFd.h"

namespace ovp {

class FolderWriteLock {
public:
    // Locks the folder that holds `file`. When the folder cannot be opened the lock is not held
    // (the write that follows fails on its own).
    explicit FolderWriteLock(const std::filesystem::path& file);
    bool held() const { return bool(fd_); }

private:
    UniqueFd fd_;
};

}  // namespace ovp
