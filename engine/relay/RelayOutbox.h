#pragma once
// What the engine has to tell the relay server (fills, rule changes, sells) while no session is
// logged on: kept in order, at most kLimit packets (past it the oldest go, each told in the log),
// and, when a file is given, written through to it on every change so an engine that ends during
// an outage hands them to the next one. A report leaves the box (and its file) only once the
// session has written it whole to the relay's connection (Drop); until then an engine that ends or
// a connection that goes leaves it for the next logon. Main thread only (the relay session's); file
// writes block on the disk. The file is 0600: it tells the member's trades.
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

    // `file` empty: kept in memory only. A file left by an earlier engine is read back: its whole
    // packet texts are kept (the newest kLimit); a file that is damaged (a record that is no whole
    // packet text, or no regular file of ours: a folder, a fifo, a link) is first moved aside as
    // it is, never followed or written over, and that is told once (TakeDamage).
    explicit RelayOutbox(std::filesystem::path file = {});

    // Keeps one packet text (CP949) behind the others. False when the box was full and its oldest
    // report went to make room.
    bool Keep(std::string_view text);
    // Everything kept, oldest first.
    const std::deque<std::string>& Kept() const { return kept_; }
    // The oldest `n` reports reached the relay: they leave the box and its file.
    void Drop(std::size_t n);
    std::size_t Size() const { return kept_.size(); }
    // What the user is to be told of a damaged file found at the start, in Korean (UTF-8); empty
    // when nothing, and empty after the first call.
    std::string TakeDamage();

    // The outbox file of a member in a folder.
    static std::filesystem::path FileFor(const std::filesystem::path& folder, int memberSeq);

private:
    void Load();
    // A damaged file moved aside, and the user's notice of it; false when it could not be moved.
    bool KeepAside(const char* why);
    // The file anew with what is kept (none: no file).
    void Save();
    void Append(std::string_view text);

    std::filesystem::path file_;
    std::deque<std::string> kept_;
    std::string damage_;
    ovp::RateLimitedLog dropped_;
};

}  // namespace ove
