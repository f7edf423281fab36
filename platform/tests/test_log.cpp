// The one log every program writes its diagnostics to: one line per call, on stderr as
// "<source>: <text>" or in a test's sink; and the rate-limited warning for hostile input.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/Log.h"
#include "platform/os/RateLimitedLog.h"
#include "platform/testing/RecordingLogSink.h"

namespace {

using namespace std::chrono_literals;
using ovp::log::Level;

// Sends lines through Write, Writef and Source and compares what comes out, either in captured
// stderr or in the entries of a RecordingLogSink. A sink receives lines from its construction
// until its scope ends, after which the previous destination is back, so the scopes in these tests
// matter. The rate limit is tested with times passed in by hand, so no test has to sleep.
TEST(Log, OneLinePerCallOnStderr)
{
    // Line ends at the end of the text are dropped and exactly one is written, so "two ends\r\n\n"
    // ends in a single "\n". An empty source loses the ": " as well, while an empty text keeps it.
    struct Case {
        const char* source;
        const char* text;
        const char* written;
    } cases[] = {
        {"OVE1", "relay packet dropped", "OVE1: relay packet dropped\n"},
        {"VexaAPI", "Recv Buffer Size Error\n", "VexaAPI: Recv Buffer Size Error\n"},  // its own end dropped
        {"OV2", "two ends\r\n\n", "OV2: two ends\n"},
        {"", "window endpoint stops accepting", "window endpoint stops accepting\n"},  // the platform's own
        {"OV2", "", "OV2: \n"},
        {"OV2", "서버주소가 틀렸습니다.", "OV2: 서버주소가 틀렸습니다.\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        ovp::log::Write(Level::Warning, c.source, c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written) << c.text;
    }
}

TEST(Log, ASinkTakesTheLinesInsteadOfStderrAndGivesThemBack)
{
    // Capturing starts before the sink exists, so a line that slipped past the sink would show up
    // in the comparison at the end.
    testing::internal::CaptureStderr();
    {
        ovp::test::RecordingLogSink sink;
        ovp::log::Writef(Level::Error, "OVE1", "request id %d reused", 7);
        const ovp::log::Source engine("OVE1");
        engine.info("running as member %d", 3);
        engine.trace("first paint");
        ovp::log::Source("VexaAPI").warn("connection %d: a frame was dropped\n", 1);
        {
            ovp::test::RecordingLogSink inner;  // a second sink, then the first one again
            ovp::log::Write(Level::Info, "OV2", "inner");
            EXPECT_EQ(inner.count("inner"), 1);
        }
        ovp::log::Write(Level::Info, "OV2", "after");
        const auto lines = sink.entries();
        // Five, because "inner" went to the nested sink alone. The assertion also keeps the loop
        // below inside `want`.
        ASSERT_EQ(lines.size(), 5u);
        const struct {
            Level level;
            const char* source;
            const char* text;
        } want[] = {
            {Level::Error, "OVE1", "request id 7 reused"},
            {Level::Info, "OVE1", "running as member 3"},
            {Level::Trace, "OVE1", "first paint"},
            {Level::Warning, "VexaAPI", "connection 1: a frame was dropped"},
            {Level::Info, "OV2", "after"},
        };
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].level, want[i].level) << i;
            EXPECT_EQ(lines[i].source, want[i].source) << i;
            EXPECT_EQ(lines[i].text, want[i].text) << i;
        }
    }
    ovp::log::Write(Level::Info, "OV2", "back on stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "OV2: back on stderr\n");
}

TEST(Log, LongLinesAreCutAndThreadsNeverMixTheirLines)
{
    ovp::test::RecordingLogSink sink;
    const std::string longText(5000, 'x');
    ovp::log::Writef(Level::Warning, "OVE1", "%s", longText.c_str());
    ASSERT_EQ(sink.entries().size(), 1u);
    // Of 5000 characters the first 1023 are kept, and the rest is not carried into a second entry.
    EXPECT_EQ(sink.entries()[0].text, std::string(1023, 'x'));
    // Drops the long line, which would otherwise make the count below 2001.
    sink.clear();

    std::vector<std::thread> threads;
    for (char c : {'a', 'b', 'c', 'd'})
        threads.emplace_back([c] {
            for (int i = 0; i < 500; ++i)
                ovp::log::Write(Level::Info, "T", std::string(64, c));
        });
    for (auto& t : threads)
        t.join();
    const auto lines = sink.entries();
    ASSERT_EQ(lines.size(), 2000u);
    // A line is compared with 64 copies of its own first character, so a mix of two threads'
    // letters fails. The order of lines between threads is left open.
    for (const auto& l : lines)
        ASSERT_EQ(l.text, std::string(64, l.text.front()));
}

TEST(RateLimitedLog, WarningsOfAFloodCountWhatTheyLeftOut)
{
    ovp::test::RecordingLogSink sink;
    ovp::RateLimitedLog refusals(2, 1000ms);
    const auto t0 = ovp::RateLimitedLog::Clock::time_point{} + 100s;
    // Two lines fit in a period of 1000 ms. Those at 0 and 10 ms use them up, those at 20 and 30
    // ms are only counted, and the one at exactly 1000 ms already belongs to a new period and
    // reports the 2 left out.
    struct Case {
        std::chrono::milliseconds at;
        int pid;
        bool written;
        const char* line;  // when written
    } cases[] = {
        {0ms, 1, true, "connection of process 1 refused (0 more unlogged)"},
        {10ms, 2, true, "connection of process 2 refused (0 more unlogged)"},
        {20ms, 3, false, nullptr},
        {30ms, 4, false, nullptr},
        {1000ms, 5, true, "connection of process 5 refused (2 more unlogged)"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that the entries show what this one call wrote.
        sink.clear();
        EXPECT_EQ(refusals.warnAt(t0 + c.at, "OVE1", "connection of process %d refused", c.pid), c.written) << c.pid;
        const auto lines = sink.entries();
        ASSERT_EQ(lines.size(), c.written ? 1u : 0u) << c.pid;
        if (c.written) {
            EXPECT_EQ(lines[0].level, Level::Warning);
            EXPECT_EQ(lines[0].source, "OVE1");
            EXPECT_EQ(lines[0].text, c.line);
        }
    }
}

}  // namespace
