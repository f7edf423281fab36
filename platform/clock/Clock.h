#pragma once
// The time the system reads: a monotonic tick in milliseconds, the local wall-clock time and
// Korea's. Everything that waits on time (window timers, periodic timers, rate limits, keep-alives)
// reads this clock, so a test can install a ManualClock and move time forward without waiting.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace ovp {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, never going back (64 bits: no wrap).
    virtual std::int64_t tickMs() const = 0;
    // The machine's local time, as a calendar breakdown: for what is only shown to the user. The
    // exchange's and the broker's hours are Korea's (KoreaTime), whatever the machine's zone.
    virtual std::tm localTime() const = 0;
    // Seconds since the epoch.
    virtual std::int64_t epochSeconds() const = 0;
};

// The clock in force: the system clock unless a test installed another.
Clock& CurrentClock();
inline std::int64_t TickMs()
{
    return CurrentClock().tickMs();
}

// A clock that moves only when told. Advancing wakes every thread that waits on a timer, so the
// timers that fall due fire on their threads as they would have in real time. Any thread may read
// it while the test thread advances it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startTickMs = 0, std::int64_t startEpochSeconds = 1'700'000'000);
    std::int64_t tickMs() const override;
    std::tm localTime() const override;
    std::int64_t epochSeconds() const override;
    void advance(std::chrono::milliseconds by);
    void setEpochSeconds(std::int64_t s);

private:
    std::atomic<std::int64_t> tick_;
    std::atomic<std::int64_t> epochMs_;
};

// Korea's time, in which the exchange and the broker keep their hours: UTC+9 whatever the
// machine's zone. Korea has kept no daylight-saving time since 1988, so the fixed offset is exact
// and needs no zone database (minimal images have none). Read from the clock in force.
std::tm KoreaTime();
// Today's date in Korea, YYYYMMDD.
int KoreaDate();
// The Korean calendar reading of an instant, and the instant of a Korean reading (its fields
// normalised as timegm does; tm_isdst is ignored).
std::tm KoreaTimeAt(std::int64_t epochSeconds);
std::int64_t KoreaEpoch(std::tm korea);
// Programs started by an end-to-end test read Korea's time moved by this many seconds (the
// environment variable, read once), so the test picks the Korean hour they run at.
inline constexpr char kKoreaShiftVariable[] = "OV_TEST_KOREA_SHIFT";
// Programs started by an end-to-end test (their environment carries kTestMark) wait out their
// back-offs and long waits (the relay's and the broker's retries, the night maintenance's wait,
// an engine's restart) this many times faster, so a test watches a minute's outage in seconds;
// every other program, whatever its environment, waits them out whole. Read once.
inline constexpr char kTestMark[] = "OV_E2E_TEST";
inline constexpr char kTimeScaleVariable[] = "OV_TEST_TIME_SCALE";
// The divisor the two values give (the mark's, the scale's; null when unset): 1 without the
// mark or for a scale that is not a whole number from 1 to 100.
int TimeScaleFrom(const char* mark, const char* scale);
// A back-off or wait of this process: `wait` divided by the test's scale, at least 10 ms.
std::chrono::milliseconds ScaledForTest(std::chrono::milliseconds wait);

// Installs a clock for the whole process (tests only); nullptr restores the system clock.
// The caller keeps the clock alive until it is removed, and installs it before arming timers:
// a timer keeps the due tick it was given, in the base of the clock in force when it was armed.
void SetClockForTesting(Clock* clock);

// Called by the clock when time moves; the window and timer threads register their wake-ups here.
// A wake function must not block and must not add or remove listeners; once RemoveClockListener
// returns, the wake function is not running and will not run again.
namespace detail {
using ClockListenerId = std::uint64_t;
ClockListenerId AddClockListener(void (*wake)(void*), void* context);
void RemoveClockListener(ClockListenerId id);
void NotifyClockMoved();
}  // namespace detail

}  // namespace ovp
