#include "platform/files/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace ovp {
namespace {

std::error_code SysError(int err)
{
    return {err, std::generic_category()};
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, mode_t mode) : target_(std::move(target)), mode_(mode)
{
    if (target_.filename().empty()) {
        fail(EISDIR);
        return;
    }
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty())
        folder = ".";
    // A hidden name in the same folder: rename() is atomic only within one file system.
    // Built by appending: GCC 12 misreads "literal" + std::string&& as an overlapping copy.
    std::string hidden = ".";
    hidden += target_.filename().string();
    hidden += ".XXXXXX";
    std::string pattern = (folder / hidden).string();
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        fail(errno);
        return;
    }
    temp_ = pattern;
}

AtomicFile::~AtomicFile()
{
    if (!committed_)
        discard();
}

bool AtomicFile::fail(int err)
{
    if (!error_)
        error_ = SysError(err);
    return false;
}

void AtomicFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool AtomicFile::write(std::string_view bytes)
{
    if (error_ || committed_)
        return fail(EBADF);
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool AtomicFile::commit()
{
    if (error_ || committed_) {
        discard();
        return fail(EBADF);
    }
    // fchmod rather than the mode of open(): the mode asked for is the mode the file gets, with
    // no umask in between, and it is in place before the name becomes visible.
    if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) {
        int err = errno;
        discard();
        return fail(err);
    }
    int closeResult = ::close(fd_);
    fd_ = -1;
    if (closeResult != 0) {
        int err = errno;
        discard();
        return fail(err);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        int err = errno;
        discard();
        return fail(err);
    }
    temp_.clear();
    committed_ = true;
    // Make the rename itself durable; the replacement already happened, so a failure here is not
    // reported as one.
    std::filesystem::path folder = target_.parent_path();
    if (folder.empty())
        folder = ".";
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

std::error_code AtomicFile::Replace(const std::filesystem::path& target, std::string_view bytes, mode_t mode)
{
    AtomicFile file(target, mode);
    if (file.write(bytes))
        file.commit();
    return file.error();
}

}  // namespace ovp
