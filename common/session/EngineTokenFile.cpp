/*
 * Keeps one small file per member number, naming a process and its token. Write replaces it whole;
 * Read checks the opened file, parses it and returns the entry only while that process is alive;
 * Remove deletes it only if it still names the given pid. Parse decides for both readers what
 * counts as well formed. In these three a std::system_error from PathFor ends as false, no entry
 * or no action, whereas NewToken lets its own out.
 */
#include "common/session/EngineTokenFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/AtomicFile.h"
#include "platform/log/Log.h"
#include "platform/os/RuntimeFolder.h"
#include "platform/os/UniqueFd.h"
#include "platform/process/ProcessControl.h"

namespace ov {
namespace {
constexpr std::size_t kMaxToken = 256;
constexpr std::size_t kMaxFile = 512;
}  // namespace

std::string EngineTokenFile::NewToken()
{
    unsigned char bytes[32];
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what has arrived; any other error throws rather than returning a weaker token.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        got += static_cast<std::size_t>(n);
    }
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        // High half first: the byte 0x3a becomes "3a".
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

std::filesystem::path EngineTokenFile::PathFor(int memberSeq)
{
    return ovp::RuntimeFolder() / ("OVE1-" + std::to_string(memberSeq) + ".token");
}

bool EngineTokenFile::Write(int memberSeq, const Entry& entry)
{
    const std::string text = std::to_string(entry.pid) + "\n" + entry.token + "\n";
    try {
        // The call's result tests true on failure, hence the negation.
        return !ovp::AtomicFile::Replace(PathFor(memberSeq), text, ovp::kPrivateFileMode);
    } catch (const std::system_error&) {
        return false;
    }
}

std::optional<EngineTokenFile::Entry> EngineTokenFile::Parse(const std::string& text)
{
    const auto nl = text.find('\n');
    // Ten digits at most, so the sum below cannot overflow before the range check; the largest pid
    // accepted, 1073741823, has exactly ten.
    if (nl == std::string::npos || nl == 0 || nl > 10)
        return std::nullopt;
    Entry e;
    long long pid = 0;
    for (std::size_t i = 0; i < nl; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        pid = pid * 10 + (text[i] - '0');
    }
    if (pid <= 0 || pid > 0x3fffffff)
        return std::nullopt;
    e.pid = static_cast<pid_t>(pid);
    const auto end = text.find('\n', nl + 1);
    // The second newline must be the last byte: "12\nabc\n" passes, but a text cut short or with
    // anything after it is refused.
    if (end == std::string::npos || end != text.size() - 1)
        return std::nullopt;
    e.token = text.substr(nl + 1, end - nl - 1);
    if (e.token.empty() || e.token.size() > kMaxToken ||
        !std::all_of(e.token.begin(), e.token.end(), [](unsigned char c) { return c > ' ' && c < 0x7f; }))
        return std::nullopt;
    return e;
}

std::optional<EngineTokenFile::Entry> EngineTokenFile::Read(int memberSeq)
{
    std::filesystem::path path;
    try {
        path = PathFor(memberSeq);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    // O_NOFOLLOW refuses a symbolic link in the file's place, and O_NONBLOCK keeps the open from
    // hanging on a FIFO.
    ovp::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd)
        return std::nullopt;
    struct stat st {};
    // Checked on the open descriptor, not the path, so the file examined is the one read even if
    // the path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
        st.st_size <= 0 || static_cast<std::size_t>(st.st_size) > kMaxFile) {
        ovp::log::kPlatform.warn("engine token file %s refused: not a private file of this user", path.c_str());
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        // An early end or an error leaves a shorter text, and Parse then judges what arrived.
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    auto entry = Parse(text);
    if (!entry || !ovp::IsProcessAlive(entry->pid))
        return std::nullopt;
    return entry;
}

void EngineTokenFile::Remove(int memberSeq, pid_t pid)
{
    std::filesystem::path path;
    try {
        path = PathFor(memberSeq);
    } catch (const std::system_error&) {
        return;
    }
    // Read without the liveness check: the caller is the engine that wrote it, still running.
    ovp::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd)
        return;
    char buf[kMaxFile + 1];
    const ssize_t n = ::read(fd.get(), buf, sizeof buf - 1);
    if (n <= 0)
        return;
    const auto entry = Parse(std::string(buf, static_cast<std::size_t>(n)));
    // A malformed file yields no entry and stays where it is.
    if (entry && entry->pid == pid)
        ::unlink(path.c_str());
}

}  // namespace ov
