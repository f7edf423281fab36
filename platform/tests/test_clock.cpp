// The platform clock: the system clock's tick and time, the manual clock for tests, installing a
// clock for the process, and the listeners that wake the timer threads.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock/Clock.h"
#include "platform/testing/MachineZone.h"

using namespace ovp;
using namespace std::chrono_literals;

namespace {

// Korea has no daylight-saving time; fixing the zone makes local times exact.
class KoreanTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        saved_ = old ? old : "";
        hadTz_ = old != nullptr;
        setenv("TZ", "KST-9", 1);
        tzset();
    }
    void TearDown() override
    {
        if (hadTz_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        SetClockForTesting(nullptr);
    }

private:
    std::string saved_;
    bool hadTz_ = false;
};

TEST_F(KoreanTime, TheSystemClockIsMonotonicAndTellsTheTime)
{
    Clock& c = CurrentClock();
    std::int64_t a = c.tickMs();
    std::this_thread::sleep_for(20ms);
    std::int64_t b = c.tickMs();
    EXPECT_GE(b - a, 20);
    EXPECT_LT(b - a, 5000);
    std::int64_t epoch = c.epochSeconds();
    EXPECT_NEAR(double(epoch), double(std::time(nullptr)), 2.0);
    std::tm tm = c.localTime();
    std::time_t now = std::time(nullptr);
    std::tm expect{};
    localtime_r(&now, &expect);
    EXPECT_EQ(tm.tm_year, expect.tm_year);
    EXPECT_EQ(tm.tm_yday, expect.tm_yday);
    EXPECT_EQ(tm.tm_hour, expect.tm_hour);
    EXPECT_EQ(TickMs() >= b, true);
}

