#pragma once
// How a user interface restarted while its engine keeps running finds that engine again: the
// engine writes "<pid>\n<token>\n" to "OVE1-<member>.token" in the user's runtime folder (0700),
// as a file of mode 0600, and removes it when it ends. The next user interface of the same user
// reads it, attaches only to the window of exactly that pid and presents the token; a window of
// another process that claims the engine's title is never used. Reading refuses anything that is
// not a regular file of this user with no group or other access. Any thread.
#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

namespace ov {

class EngineTokenFile {
public:
    struct Entry {
        pid_t pid = 0;
        std::string token;
    };

    // A fresh per-run token: 32 random bytes from the kernel as 64 hex digits.
    static std::string NewToken();

    static std::filesystem::path PathFor(int memberSeq);
    // Replaces the file whole, mode 0600. False when it could not be written.
    static bool Write(int memberSeq, const Entry& entry);
    // None when missing, not safely ours, malformed, or naming a pid that no longer runs.
    static std::optional<Entry> Read(int memberSeq);
    // Removes the file when it still names `pid` (a newer engine's file is left alone).
    static void Remove(int memberSeq, pid_t pid);

    // The parse of the file's text, for the tests: "<pid>\n<token>\n" with a printable token of
    // 1-256 characters.
    static std::optional<Entry> Parse(const std::string& text);
};

}  // namespace ov
