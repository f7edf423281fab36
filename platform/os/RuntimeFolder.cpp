#include "platform/os/RuntimeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace ovp {

namespace {

[[noreturn]] void Fail(int err, const std::string& what)
{
    throw RuntimeFolderRefused(err, std::generic_category(), what);
}

bool IsOwnDirectory(const std::filesystem::path& path, bool privateOnly)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (!privateOnly || (st.st_mode & 0077) == 0);
}

// Where the folder goes, and whether its parent may be created (only the environment's runtime
// folder: a test's private one that does not exist yet).
std::filesystem::path FolderPath(bool& createParent)
{
    createParent = false;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') {
        createParent = true;
        return std::filesystem::path(xdg) / "ovtrader";
    }
    const std::filesystem::path run = std::filesystem::path("/run/user") / std::to_string(::geteuid());
    if (IsOwnDirectory(run, true))
        return run / "ovtrader";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        Fail(ENOENT, "no runtime folder: neither XDG_RUNTIME_DIR nor HOME is set to an absolute path");
    const std::filesystem::path h(home);
    // A home folder of someone else would give them our sockets and locks.
    if (!IsOwnDirectory(h, false))
        Fail(EPERM, "no runtime folder: the home folder " + h.string() + " is not this user's");
    const std::filesystem::path cache = h / ".cache";
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST)
        Fail(errno, "cannot create " + cache.string());
    if (!IsOwnDirectory(cache, false))
        Fail(EPERM, "the folder " + cache.string() + " is not this user's");
    return cache / "ovtrader-runtime";
}

}  // namespace

void CheckOwnPrivateFolder(const std::filesystem::path& path)
{
    const std::string p = path.string();
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0)
        Fail(errno, "cannot inspect runtime folder " + p);
    if (S_ISLNK(st.st_mode))
        Fail(ELOOP, "runtime folder is a symbolic link: " + p);
    if (!S_ISDIR(st.st_mode))
        Fail(ENOTDIR, "runtime folder is not a directory: " + p);
    if (st.st_uid != ::geteuid())
        Fail(EPERM, "runtime folder belongs to another user (uid " + std::to_string(st.st_uid) + "): " + p);
    if ((st.st_mode & 0077) != 0 && ::chmod(p.c_str(), 0700) != 0)
        Fail(errno, "cannot restrict runtime folder to its owner: " + p);
}

std::filesystem::path RuntimeFolder()
{
    bool createParent = false;
    std::filesystem::path path = FolderPath(createParent);
    const std::string p = path.string();
    // A runtime folder named by the environment that does not exist yet (a test's private one) is
    // created for this user alone; the folder of ours inside it is checked below all the same.
    if (createParent) {
        std::error_code ec;
        if (!std::filesystem::exists(path.parent_path(), ec)) {
            std::filesystem::create_directories(path.parent_path(), ec);
            ::chmod(path.parent_path().c_str(), 0700);
        }
    }
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST)
        Fail(errno, "cannot create runtime folder " + p);
    CheckOwnPrivateFolder(path);
    return path;
}

}  // namespace ovp
