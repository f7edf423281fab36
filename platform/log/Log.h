#pragma once
// Where every program's diagnostic lines go: a level, the name of the program or library that
// speaks ("OVE1", "OV2", "VexaAPI"; empty for the platform's own lines) and the text. Lines go to
// stderr as "<source>: <text>", one write each so that lines of two threads never interleave; a
// test installs a sink and reads them instead. Any thread. Lines that someone outside can cause at
// will go through a RateLimitedLog first (platform/os/RateLimitedLog.h). Never given a secret.
#include <cstdarg>
#include <string_view>

namespace ovp::log {

enum class Level { Trace, Info, Warning, Error };

struct Line {
    Level level;
    std::string_view source;
    std::string_view text;  // without a line end
};

class Sink {
public:
    virtual ~Sink() = default;
    // Called under the log's lock, one line at a time; must not write to the log itself.
    virtual void write(const Line& line) = 0;
};

// Trailing line ends of `text` are dropped: each call is one line.
void Write(Level level, std::string_view source, std::string_view text);
// printf-style; a line longer than 1 KiB is cut there.
void Writef(Level level, std::string_view source, const char* format, ...) __attribute__((format(printf, 3, 4)));
void WriteV(Level level, std::string_view source, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Lines go to `sink` instead of stderr (null: stderr again). Returns the sink it replaces.
Sink* SetSink(Sink* sink);

// A program's or library's name, said once: `kLog.warn("...", ...)`.
class Source {
public:
    constexpr explicit Source(std::string_view name) : name_(name) {}
    std::string_view name() const { return name_; }

    void write(Level level, std::string_view text) const { Write(level, name_, text); }
    void trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void info(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void warn(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    std::string_view name_;
};

// The platform layer's own lines, which go out without a name as they always have.
inline constexpr Source kPlatform{""};

}  // namespace ovp::log
