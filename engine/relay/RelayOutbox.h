#pragma once
// What the engine has to tell the relay server (fills, rule changes, sells) while no session is
// logged on: kept in order, at most kLimit packets (past it the oldest go, each told in the log),
// and, when a file is given, written through to it on every change so an engine that ends during
// an outage hands them to the next one. The session takes them all once the relay has answered its
// logon. Main thread only (the relay session's); file writes block on the disk. The file is 0600:
// it tells the member's trades.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/RateLimitedLog.h"

namespace ove {

class RelayOutbox {
public:
    static constexpr std::size_t kLimit = 2000;

    // `file` empty: kept in memory only. A file left by an earlier engine is read back; what in it
    // is no whole packet text is dropped with a log line.
    explicit RelayOutbox(std::filesystem::path file = {});

    // Keeps one packet text (CP949) behind the others.
    void Keep(std::string_view text);
    // Everything kept, oldest first; the box (and its file) is empty afterwards.
    std::deque<std::string> TakeAll();
    std::size_t Size() const { return kept_.size(); }

    // The outbox file of a member in a folder.
    static std::filesystem::path FileFor(const std::filesystem::path& folder, int memberSeq);

private:
    void Load();
    // The file anew with what is kept (none: no file).
    void Save();
    void Append(std::string_view text);

    std::filesystem::path file_;
    std::deque<std::string> kept_;
    ovp::RateLimitedLog dropped_;
};

}  // namespace ove
