/*
 * Reads and edits INI files by loading the whole file into lines on each call, with nothing cached
 * in between. A lookup finds the section, then the key within that section's range, and returns
 * the value without its outer quotes. A writer takes its turn first, then loads, changes the lines
 * and replaces the file; loading before the turn would lose a change another writer made
 * meanwhile. Lines that are not edited keep their text, so comments and order survive a write.
 */
#include "platform/files/IniFile.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/files/AtomicFile.h"
#include "platform/files/FolderLock.h"
#include "platform/files/RegularFile.h"
#include "platform/text/TextCompare.h"
#include "platform/text/TextFile.h"

namespace ovp {
namespace {

// No '\n' here, since the text is already split at it.
constexpr std::string_view kBlanks = " \t\r\v\f";
// Far more than any settings file holds; a larger one is not read (nor written over).
constexpr std::size_t kMaxIniBytes = std::size_t(16) << 20;

std::string_view Trim(std::string_view s)
{
    std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    std::size_t last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

std::string_view TrimRight(std::string_view s)
{
    std::size_t last = s.find_last_not_of(kBlanks);
    return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

// The file as lines without their line ends, remembering what to write them back with.
struct Lines {
    bool exists = false;
    bool unreadable = false;  // something is there that could not be read: never written over
    bool bom = false;
    std::string eol = "\n";
    std::vector<std::string> lines;
};

Lines Load(const std::filesystem::path& file)
{
    Lines result;
    std::string text;
    const FileRead read = ReadRegularFile(file, text, kMaxIniBytes);
    // A missing file counts as empty content that may be written, so the first write creates it.
    // Other failures set unreadable, which makes the writers give up instead of replacing content
    // they never saw.
    if (read == FileRead::Missing)
        return result;
    if (read != FileRead::Ok) {
        result.unreadable = true;
        return result;
    }
    result.exists = true;
    std::string_view rest = text;
    if (rest.starts_with(kUtf8Bom)) {
        result.bom = true;
        rest.remove_prefix(kUtf8Bom.size());
    }
    // The first line end decides for the whole file: one that mixes both kinds is saved with the
    // kind of its first line.
    std::size_t firstEnd = rest.find('\n');
    if (firstEnd != std::string_view::npos && firstEnd > 0 && rest[firstEnd - 1] == '\r')
        result.eol = "\r\n";
    // "a\nb" and "a\nb\n" both give two lines, so a save puts a line end after the last line even
    // where the file had none.
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        result.lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return result;
}

bool Save(const std::filesystem::path& file, const Lines& content)
{
    std::string text;
    if (content.bom)
        text += kUtf8Bom;
    for (const std::string& line : content.lines) {
        text += line;
        text += content.eol;
    }
    // Keep the mode of a file that is there; the settings files hold no secrets.
    mode_t mode = kSharedFileMode;
    struct stat st;
    // The mask drops the file type bits and keeps the permissions, which the replacement would
    // otherwise reset to the shared mode.
    if (::stat(file.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    return !AtomicFile::Replace(file, text, mode);
}

// The section name of a header line, or nothing when the line is not a header.
std::optional<std::string_view> SectionName(std::string_view line)
{
    std::string_view t = Trim(line);
    if (!t.starts_with('['))
        return std::nullopt;
    t.remove_prefix(1);
    // Text after the bracket is ignored, and a missing bracket is tolerated because substr then
    // takes the rest: "[Login] x" and "[Login" both name Login.
    return Trim(t.substr(0, t.find(']')));
}

struct KeyLine {
    std::string_view name;
    std::string_view value;
};

std::optional<KeyLine> ParseKey(std::string_view line)
{
    std::string_view t = Trim(line);
    // Only a leading ';' makes a comment; in "a=1;b" the value is "1;b".
    if (t.empty() || t.starts_with(';'))
        return std::nullopt;
    // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c".
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return KeyLine{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// [begin, end) of the section's lines after its header; begin == 0 when the section is missing.
struct SectionRange {
    std::size_t header = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The first section of that name wins; a later one with the same name is not searched.
std::optional<SectionRange> FindSection(const Lines& content, std::string_view section)
{
    std::string_view wanted = Trim(section);
    for (std::size_t i = 0; i < content.lines.size(); ++i) {
        std::optional<std::string_view> name = SectionName(content.lines[i]);
        if (!name || !EqualsNoCase(*name, wanted))
            continue;
        // Starts empty and grows to the next header or the end of the file. For "[A]", "x=1",
        // "[B]", section A gets header 0, begin 1, end 2.
        SectionRange range{i, i + 1, i + 1};
        while (range.end < content.lines.size() && !SectionName(content.lines[range.end]))
            ++range.end;
        return range;
    }
    return std::nullopt;
}

// Returns the line's index, so a caller can read, replace or erase it. With duplicate keys the
// first one counts.
std::optional<std::size_t> FindKey(const Lines& content, const SectionRange& range, std::string_view key)
{
    std::string_view wanted = Trim(key);
    for (std::size_t i = range.begin; i < range.end; ++i) {
        std::optional<KeyLine> k = ParseKey(content.lines[i]);
        if (k && EqualsNoCase(k->name, wanted))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> Lookup(const std::filesystem::path& file, std::string_view section, std::string_view key)
{
    Lines content = Load(file);
    std::optional<SectionRange> range = FindSection(content, section);
    if (!range)
        return std::nullopt;
    std::optional<std::size_t> at = FindKey(content, *range, key);
    if (!at)
        return std::nullopt;
    // FindKey only returns lines that ParseKey accepts, so the result can be dereferenced
    // unchecked. The value is a view into content, hence the copy on return.
    std::string_view value = ParseKey(content.lines[*at])->value;
    // Strips one matching pair, which is how a value keeps blanks at its ends. The size check
    // leaves a lone quote as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Writers take turns, so two threads or two processes that set different keys both keep theirs:
// threads of this process on the mutex (cheap), processes on a lock of the file's folder.
struct WriteTurn {
    // Members are initialised in declaration order and released in reverse, so a thread holds the
    // mutex before it waits for the folder lock. The one mutex serves all files.
    explicit WriteTurn(const std::filesystem::path& file) : inProcess(Mutex()), acrossProcesses(file) {}
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    std::lock_guard<std::mutex> inProcess;
    FolderWriteLock acrossProcesses;
};

}  // namespace

std::string IniFile::GetString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                               std::string_view defaultValue)
{
    // A key that is there with an empty value gives an empty string, not the default.
    if (std::optional<std::string> value = Lookup(file, section, key))
        return *value;
    return std::string(TrimRight(defaultValue));
}

int IniFile::GetInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int defaultValue)
{
    std::optional<std::string> value = Lookup(file, section, key);
    if (!value || value->empty())
        return defaultValue;
    // Blanks inside quotes survive the lookup, so they are trimmed here.
    std::string_view v = Trim(*value);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    // Unsigned arithmetic: an out-of-range number wraps as it does on Windows instead of being
    // undefined behaviour.
    unsigned int n = 0;
    // Stops at the first character that is not a digit: "12abc" gives 12, and "abc" gives 0 rather
    // than the default.
    for (char c : v) {
        if (c < '0' || c > '9')
            break;
        n = n * 10u + static_cast<unsigned int>(c - '0');
    }
    // "-5" gives n = 5 and 0u - 5, which converts to -5; "4294967295" converts to -1.
    return static_cast<int>(negative ? 0u - n : n);
}

bool IniFile::WriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                          std::string_view value)
{
    // A line break would split the entry into extra lines, and a key holding '=' would read back
    // under a shorter name.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || key.find('=') != std::string_view::npos ||
        Trim(key).empty())
        return false;
    WriteTurn turn(file);
    Lines content = Load(file);
    if (content.unreadable)
        return false;
    std::optional<SectionRange> range = FindSection(content, section);
    if (!range) {
        content.lines.push_back("[" + std::string(Trim(section)) + "]");
        content.lines.push_back(std::string(Trim(key)) + "=" + std::string(value));
        return Save(file, content);
    }
    if (std::optional<std::size_t> at = FindKey(content, *range, key)) {
        // Keeps the key's spelling from the file but not the blanks around it: writing 2 to "port"
        // turns " Port = 1" into "Port=2".
        std::string name(ParseKey(content.lines[*at])->name);
        content.lines[*at] = name + "=" + std::string(value);
        return Save(file, content);
    }
    // After the section's last non-blank line, so a blank line before the next section stays there.
    std::size_t insertAt = range->end;
    // Stops at begin, so in a section with only blank lines the key goes right below the header.
    while (insertAt > range->begin && Trim(content.lines[insertAt - 1]).empty())
        --insertAt;
    content.lines.insert(content.lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                         std::string(Trim(key)) + "=" + std::string(value));
    return Save(file, content);
}

bool IniFile::DeleteKey(const std::filesystem::path& file, std::string_view section, std::string_view key)
{
    WriteTurn turn(file);
    Lines content = Load(file);
    if (content.unreadable)
        return false;
    std::optional<SectionRange> range = FindSection(content, section);
    // Nothing to delete counts as success and leaves the file unwritten, so a missing file is not
    // created.
    if (!range)
        return true;
    std::optional<std::size_t> at = FindKey(content, *range, key);
    if (!at)
        return true;
    content.lines.erase(content.lines.begin() + static_cast<std::ptrdiff_t>(*at));
    return Save(file, content);
}

bool IniFile::DeleteSection(const std::filesystem::path& file, std::string_view section)
{
    WriteTurn turn(file);
    Lines content = Load(file);
    if (content.unreadable)
        return false;
    std::optional<SectionRange> range = FindSection(content, section);
    if (!range)
        return true;
    // Erases from the header up to the next header, including the comments and blank lines between
    // them.
    content.lines.erase(content.lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                        content.lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    return Save(file, content);
}

}  // namespace ovp
