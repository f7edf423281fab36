// Lines that anyone can cause (refused connections, tokens, frames) go out at a bounded rate, and
// what was held back is counted into the next line.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/os/RateLimitedLog.h"

namespace {

using namespace std::chrono_literals;

TEST(RateLimitedLog, AtMostABurstPerPeriodAndTheRestCounted)
{
    ovp::RateLimitedLog log(2, 1000ms);
    const auto t0 = ovp::RateLimitedLog::Clock::time_point{} + 100s;
    struct Case {
        std::chrono::milliseconds at;
        bool written;
        unsigned skipped;  // told with the line, when written
    } cases[] = {
        {0ms, true, 0},    {100ms, true, 0},  {200ms, false, 0},  {900ms, false, 0},
        {1000ms, true, 2}, {1001ms, true, 0}, {1002ms, false, 0}, {5000ms, true, 1},
    };
    for (const auto& c : cases) {
        unsigned told = 99;
        const bool written = log.note([&](unsigned skipped) { told = skipped; }, t0 + c.at);
        EXPECT_EQ(written, c.written) << c.at.count();
        if (c.written) {
            EXPECT_EQ(told, c.skipped) << c.at.count();
        }
    }
    // A flood of a million refusals writes a handful of lines.
    int lines = 0;
    for (int i = 0; i < 1'000'000; ++i)
        lines += log.note([](unsigned) {}, t0 + 6s + std::chrono::microseconds(i)) ? 1 : 0;
    EXPECT_EQ(lines, 2);
}

}  // namespace
