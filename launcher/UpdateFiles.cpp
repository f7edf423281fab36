/*
 * Gives an update its disk and download steps: scratch folders, a lock between launchers,
 * sub-folder creation, fetching and unpacking. Scratch folders and the launcher lock both rest on
 * flock, which the kernel drops when the holding process ends, so a crashed launcher leaves
 * folders that ClearLeftoverFolders can claim and no lock that blocks the next one. Fetching and
 * unpacking return false on failure and put a text in why when the caller passes one.
 */
#include "launcher/UpdateFiles.h"

#include <minizip/unzip.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/LauncherTexts.h"
#include "platform/net/HttpDownload.h"
#include "platform/net/NetworkLibrary.h"

namespace ov2run {
namespace fs = std::filesystem;

// A folder that cannot be made or locked shows only in path_ staying empty, so path_ is assigned
// last, once the lock is held.
PrivateFolder::PrivateFolder(const fs::path& near)
{
    std::string pattern = (near / ".OV2Run-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))  // mode 0700, made by this call alone
        return;
    // Held on the folder itself while it is in use: a launcher clearing leftovers passes it by.
    held_ = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (held_ < 0 || ::flock(held_, LOCK_EX | LOCK_NB) != 0) {
        std::error_code ec;
        fs::remove_all(pattern, ec);
        return;
    }
    path_ = pattern;
}

// The folder is removed before the descriptor is closed, so the lock covers the whole removal and
// a launcher clearing leftovers does not work on the same tree.
PrivateFolder::~PrivateFolder()
{
    std::error_code ec;
    if (!path_.empty())
        fs::remove_all(path_, ec);
    if (held_ >= 0)
        ::close(held_);
}

namespace {

// ".OV2Run-" and the six characters mkdtemp puts in place of XXXXXX.
bool LeftoverName(const std::string& name)
{
    // Eight characters of prefix plus six make 14; the lock file ".OV2Run.lock" has 12 and does
    // not match.
    return name.size() == 14 && name.rfind(".OV2Run-", 0) == 0;
}

}  // namespace

// Returns how many leftovers were removed. With depth 0 only the entries of folder itself are
// looked at, with 1 also those of its direct sub-folders. Errors cut the walk short without being
// reported.
int ClearLeftoverFolders(const fs::path& folder, int depth)
{
    int removed = 0;
    std::error_code ec;
    std::vector<fs::path> below;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // symlink_status looks at the entry itself, so a link to a directory does not count as one
        // and is neither entered nor removed.
        const fs::file_status st = it->symlink_status(ec);
        if (ec || st.type() != fs::file_type::directory)
            continue;
        if (LeftoverName(it->path().filename().string())) {
            // A folder whose launcher is alive is held (PrivateFolder): it stays.
            const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            std::error_code rm;
            if (free && fs::remove_all(it->path(), rm) > 0 && !rm)
                ++removed;
            if (fd >= 0)
                ::close(fd);
        } else if (depth > 0) {
            below.push_back(it->path());
        }
    }
    for (const fs::path& sub : below)
        removed += ClearLeftoverFolders(sub, depth - 1);
    return removed;
}

LauncherLock::LauncherLock(const fs::path& programFolder) : path_(programFolder / ".OV2Run.lock")
{
    TryTake();
}

void LauncherLock::TryTake()
{
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close, which may change it. EWOULDBLOCK means that another
        // descriptor holds the lock, the one case in which Wait tries again.
        held_ = errno == EWOULDBLOCK;
        ::close(fd_);
        fd_ = -1;
    }
}

bool LauncherLock::Wait(const std::atomic<bool>* cancel)
{
    // Only a lock that another launcher holds is worth waiting for.
    while (!ok() && held_ && !(cancel && cancel->load())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        TryTake();
    }
    return ok();
}

