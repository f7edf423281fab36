#include "platform/files/RegularFile.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/UniqueFd.h"

namespace ovp {

FileRead ReadRegularFile(const std::filesystem::path& file, std::string& out, std::size_t maxBytes, int* error,
                         Symlinks symlinks)
{
    out.clear();
    if (error)
        *error = 0;
    const int noFollow = symlinks == Symlinks::Refuse ? O_NOFOLLOW : 0;
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | noFollow));
    if (!fd) {
        if (error)
            *error = errno;
        if (noFollow && errno == ELOOP)
            return FileRead::NotRegular;
        return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Failed;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        if (error)
            *error = errno;
        return FileRead::Failed;
    }
    if (!S_ISREG(st.st_mode))
        return FileRead::NotRegular;
    if (std::size_t(st.st_size) > maxBytes)
        return FileRead::TooLarge;
    out.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    // A file growing while it is read is read up to the limit; one shrinking, up to its end.
    for (;;) {
        if (got == out.size()) {
            if (out.size() >= maxBytes + 1)
                break;
            out.resize(std::min(maxBytes + 1, out.size() + 4096));
        }
        const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = errno;
            out.clear();
            return FileRead::Failed;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    out.resize(got);
    if (got > maxBytes) {
        out.clear();
        return FileRead::TooLarge;
    }
    return FileRead::Ok;
}

std::optional<std::filesystem::path> KeepFileAside(const std::filesystem::path& file)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    for (int n = 0; n < 100; ++n) {
        std::filesystem::path aside = file;
        std::string suffix = ".unreadable-";
        suffix += stamp;
        if (n) {
            suffix += '-';
            suffix += std::to_string(n);
        }
        aside += suffix;
        // Never over another kept file: link() fails when the name is taken, rename() would not.
        if (::link(file.c_str(), aside.c_str()) == 0) {
            ::unlink(file.c_str());
            return aside;
        }
        if (errno == EEXIST)
            continue;
        // Not a file that can be linked (a fifo on some file systems, a folder): move it instead,
        // after one more check that the name is free.
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV) {
            struct stat taken {};
            if (::lstat(aside.c_str(), &taken) == 0)
                continue;
            if (::rename(file.c_str(), aside.c_str()) == 0)
                return aside;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

int OpenRegularFileForUpdate(const std::filesystem::path& file, int mode)
{
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode));
    if (!fd)
        return -1;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = ENOTSUP;
        return -1;
    }
    // Reads and writes of a regular file never block anyway; the flag only kept open() from waiting.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd.release();
}

}  // namespace ovp
