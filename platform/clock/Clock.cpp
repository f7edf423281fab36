/*
 * Gives the process its time through one replaceable clock: a monotonic tick, local time and epoch
 * seconds. Korea's date and time are worked out from the epoch seconds, independent of the
 * process's time zone. Swapping the clock, or moving a ManualClock, calls the registered listeners
 * so that code waiting on time can look again. The listener list is shared between threads under
 * one mutex.
 */
#include "platform/clock/Clock.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/services/CurrentService.h"

namespace ovp {

namespace {

// The real clock: monotonic tick from CLOCK_MONOTONIC, local time from the process's time zone.
class SystemClock final : public Clock {
public:
    std::int64_t tickMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    std::tm localTime() const override
    {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        return tm;
    }
    std::int64_t epochSeconds() const override
    {
        using namespace std::chrono;
        return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    }
};

SystemClock& TheSystemClock()
{
    static SystemClock* clock = new SystemClock;  // never destroyed: timer threads may read it at exit
    return *clock;
}

Clock& RealClock()
{
    return TheSystemClock();
}
CurrentService<Clock> g_clock(&RealClock);

struct Listener {
    detail::ClockListenerId id;
    void (*wake)(void*);
    void* context;
};

struct Listeners {
    // Held while the wake functions run, so that RemoveClockListener waits for a running one.
    std::mutex mutex;
    std::vector<Listener> list;
    detail::ClockListenerId nextId = 1;
};

Listeners& TheListeners()
{
    static Listeners* listeners = new Listeners;  // outlives every thread that removes itself at exit
    return *listeners;
}

constexpr std::int64_t kKoreaOffsetSeconds = 9 * 3600;

// The seconds an end-to-end test moves Korea's reading by; 0 when none is given.
std::int64_t KoreaShift()
{
    // Read once, at the first call; later changes to the environment have no effect.
    static const std::int64_t shift = [] {
        const char* text = std::getenv(kKoreaShiftVariable);
        if (!text || !*text)
            return std::int64_t{0};
        char* end = nullptr;
        // The whole text must be a number: "3600" shifts by an hour, "1h" by nothing. An
        // overflowing value is clamped by strtoll and then fails the range check.
        const long long v = std::strtoll(text, &end, 10);
        // Within a day either way: a shift only picks the hour.
        return *end == '\0' && v > -86400 && v < 86400 ? std::int64_t{v} : std::int64_t{0};
    }();
    return shift;
}

}  // namespace

int TimeScaleFrom(const char* mark, const char* scale)
{
    if (!mark || !*mark || !scale || !*scale)
        return 1;
    char* end = nullptr;
    const long v = std::strtol(scale, &end, 10);
    // "0", "101" and "5x" all give 1, so the result can be used as a divisor.
    return *end == '\0' && v >= 1 && v <= 100 ? static_cast<int>(v) : 1;
}

std::chrono::milliseconds ScaledForTest(std::chrono::milliseconds wait)
{
    static const int scale = TimeScaleFrom(std::getenv(kTestMark), std::getenv(kTimeScaleVariable));
    // At scale 50, 1000 ms becomes 20 ms, while 200 ms would become 4 ms and is raised to 10 ms.
    return scale == 1 ? wait : std::max(wait / scale, std::chrono::milliseconds(10));
}

std::tm KoreaTimeAt(std::int64_t epochSeconds)
{
    // Moving the epoch by nine hours lets the UTC conversion yield Korean fields: epoch 0 reads as
    // 09:00 on 1 January 1970.
    const std::time_t t = static_cast<std::time_t>(epochSeconds + kKoreaOffsetSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

std::int64_t KoreaEpoch(std::tm korea)
{
    korea.tm_isdst = 0;
    return static_cast<std::int64_t>(::timegm(&korea)) - kKoreaOffsetSeconds;
}

std::tm KoreaTime()
{
    // The shift is added only here, so KoreaDate follows it but KoreaTimeAt does not.
    return KoreaTimeAt(CurrentClock().epochSeconds() + KoreaShift());
}

int KoreaDate()
{
    const std::tm tm = KoreaTime();
    // Packs the date as YYYYMMDD: tm_year 124, tm_mon 2, tm_mday 5 gives 20240305.
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

Clock& CurrentClock()
{
    return g_clock.get();
}

void SetClockForTesting(Clock* clock)
{
    // Swapped before the notice, so that a woken listener reads the new clock.
    g_clock.setForTesting(clock);
    detail::NotifyClockMoved();
}

ManualClock::ManualClock(std::int64_t startTickMs, std::int64_t startEpochSeconds)
    : tick_(startTickMs), epochMs_(startEpochSeconds * 1000)
{}

std::int64_t ManualClock::tickMs() const
{
    return tick_.load(std::memory_order_acquire);
}

std::tm ManualClock::localTime() const
{
    std::time_t t = std::time_t(epochSeconds());
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::int64_t ManualClock::epochSeconds() const
{
    std::int64_t ms = epochMs_.load(std::memory_order_acquire);
    // Rounds down below zero too: -1 ms gives -1 s and -1001 ms gives -2 s, where plain division
    // would give 0 and -1.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    if (by.count() <= 0)
        return;  // the tick never goes back
    epochMs_.fetch_add(by.count(), std::memory_order_acq_rel);
    // Moved after the epoch, so a thread that sees the new tick also sees the new epoch time.
    tick_.fetch_add(by.count(), std::memory_order_acq_rel);
    detail::NotifyClockMoved();
}

void ManualClock::setEpochSeconds(std::int64_t s)
{
    // Only the epoch time jumps, in either direction; the tick stays.
    epochMs_.store(s * 1000, std::memory_order_release);
    detail::NotifyClockMoved();
}

namespace detail {

ClockListenerId AddClockListener(void (*wake)(void*), void* context)
{
    Listeners& l = TheListeners();
    std::lock_guard lock(l.mutex);
    ClockListenerId id = l.nextId++;
    l.list.push_back({id, wake, context});
    return id;
}

void RemoveClockListener(ClockListenerId id)
{
    Listeners& l = TheListeners();
    std::lock_guard lock(l.mutex);
    std::erase_if(l.list, [id](const Listener& x) { return x.id == id; });
}

void NotifyClockMoved()
{
    Listeners& l = TheListeners();
    std::lock_guard lock(l.mutex);
    // A wake function must not add or remove listeners or move the clock: the mutex is already
    // held and is not recursive.
    for (const Listener& x : l.list)
        x.wake(x.context);
}

}  // namespace detail

}  // namespace ovp
