// Periodic ("multimedia") timers: on the process's timer thread, one tick at a time, phase kept,
// missed ticks dropped, driven by the platform clock.
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock/Clock.h"
#include "platform/clock/PeriodicTimer.h"
#include "platform/window/Window.h"

using namespace ovp;
using namespace std::chrono_literals;

namespace {

// Time stands at 0 until a test calls advance, which moves the manual clock and then lets the
// timer thread settle. The tests read their counters straight afterwards, so due ticks must have
// run by the time advance returns.
class PeriodicTimerClock : public ::testing::Test {
protected:
    void SetUp() override { SetClockForTesting(&clock); }
    // The installed clock is a member of the fixture and has to be taken out before the fixture is
    // destroyed.
    void TearDown() override { SetClockForTesting(nullptr); }
    void advance(std::int64_t ms)
    {
        clock.advance(std::chrono::milliseconds(ms));
        PeriodicTimer::SettleForTesting();
    }
    ManualClock clock{0};
};

std::vector<std::int64_t> Steps(std::int64_t step, int times)
{
    // Parentheses give a count and a value; braces would select the constructor that takes a list
    // of elements.
    return std::vector<std::int64_t>(size_t(times), step);
}

TEST_F(PeriodicTimerClock, TheTableOfTicks)
{
    // ticksAt holds the time at which a tick ran, not when it was due. With period 100 and steps
    // of 150, the tick due at 100 runs at 150, those due at 200 and 300 become one at 300, the one
    // due at 400 runs at 450, and those due at 500 and 600 become one at 600.
    struct Case {
        const char* what;
        std::uint32_t period;
        std::vector<std::int64_t> steps;
        std::vector<std::int64_t> ticksAt;
    } cases[] = {
        {"not yet", 100, {99}, {}},
        {"due exactly", 100, {100}, {100}},
        {"step by step", 100, Steps(100, 5), {100, 200, 300, 400, 500}},
        {"ten periods at once: one tick, the rest dropped", 100, {1000}, {1000}},
        {"after the drop the phase is kept", 100, {1000, 50, 50}, {1000, 1100}},
        {"steps of 150 keep the phase", 100, Steps(150, 4), {150, 300, 450, 600}},
        {"steps of 30", 100, Steps(30, 10), {120, 210, 300}},
        {"the replay player's 10 ms", 10, Steps(5, 8), {10, 20, 30, 40}},
        {"0 ms is 1 ms", 0, Steps(1, 3), {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::mutex mu;
        std::vector<std::int64_t> ticks;
        // The clock runs on from case to case, so ticks are counted from each case's own start.
        const std::int64_t start = TickMs();
        // The timer is declared after the mutex and the vector its callback uses, so it is
        // destroyed before them.
        PeriodicTimer t;
        t.start(c.period, [&] {
            std::lock_guard lock(mu);
            ticks.push_back(TickMs() - start);
        });
        for (auto s : c.steps)
            advance(s);
        t.kill();
        std::lock_guard lock(mu);
        EXPECT_EQ(ticks, c.ticksAt);
    }
}

TEST_F(PeriodicTimerClock, TheEnginesFourTimers)
{
    std::atomic<int> n[4] = {};
    const std::uint32_t periods[4] = {500, 1000, 1000, 5000};
    PeriodicTimer timers[4];
    for (int i = 0; i < 4; ++i)
        timers[i].start(periods[i], [&n, i] { ++n[i]; });
    for (int s = 0; s < 20; ++s)
        advance(500);  // ten seconds in half-second steps
    // Ten seconds hold 20 periods of 500 ms, 10 of 1000 ms and 2 of 5000 ms.
    EXPECT_EQ(n[0].load(), 20);
    EXPECT_EQ(n[1].load(), 10);
    EXPECT_EQ(n[2].load(), 10);
    EXPECT_EQ(n[3].load(), 2);
    timers[1].kill();
    EXPECT_FALSE(timers[1].isRunning());
    EXPECT_TRUE(timers[0].isRunning());
    advance(1000);
    EXPECT_EQ(n[1].load(), 10);
    // The timer with the same period that was left running gains one tick, so killing its twin did
    // not disturb it.
    EXPECT_EQ(n[2].load(), 11);
}

TEST_F(PeriodicTimerClock, RestartReplacesThePeriod)
{
    std::atomic<int> a{0}, b{0};
    PeriodicTimer t;
    t.start(100, [&] { ++a; });
    advance(100);
    t.start(300, [&] { ++b; });
    advance(200);
    // The new period counts from the restart at 100, so the first tick is due at 400. The old
    // timer would have ticked again by now, at 300.
    EXPECT_EQ(a.load(), 1);
    EXPECT_EQ(b.load(), 0);
    advance(100);
    EXPECT_EQ(b.load(), 1);
}

TEST(PeriodicTimer, TicksOnItsOwnThreadOneAtATime)
{
    std::atomic<int> inside{0}, maxInside{0}, ticks{0};
    std::mutex mu;
    std::set<std::thread::id> threads;
    auto tick = [&] {
        int now = ++inside;
        int seen = maxInside.load();
        // A failed exchange reloads seen, so the loop ends once this value is stored or a value at
        // least as large is already there.
        while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {}
        {
            std::lock_guard lock(mu);
            threads.insert(std::this_thread::get_id());
        }
        std::this_thread::sleep_for(2ms);  // longer than one period: ticks would overlap if they could
        ++ticks;
        --inside;
    };
    PeriodicTimer a, b, c;
    a.start(1, tick);
    b.start(1, tick);
    c.start(3, tick);
    std::this_thread::sleep_for(300ms);
    a.kill();
    b.kill();
    c.kill();
    EXPECT_EQ(maxInside.load(), 1);
    // With 2 ms of sleep in each tick, 300 ms leave room for at most about 150, so the bound
    // allows for a slow machine.
    EXPECT_GT(ticks.load(), 20);
    std::lock_guard lock(mu);
    // Three timers and one thread id: they share a thread, and the next check shows that it is not
    // the test's.
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(PeriodicTimer, TenMillisecondsInRealTime)
{
    std::atomic<int> ticks{0};
    PeriodicTimer t;
    auto start = std::chrono::steady_clock::now();
    t.start(10, [&] { ++ticks; });
    std::this_thread::sleep_for(500ms);
    // 50 in theory; a loaded two-core CI machine loses some, and one that leaves the timer's
    // thread without a core for a while more: the thirtieth may come later there.
    for (int i = 0; i < 20'000 && ticks.load() < 30; ++i)
        std::this_thread::sleep_for(1ms);
    t.kill();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d ticks of 10 ms in %lld ms\n", ticks.load(), (long long)ms);
    EXPECT_GE(ticks.load(), 30);
    // The time is taken after kill, so it covers each counted tick. After 500 ms at most 51 are
    // allowed, which rules out missed ticks being made up in a burst.
    EXPECT_LE(ticks.load(), ms / 10 + 1);
}

TEST(PeriodicTimer, KillWaitsForTheRunningTickAndStopsTheNext)
{
    std::atomic<bool> inTick{false}, afterKill{false}, killed{false};
    std::atomic<int> ticks{0};
    PeriodicTimer t;
    t.start(1, [&] {
        // killed is set only after kill has returned, so a tick that sees it here began too late.
        if (killed)
            afterKill = true;
        inTick = true;
        std::this_thread::sleep_for(50ms);
        ++ticks;
        inTick = false;
    });
    // Waiting for the flag makes the kill fall into the tick's 50 ms sleep, the case under test.
    while (!inTick)
        std::this_thread::sleep_for(1ms);
    t.kill();
    killed = true;
    EXPECT_FALSE(inTick.load());  // the running one ended before kill returned
    int atKill = ticks.load();
    // Thirty periods pass, enough for a timer still running to show itself.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks.load(), atKill);
    EXPECT_FALSE(afterKill.load());
    EXPECT_FALSE(t.isRunning());
}

TEST(PeriodicTimer, AKillFromTheCallbackIsAOneShot)
{
    std::atomic<int> ticks{0};
    PeriodicTimer t;
    t.start(1, [&] {
        ++ticks;
        // This kill runs on the timer's own thread; waiting for the running tick here would mean
        // waiting for itself.
        t.kill();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks.load(), 1);
}

// A tick that sends to a window of the thread that kills its timer: the killer keeps serving
// sends while it waits, so neither waits for the other forever.
TEST(PeriodicTimer, KillServesSendsFromTheRunningTick)
{
    class Echo : public Window {
    protected:
        // The reply repeats wParam, so 99 in got shows that the send was really answered by this
        // procedure.
        LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM) override { return msg == WM_USER ? LRESULT(wParam) : 0; }
    } echo;
    Hwnd h = echo.Create();
    std::atomic<bool> ticking{false};
    std::atomic<LRESULT> got{0};
    PeriodicTimer t;
    t.start(1, [&] {
        ticking = true;
        std::this_thread::sleep_for(20ms);  // the kill below starts waiting meanwhile
        // The send returns only after the window's thread has run WindowProc. That thread has no
        // message loop here and sits in kill, which must therefore do the serving.
        got = SendMessage(h, WM_USER, 99);
    });
    while (!ticking)
        std::this_thread::sleep_for(1ms);
    t.kill();
    EXPECT_EQ(got.load(), 99);
}

TEST(PeriodicTimer, TheCallbackMayPostToAWindow)
{
    class Counter : public Window {
    public:
        // A plain int is enough: WindowProc changes it on the test's thread, inside the message
        // loop, and the test reads it there afterwards.
        int n = 0;

    protected:
        LRESULT WindowProc(UINT msg, WPARAM, LPARAM) override
        {
            if (msg == WM_USER)
                ++n;
            if (msg == WM_USER + 1)
                PostQuitMessage(0);
            return 0;
        }
    } counter;
    Hwnd h = counter.Create();
    std::atomic<int> posted{0};
    PeriodicTimer t;
    t.start(2, [&] {
        // posted counts ticks, not messages: ticks 1 to 10 post WM_USER, the eleventh posts the
        // message that ends the loop, and later ones post nothing. Posted messages keep their
        // order, so all ten are counted before the loop quits.
        if (++posted <= 10)
            PostMessage(h, WM_USER);
        if (posted == 11)
            PostMessage(h, WM_USER + 1);
    });
    RunMessageLoop();
    t.kill();
    EXPECT_EQ(counter.n, 10);
}

}  // namespace
