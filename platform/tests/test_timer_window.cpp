// Window timers on an injected clock fire exactly as often as they should. The rules (Window.h):
// an elapse below 10 ms counts as 10 ms; WM_TIMER is never queued, so when the clock passes
// several elapses at once one WM_TIMER fires and the next is due one elapse after it was handled;
// a re-arm replaces; a kill in the handler makes a one-shot.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock/Clock.h"
#include "platform/window/Window.h"

using namespace ovp;
using namespace std::chrono_literals;

namespace {

class TimerWindow : public Window {
public:
    std::vector<std::pair<UINT_PTR, std::int64_t>> fired;  // (id, tick) on the manual clock
    std::function<void(UINT_PTR)> onTimer;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM) override
    {
        if (msg == WM_TIMER) {
            fired.emplace_back(UINT_PTR(wParam), TickMs());
            if (onTimer)
                onTimer(UINT_PTR(wParam));
        }
        return 0;
    }
};

class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override { SetClockForTesting(&clock); }
    void TearDown() override { SetClockForTesting(nullptr); }
    // Moves the clock and handles what fell due, as the thread's loop would.
    void advance(std::int64_t ms)
    {
        clock.advance(std::chrono::milliseconds(ms));
        while (PumpOneMessage()) {}
    }
    ManualClock clock{0};
};

std::vector<std::int64_t> Ticks(const TimerWindow& w)
{
    std::vector<std::int64_t> t;
    for (auto& [id, tick] : w.fired)
        t.push_back(tick);
    return t;
}

std::vector<std::int64_t> Repeat(std::int64_t step, int times)
{
    return std::vector<std::int64_t>(size_t(times), step);
}

