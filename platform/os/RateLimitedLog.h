#pragma once
// Logging of events that someone outside can cause at will (refused connections, refused tokens,
// dropped frames): at most `burst` lines per `period`; what is held back is counted and the count
// given to the next line that goes out. Any thread.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "platform/log/Log.h"

namespace ovp {

class RateLimitedLog {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimitedLog(int burst = 5, std::chrono::milliseconds period = std::chrono::seconds(10))
        : burst_(burst), period_(period)
    {}

    // Calls write(skipped) when a line may go out now (skipped: lines held back since the last
    // one); otherwise counts the line. True when write was called.
    template <class Write>
    bool note(Write&& write, Clock::time_point now = Clock::now())
    {
        unsigned skipped = 0;
        {
            std::lock_guard lock(mutex_);
            if (now - windowStart_ >= period_ || !started_) {
                started_ = true;
                windowStart_ = now;
                inWindow_ = 0;
            }
            if (inWindow_ >= burst_) {
                ++skipped_;
                return false;
            }
            ++inWindow_;
            skipped = skipped_;
            skipped_ = 0;
        }
        write(skipped);
        return true;
    }

    // The usual line: a warning of `source` through the log, "<text> (N more unlogged)".
    bool warn(std::string_view source, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        va_list args;
        va_start(args, format);
        const bool written = warnV(Clock::now(), source, format, args);
        va_end(args);
        return written;
    }
    bool warnAt(Clock::time_point now, std::string_view source, const char* format, ...)
        __attribute__((format(printf, 4, 5)))
    {
        va_list args;
        va_start(args, format);
        const bool written = warnV(now, source, format, args);
        va_end(args);
        return written;
    }

private:
    bool warnV(Clock::time_point now, std::string_view source, const char* format, va_list args)
    {
        return note(
            [&](unsigned skipped) {
                char text[1024];
                va_list copy;
                va_copy(copy, args);
                const int n = std::vsnprintf(text, sizeof text, format, copy);
                va_end(copy);
                if (n >= 0)
                    log::Writef(log::Level::Warning, source, "%s (%u more unlogged)", text, skipped);
            },
            now);
    }

    std::mutex mutex_;
    const int burst_;
    const std::chrono::milliseconds period_;
    bool started_ = false;
    Clock::time_point windowStart_{};
    int inWindow_ = 0;
    unsigned skipped_ = 0;
};

}  // namespace ovp