// Closing releases the lock. The lock file stays: were it unlinked, one launcher could hold the
// old file while another locks a new one of the same name.
LauncherLock::~LauncherLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool MakeFolderInside(const fs::path& base, const fs::path& folder)
{
    // For base /p, folder /p/a/b gives a/b and goes on, while /q gives ../q and is refused. This
    // compares names only, hence the check on disk of each level below.
    const fs::path relative = folder.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..")
        return false;
    fs::path at = base;
    for (const auto& part : relative) {
        if (part == "." || part.empty())
            continue;
        at /= part;
        if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        struct stat st {};
        // A link planted on the way is not followed.
        if (::lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            return false;
    }
    return true;
}

namespace {

std::u16string FailureReason(const ovp::DownloadResult& r)
{
    switch (r.failure) {
    case ovp::DownloadFailure::None:
        break;
    case ovp::DownloadFailure::Network:
        // The one failure no server can mend: the library that fetches is not there.
        return std::u16string(ovp::NetworkLibrary() ? text::kWhyNetwork : text::kWhyNoNetworkLibrary);
    case ovp::DownloadFailure::Status:
        return QString::fromStdU16String(std::u16string(text::kWhyStatus)).arg(r.status).toStdU16String();
    case ovp::DownloadFailure::TooBig:
        return std::u16string(text::kWhyTooBig);
    case ovp::DownloadFailure::Stalled:
        return std::u16string(text::kWhyStalled);
    case ovp::DownloadFailure::TimedOut:
        return std::u16string(text::kWhyTimedOut);
    case ovp::DownloadFailure::CutShort:
        return std::u16string(text::kWhyCutShort);
    case ovp::DownloadFailure::Cancelled:
        return std::u16string(text::kWhyCancelled);
    case ovp::DownloadFailure::Write:
        return std::u16string(text::kWhyWrite);
    }
    return std::u16string(text::kWhyNetwork);
}

}  // namespace

// A failure yields two texts: reason gets the sentence for the user alone, why the same sentence
// with the technical detail in brackets. Neither is touched on success.
bool DownloadHttpFile(const QUrl& url, const fs::path& target, std::string* why, const ovp::DownloadOptions& options,
                      std::u16string* reason)
{
    std::u16string said;
    std::string detail;
    bool ok = false;
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        said = text::kWhyNotHttp;
        detail = url.toString().toStdString();
    } else {
        const ovp::DownloadResult r = ovp::DownloadToFile(url, QString::fromStdString(target.string()), options);
        ok = r.ok;
        if (!ok) {
            said = FailureReason(r);
            detail = r.error.toStdString();
        }
    }
    if (ok)
        return true;
    if (reason)
        *reason = said;
    if (why)
        *why = QString::fromStdU16String(said).toStdString() + " [" + detail + "]";
    return false;
}

namespace {

// A name that would leave the folder it is unpacked into, were the names used.
bool EscapingName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        return true;
    // Each part between separators is compared whole: "a/../b" is cut into "a", ".." and "b" and
    // is caught at the second, while "a..b" is a single part and passes.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool Fail(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
    return false;
}

// One entry into a fresh target file; the current entry of `zip` is open.
bool ExtractCurrent(unzFile zip, const fs::path& target, std::uint64_t maxBytes, std::string* why)
{
    std::error_code ec;
    fs::remove(target, ec);  // an earlier entry's bytes; the last entry is the file
    // O_EXCL makes the open fail if something appeared under this name after the removal, so the
    // bytes go into a file made here.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Fail(why, "cannot create " + target.string() + ": " + std::strerror(errno));
    std::vector<char> block(64 * 1024);
    std::uint64_t total = 0;
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zip, block.data(), unsigned(block.size()));
        if (n == 0)
            break;
        if (n < 0) {
            ok = Fail(why, "damaged archive entry");
            break;
        }
        // Counts the bytes really unpacked, since the size in the archive's directory is only a
        // claim. The check comes before the write: with a limit of 100000, blocks of 65536 and
        // 34465 add up to 100001, and the second is not written.
        total += std::uint64_t(n);
        if (total > maxBytes) {
            ok = Fail(why, "archive entry larger than " + std::to_string(maxBytes) + " bytes");
            break;
        }
        if (::write(fd, block.data(), std::size_t(n)) != n) {
            ok = Fail(why, "cannot write " + target.string() + ": " + std::strerror(errno));
            break;
        }
    }
    // The entry's own CRC-32 is compared when it is closed after a full read.
    if (unzCloseCurrentFile(zip) != UNZ_OK && ok)
        ok = Fail(why, "archive entry fails its CRC");
    if (::fsync(fd) != 0 && ok)
        ok = Fail(why, "cannot write " + target.string());
    ::close(fd);
    return ok;
}

}  // namespace

// Entries are all unpacked into the one target, each replacing the one before, so the last is what
// remains. Their names are checked but not used as paths. maxBytes applies to each entry alone,
// not to their sum.
bool UnzipToPath(const fs::path& archive, const fs::path& target, std::uint64_t maxBytes, std::string* why)
{
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip)
        return Fail(why, "not a readable archive");
    bool ok = true;
    int entries = 0;
    for (int rc = unzGoToFirstFile(zip); ok && rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = Fail(why, "damaged archive directory");
            break;
        }
        if (EscapingName(name))
            ok = Fail(why, std::string("archive entry leaves its folder: ") + name);
        else if (info.uncompressed_size > maxBytes)
            ok = Fail(why, "archive entry larger than " + std::to_string(maxBytes) + " bytes");
        else if (unzOpenCurrentFile(zip) != UNZ_OK)
            ok = Fail(why, "damaged archive entry");
        else
            ok = ExtractCurrent(zip, target, maxBytes, why);
        ++entries;
    }
    unzClose(zip);
    if (ok && entries == 0)
        ok = Fail(why, "empty archive");
    // A bad later entry also discards what an earlier good one wrote.
    if (!ok) {
        std::error_code ec;
        fs::remove(target, ec);
    }
    return ok;
}

}  // namespace ov2run