TEST_F(KoreanTime, TheManualClockMovesOnlyWhenTold)
{
    // 1'700'000'000 s is 2023-11-14 22:13:20 UTC, 2023-11-15 07:13:20 in Seoul.
    ManualClock m(5'000, 1'700'000'000);
    struct Step {
        std::int64_t advanceMs;
        std::int64_t tick, epoch;
        int mday, hour, min, sec;
    } steps[] = {
        {0, 5'000, 1'700'000'000, 15, 7, 13, 20},
        {999, 5'999, 1'700'000'000, 15, 7, 13, 20},
        {1, 6'000, 1'700'000'001, 15, 7, 13, 21},
        {60'000, 66'000, 1'700'000'061, 15, 7, 14, 21},
        {17 * 3'600'000LL, 61'266'000, 1'700'061'261, 16, 0, 14, 21},
        {-5, 61'266'000, 1'700'061'261, 16, 0, 14, 21},  // never back
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.advanceMs);
        m.advance(std::chrono::milliseconds(s.advanceMs));
        EXPECT_EQ(m.tickMs(), s.tick);
        EXPECT_EQ(m.epochSeconds(), s.epoch);
        std::tm tm = m.localTime();
        EXPECT_EQ(tm.tm_mday, s.mday);
        EXPECT_EQ(tm.tm_hour, s.hour);
        EXPECT_EQ(tm.tm_min, s.min);
        EXPECT_EQ(tm.tm_sec, s.sec);
    }
    m.setEpochSeconds(1'704'034'800);   // 2024-01-01 00:00:00 in Seoul
    EXPECT_EQ(m.tickMs(), 61'266'000);  // the tick does not follow the calendar
    std::tm tm = m.localTime();
    EXPECT_EQ(tm.tm_year, 124);
    EXPECT_EQ(tm.tm_mon, 0);
    EXPECT_EQ(tm.tm_mday, 1);
    EXPECT_EQ(tm.tm_hour, 0);
}

TEST_F(KoreanTime, AnInstalledClockIsTheProcesssClock)
{
    ManualClock m(123);
    SetClockForTesting(&m);
    EXPECT_EQ(&CurrentClock(), &m);
    EXPECT_EQ(TickMs(), 123);
    m.advance(7ms);
    EXPECT_EQ(TickMs(), 130);
    SetClockForTesting(nullptr);
    EXPECT_NE(&CurrentClock(), &m);
}

TEST_F(KoreanTime, ListenersHearEveryMoveUntilRemoved)
{
    std::atomic<int> heard{0};
    auto wake = [](void* ctx) { ++*static_cast<std::atomic<int>*>(ctx); };
    auto id = detail::AddClockListener(wake, &heard);
    ManualClock m;
    m.advance(1ms);
    m.advance(0ms);  // no move, no wake
    m.setEpochSeconds(5);
    SetClockForTesting(&m);
    EXPECT_EQ(heard.load(), 3);
    detail::RemoveClockListener(id);
    m.advance(1ms);
    EXPECT_EQ(heard.load(), 3);
}

TEST_F(KoreanTime, AManualClockIsReadWhileAnotherThreadAdvancesIt)
{
    ManualClock m(0);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        std::int64_t last = 0;
        while (!stop) {
            std::int64_t t = m.tickMs();
            EXPECT_GE(t, last);
            last = t;
            (void)m.localTime();
        }
    });
    for (int i = 0; i < 10'000; ++i)
        m.advance(1ms);
    stop = true;
    reader.join();
    EXPECT_EQ(m.tickMs(), 10'000);
}

// Korea's reading of an instant is the same on a machine of any zone, and so is the instant of a
// Korean reading; today's Korean date is the installed clock's.
TEST(KoreaTime, ReadsTheSameInEveryMachineZone)
{
    struct Case {
        std::int64_t epoch;
        int year, month, day, hour, minute;
    };
    const Case cases[] = {
        {1'700'000'000, 2023, 11, 15, 7, 13},  // 22:13 UTC the day before
        {1'781'740'800, 2026, 6, 18, 9, 0},    // New York in summer time (20:00 there the day before)
        {1'797'519'600, 2026, 12, 18, 0, 0},   // Korea's midnight, 15:00 UTC
        {1'797'530'400, 2026, 12, 18, 3, 0},   // 18:00 UTC, 13:00 in Bangkok
    };
    for (const char* zone : test::kMachineZones) {
        test::MachineZone machine(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(c.epoch));
            const std::tm tm = KoreaTimeAt(c.epoch);
            EXPECT_EQ(tm.tm_year + 1900, c.year);
            EXPECT_EQ(tm.tm_mon + 1, c.month);
            EXPECT_EQ(tm.tm_mday, c.day);
            EXPECT_EQ(tm.tm_hour, c.hour);
            EXPECT_EQ(tm.tm_min, c.minute);
            std::tm korea{};
            korea.tm_year = c.year - 1900;
            korea.tm_mon = c.month - 1;
            korea.tm_mday = c.day;
            korea.tm_hour = c.hour;
            korea.tm_min = c.minute;
            korea.tm_sec = tm.tm_sec;
            korea.tm_isdst = 1;  // ignored
            EXPECT_EQ(KoreaEpoch(korea), c.epoch);
            ManualClock m(0, c.epoch);
            SetClockForTesting(&m);
            EXPECT_EQ(KoreaTime().tm_hour, c.hour);
            EXPECT_EQ(KoreaDate(), c.year * 10000 + c.month * 100 + c.day);
            SetClockForTesting(nullptr);
        }
    }
}

}  // namespace

// A test's time scale counts only in a program an end-to-end test started (its mark set), and
// only as a whole divisor within reason: anything else leaves every wait whole.
TEST(TimeScale, CountsOnlyUnderATestsMarkAndWithinReason)
{
    struct Case {
        const char* mark;
        const char* scale;
        int divisor;
    };
    const Case cases[] = {
        {"4242", "6", 6},  {"4242", "1", 1},     {"4242", "100", 100}, {nullptr, "6", 1},
        {"", "6", 1},      {"4242", nullptr, 1}, {"4242", "", 1},      {"4242", "0", 1},
        {"4242", "-6", 1}, {"4242", "101", 1},   {"4242", "6x", 1},    {"4242", "0.5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mark ? c.mark : "(none)") + " " + (c.scale ? c.scale : "(none)"));
        EXPECT_EQ(TimeScaleFrom(c.mark, c.scale), c.divisor);
    }
    // This test program carries no scale: a wait stays whole.
    EXPECT_EQ(ScaledForTest(5min), 5min);
}
