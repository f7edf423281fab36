#pragma once
// A log sink for tests: while it lives, every line of the log (platform/log/Log.h) is kept here
// instead of going to stderr. One at a time; any thread may write while a test reads.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/Log.h"

namespace ovp::test {

class RecordingLogSink : public log::Sink {
public:
    struct Entry {
        log::Level level;
        std::string source;
        std::string text;
    };

    RecordingLogSink() : before_(log::SetSink(this)) {}
    ~RecordingLogSink() override { log::SetSink(before_); }
    RecordingLogSink(const RecordingLogSink&) = delete;
    RecordingLogSink& operator=(const RecordingLogSink&) = delete;

    void write(const log::Line& line) override
    {
        std::lock_guard lock(mutex_);
        entries_.push_back({line.level, std::string(line.source), std::string(line.text)});
    }

    std::vector<Entry> entries() const
    {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // Lines whose text holds `part`.
    int count(std::string_view part) const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& e : entries_)
            n += e.text.find(part) != std::string::npos;
        return n;
    }
    bool contains(std::string_view part) const { return count(part) > 0; }
    void clear()
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    log::Sink* before_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace ovp::test
