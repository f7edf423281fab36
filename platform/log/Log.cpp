/*
 * Turns printf-style or ready-made text into single lines and delivers each to the installed sink
 * or, without one, to stderr. The formatting calls all end in WriteV, which fills a fixed buffer
 * and passes the result to Write. Write and SetSink share one mutex, which guards the sink pointer
 * and stays held while a line goes out.
 */
#include "platform/log/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

namespace ovp::log {
namespace {

// Built on first use, so code that logs while another unit's globals are still being constructed
// finds a working mutex.
std::mutex& LogLock()
{
    static std::mutex lock;
    return lock;
}

Sink*& CurrentSink()
{
    static Sink* sink = nullptr;
    return sink;
}

}  // namespace

void Write(Level level, std::string_view source, std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    std::lock_guard lock(LogLock());
    if (Sink* sink = CurrentSink()) {
        sink->write(Line{level, source, text});
        return;
    }
    std::string out;
    // The 3 covers ": " and the line end: source "OV2" with text "ready" makes 3 + 5 + 3 = 11
    // bytes.
    out.reserve(source.size() + text.size() + 3);
    if (!source.empty()) {
        out.append(source);
        out.append(": ");
    }
    out.append(text);
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

void WriteV(Level level, std::string_view source, const char* format, va_list args)
{
    if (!format)
        return;
    char line[1024];
    const int n = std::vsnprintf(line, sizeof line, format, args);
    if (n < 0)
        return;
    // vsnprintf returns the length the full text would have had, so 1500 characters give min(1500,
    // 1023) = 1023, which is what the buffer holds before its terminator.
    Write(level, source, std::string_view(line, std::min(std::size_t(n), sizeof line - 1)));
}

void Writef(Level level, std::string_view source, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteV(level, source, format, args);
    va_end(args);
}

// Waits for a line that is going out, so no call into the replaced sink is still running when this
// returns.
Sink* SetSink(Sink* sink)
{
    std::lock_guard lock(LogLock());
    Sink* before = CurrentSink();
    CurrentSink() = sink;
    return before;
}

// Variable arguments cannot be passed on to Writef, so each method opens its own va_list and goes
// to WriteV.
#define OVP_LOG_SOURCE_LEVEL(method, level)                                                                            \
    void Source::method(const char* format, ...) const                                                                 \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        WriteV(level, name_, format, args);                                                                            \
        va_end(args);                                                                                                  \
    }
OVP_LOG_SOURCE_LEVEL(trace, Level::Trace)
OVP_LOG_SOURCE_LEVEL(info, Level::Info)
OVP_LOG_SOURCE_LEVEL(warn, Level::Warning)
OVP_LOG_SOURCE_LEVEL(error, Level::Error)
#undef OVP_LOG_SOURCE_LEVEL

}  // namespace ovp::log
