#include "platform/window/RuntimeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace ovp {

namespace {

std::filesystem::path FolderPath() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "ovtrader";
    return std::filesystem::path("/tmp") / ("ovtrader-" + std::to_string(::geteuid()));
}

[[noreturn]] void Fail(int err, const std::string& what) {
    throw std::system_error(err, std::generic_category(), what);
}

}  // namespace

std::filesystem::path RuntimeFolder() {
    std::filesystem::path path = FolderPath();
    const std::string p = path.string();
    // A runtime folder named by the environment that does not exist yet (a test's private one) is
    // created for this user alone; the folder of ours inside it is checked below all the same.
    std::error_code ec;
    if (!std::filesystem::exists(path.parent_path(), ec)) {
        std::filesystem::create_directories(path.parent_path(), ec);
        ::chmod(path.parent_path().c_str(), 0700);
    }
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) Fail(errno, "cannot create runtime folder " + p);
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) Fail(errno, "cannot inspect runtime folder " + p);
    if (!S_ISDIR(st.st_mode)) Fail(ENOTDIR, "runtime folder is not a directory: " + p);
    if (st.st_uid != ::geteuid()) Fail(EPERM, "runtime folder belongs to another user: " + p);
    if ((st.st_mode & 0077) != 0 && ::chmod(p.c_str(), 0700) != 0)
        Fail(errno, "cannot restrict runtime folder to its owner: " + p);
    return path;
}

}  // namespace ovp
