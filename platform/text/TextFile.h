#pragma once
// Whole text files in the forms the user-interface program keeps: UTF-16LE with a byte-order
// mark and CR LF line ends (grid layouts), and UTF-8 (packet lists, presets). Reading tells the
// form by the byte-order mark; without one the file is UTF-8. Writing replaces the file
// atomically with the mode given. Any thread; calls block on the disk.
// Only regular files are read, opened without waiting (a fifo under the name cannot hold the
// caller), and only up to kMaxBytes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/files/AtomicFile.h"
#include "platform/files/RegularFile.h"

namespace ovp {

// The UTF-8 byte-order mark, which text and settings files may start with.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

enum class TextEncoding {
    Utf8,        // no byte-order mark
    Utf8Bom,     // EF BB BF first
    Utf16LeBom,  // FF FE first
};

enum class LineEnds {
    AsGiven,  // the text is written as it stands
    Crlf,     // every LF not already preceded by CR is written as CR LF
};

class TextFile {
public:
    static constexpr std::size_t kMaxBytes = std::size_t(16) << 20;

    // The file's text, or nothing when it cannot be read (missing, not a regular file, larger
    // than kMaxBytes, unreadable). Bad sequences become U+FFFD.
    // `found` receives the form the file was in, `result` why nothing was read (a missing file is
    // not an unreadable one).
    static std::optional<std::u16string> Read(const std::filesystem::path& file, TextEncoding* found = nullptr,
                                              FileRead* result = nullptr);
    static std::optional<std::string> ReadUtf8(const std::filesystem::path& file, TextEncoding* found = nullptr);

    // Replaces the file; false when it cannot be written (the old file then stays).
    static bool Write(const std::filesystem::path& file, std::u16string_view text, TextEncoding encoding,
                      LineEnds ends = LineEnds::AsGiven, mode_t mode = kSharedFileMode);
    static bool WriteUtf8(const std::filesystem::path& file, std::string_view text, TextEncoding encoding,
                          LineEnds ends = LineEnds::AsGiven, mode_t mode = kSharedFileMode);

    // The file's lines as SplitLines (platform/text/Lines.h) cuts them, each a string of its own.
    static std::vector<std::u16string> SplitLines(std::u16string_view text);
};

}  // namespace ovp
