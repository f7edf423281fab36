// RegisterWindowMessage: a table file shared by every process of the user, in the runtime folder.
// Line n (from 0) holds the case-folded name of message 0xC000 + n. A process reads and extends it
// under an exclusive flock, so two processes registering the same new name at once agree on its
// number; numbers once handed out are kept in a per-process cache and never change.
#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QString>

#include "platform/files/RegularFile.h"
#include "platform/os/RuntimeFolder.h"
#include "platform/os/UniqueFd.h"
#include "platform/window/Window.h"

namespace ovp {

namespace {

constexpr const char* kTableName = "registered-messages";

std::string FoldCase(std::string_view name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded().toStdString();
}

bool ReadAll(int fd, std::string& out)
{
    char buf[8192];
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return false;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buf, size_t(n));
    }
}

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Reads the table under the lock, filling the cache; returns the number of the key, appending it
// when it is new. 0 on any failure.
UINT LookUpInTable(const std::string& key, std::unordered_map<std::string, UINT>& cache)
{
    std::filesystem::path path;
    try {
        path = RuntimeFolder() / kTableName;
    } catch (const std::exception&) {
        return 0;
    }
    // A fifo or anything else under the table's name is refused instead of waited on.
    UniqueFd fd(OpenRegularFileForUpdate(path, 0600));  // closing it also releases the flock
    if (!fd)
        return 0;
    while (::flock(fd.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return 0;
    std::string text;
    if (!ReadAll(fd.get(), text))
        return 0;
    // A writer that died mid-line left a fragment without its line end: it names nothing, and is
    // cut so that the next line starts clean.
    size_t complete = text.rfind('\n');
    complete = complete == std::string::npos ? 0 : complete + 1;
    if (complete != text.size()) {
        if (::ftruncate(fd.get(), off_t(complete)) != 0)
            return 0;
        text.resize(complete);
    }
    UINT number = kFirstRegisteredMessage;
    UINT found = 0;
    for (size_t start = 0; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (number > kLastRegisteredMessage)
            return 0;  // a damaged table: hand out nothing
        cache.emplace(line, number);
        if (line == key)
            found = number;
    }
    if (found)
        return found;
    if (number > kLastRegisteredMessage)
        return 0;  // full, as Windows' atom table can be
    if (::lseek(fd.get(), 0, SEEK_END) < 0 || !WriteAll(fd.get(), key + '\n'))
        return 0;
    cache.emplace(key, number);
    return number;
}

}  // namespace

UINT RegisterWindowMessage(std::string_view name)
{
    if (name.empty() || name.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos)
        return 0;
    const std::string key = FoldCase(name);
    if (key.empty())
        return 0;
    static std::mutex mutex;
    static auto* cache = new std::unordered_map<std::string, UINT>;  // outlives late callers at exit
    std::lock_guard lock(mutex);
    if (auto it = cache->find(key); it != cache->end())
        return it->second;
    return LookUpInTable(key, *cache);
}

}  // namespace ovp