TEST_F(ManualClockTest, TheTableOfFirings)
{
    struct Case {
        const char* what;
        UINT elapse;
        std::vector<std::int64_t> steps;  // clock advances, each followed by pumping
        std::vector<std::int64_t> firedAt;
        bool oneShot = false;
    } cases[] = {
        {"not yet due", 100, {99}, {}},
        {"due exactly", 100, {100}, {100}},
        {"ten elapses step by step", 100, Repeat(100, 10), {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
        {"ten elapses in one step: one WM_TIMER", 100, {1000}, {1000}},
        {"after a coalesced one, the next is one elapse later", 100, {1000, 99, 1}, {1000, 1100}},
        {"steps of 50", 100, Repeat(50, 8), {100, 200, 300, 400}},
        {"steps of 150 drift with handling", 100, Repeat(150, 4), {150, 300, 450, 600}},
        {"steps of 30", 100, Repeat(30, 10), {120, 240}},
        {"1 ms is 10 ms", 1, Repeat(1, 25), {10, 20}},
        {"5 ms is 10 ms", 5, Repeat(5, 4), {10, 20}},
        {"10 ms stays", 10, Repeat(10, 3), {10, 20, 30}},
        {"a kill in the handler is a one-shot", 100, Repeat(100, 5), {100}, true},
        {"300 s balance refresh", 300'000, Repeat(60'000, 10), {300'000, 600'000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TimerWindow w;
        Hwnd h = w.Create();
        if (c.oneShot)
            w.onTimer = [h](UINT_PTR id) { KillTimer(h, id); };
        const std::int64_t start = TickMs();
        ASSERT_EQ(SetTimer(h, 42, c.elapse), 42u);
        for (auto step : c.steps)
            advance(step);
        std::vector<std::int64_t> rel;
        for (auto t : Ticks(w))
            rel.push_back(t - start);
        EXPECT_EQ(rel, c.firedAt);
        for (auto& [id, tick] : w.fired)
            EXPECT_EQ(id, 42u);
    }
}

TEST_F(ManualClockTest, ReArmingReplacesTheTimer)
{
    TimerWindow w;
    Hwnd h = w.Create();
    SetTimer(h, 1, 100);
    advance(50);
    SetTimer(h, 1, 100);  // due at 150 now, not 100
    advance(50);
    EXPECT_TRUE(w.fired.empty());
    advance(50);
    EXPECT_EQ(Ticks(w), (std::vector<std::int64_t>{150}));
    SetTimer(h, 1, 20);  // a new elapse
    advance(20);
    advance(20);
    EXPECT_EQ(Ticks(w), (std::vector<std::int64_t>{150, 170, 190}));
}

TEST_F(ManualClockTest, TimersOfOneThreadFireMostOverdueFirstAndKillWorks)
{
    TimerWindow a, b;
    Hwnd ha = a.Create(), hb = b.Create();
    std::vector<UINT_PTR> order;
    a.onTimer = b.onTimer = [&](UINT_PTR id) { order.push_back(id); };
    SetTimer(ha, 1, 300);
    SetTimer(hb, 2, 100);
    SetTimer(ha, 3, 200);
    advance(300);  // all three due: the most overdue first
    EXPECT_EQ(order, (std::vector<UINT_PTR>{2, 3, 1}));
    EXPECT_TRUE(KillTimer(ha, 3));
    EXPECT_FALSE(KillTimer(ha, 3));
    EXPECT_FALSE(KillTimer(hb, 1));  // id 1 belongs to the other window
    order.clear();
    advance(300);
    EXPECT_EQ(order, (std::vector<UINT_PTR>{2, 1}));
}

TEST_F(ManualClockTest, TimersComeAfterSendsAndPosts)
{
    TimerWindow w;
    Hwnd h = w.Create();
    std::vector<std::string> order;
    w.onTimer = [&](UINT_PTR) { order.push_back("timer"); };
    SetTimer(h, 1, 100);
    clock.advance(100ms);
    PostMessage(h, WM_USER);
    // The post is handled first (WindowProc records only timers: count pumps instead).
    EXPECT_TRUE(PumpOneMessage());
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(PumpOneMessage());
    EXPECT_EQ(order, (std::vector<std::string>{"timer"}));
}

TEST_F(ManualClockTest, ADestroyedWindowLosesItsTimers)
{
    TimerWindow w;
    Hwnd h = w.Create();
    SetTimer(h, 1, 100);
    w.Destroy();
    advance(1000);
    EXPECT_TRUE(w.fired.empty());
    EXPECT_EQ(SetTimer(h, 1, 100), 0u);
    EXPECT_FALSE(KillTimer(h, 1));
    EXPECT_EQ(SetTimer(Hwnd{}, 1, 100), 0u);
}

TEST_F(ManualClockTest, AThreadInRunMessageLoopWakesWhenTheClockAdvances)
{
    std::atomic<int> fired{0};
    std::promise<Hwnd> created;
    std::thread owner([&] {
        TimerWindow w;
        w.onTimer = [&](UINT_PTR id) {
            if (id == 9) {
                PostQuitMessage(0);
                return;
            }
            ++fired;
        };
        created.set_value(w.Create());
        RunMessageLoop();
    });
    Hwnd h = created.get_future().get();
    SetTimer(h, 1, 1000);  // from another thread
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(fired.load(), 0);
    for (int i = 1; i <= 5; ++i) {
        clock.advance(1000ms);
        for (int k = 0; k < 5000 && fired.load() < i; ++k)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(fired.load(), i);
    }
    SetTimer(h, 9, 10);
    clock.advance(10ms);
    owner.join();
    EXPECT_EQ(fired.load(), 5);
}

TEST(WindowTimerRealTime, FiresOnTheSystemClockInAPlainLoop)
{
    std::atomic<int> fired{0};
    std::promise<Hwnd> created;
    const auto start = std::chrono::steady_clock::now();
    std::thread owner([&] {
        TimerWindow w;
        w.onTimer = [&](UINT_PTR id) {
            if (id == 2)
                PostQuitMessage(0);
            else
                ++fired;
        };
        Hwnd h = w.Create();
        created.set_value(h);
        SetTimer(h, 1, 20);
        RunMessageLoop();
    });
    Hwnd h = created.get_future().get();
    std::this_thread::sleep_for(250ms);
    // 12 in theory; a loaded machine that leaves the owner without a core for a while loses
    // some: the fifth may come later there.
    for (int i = 0; i < 20'000 && fired.load() < 5; ++i)
        std::this_thread::sleep_for(1ms);
    SetTimer(h, 2, 10);
    owner.join();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(fired.load(), 5);
    EXPECT_LE(fired.load(), ms.count() / 20 + 1);  // never more than one per elapse
}

}  // namespace
