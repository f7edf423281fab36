// Windows and messages between plain threads: handles, post, send (direct, cross-thread, mutual),
// time-outs, destroyed windows, owned payloads, posts' wakes held, PumpOneMessage and RunMessageLoop.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "TestWindow.h"
#include "platform/window/SpinRules.h"
#include "platform/window/ThreadQueue.h"
#include "platform/window/Window.h"

using namespace ovp;
using namespace std::chrono_literals;

namespace {

constexpr UINT WM_TEST = WM_USER + 1;
using test::TestWindow;
using test::WM_QUIT_LOOP;

// A thread that owns one TestWindow and runs its message loop until WM_QUIT_LOOP.
class WindowThread {
public:
    explicit WindowThread(std::function<LRESULT(UINT, WPARAM, LPARAM)> proc = {})
    {
        std::promise<void> ready;
        thread_ = std::thread([this, proc, &ready] {
            TestWindow w;
            w.proc = proc;
            hwnd_ = w.Create("worker");
            queue_ = detail::ThreadQueue::current();
            ready.set_value();
            exitCode_ = RunMessageLoop();
        });
        ready.get_future().wait();
    }
    ~WindowThread() { stop(); }
    void stop()
    {
        if (!thread_.joinable())
            return;
        PostMessage(hwnd_, WM_QUIT_LOOP, 7);
        thread_.join();
    }
    Hwnd hwnd() const { return hwnd_; }
    int exitCode() const { return exitCode_; }
    detail::ThreadQueue& queue() { return *queue_; }

private:
    std::thread thread_;
    Hwnd hwnd_;
    std::shared_ptr<detail::ThreadQueue> queue_;
    int exitCode_ = -1;
};

// An owned payload that counts the live instances, so a leak or a double free shows.
struct Payload {
    static inline std::atomic<int> live{0};
    int value;
    explicit Payload(int v) : value(v) { ++live; }
    ~Payload() { --live; }
};

template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 10s)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace

TEST(WindowHandle, CarriesThePidAndNeverReusesASerial)
{
    TestWindow a, b;
    Hwnd ha = a.Create("a");
    EXPECT_EQ(ha.pid(), std::uint32_t(getpid()));
    a.Destroy();
    EXPECT_FALSE(a.handle());
    Hwnd hb = b.Create("b");
    EXPECT_NE(ha, hb);
    EXPECT_GT(hb.serial(), ha.serial());
    EXPECT_FALSE(IsWindow(ha));
    EXPECT_TRUE(IsWindow(hb));
    EXPECT_EQ(Hwnd::fromWParam(hb.toWParam()), hb);
}

TEST(WindowHandle, TheTableOfInvalidHandles)
{
    TestWindow w;
    Hwnd live = w.Create();
    struct Case {
        const char* what;
        Hwnd hwnd;
        bool isWindow;
    } cases[] = {
        {"null", Hwnd{}, false},
        {"live", live, true},
        {"unknown serial", Hwnd::make(std::uint32_t(getpid()), 0xFFFFFFF0u), false},
        {"another process, no hooks", Hwnd::make(std::uint32_t(getpid()) + 1, live.serial()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsWindow(c.hwnd), c.isWindow);
        EXPECT_EQ(PostMessage(c.hwnd, WM_TEST), c.isWindow);
    }
    while (PumpOneMessage()) {}
}

TEST(WindowLifecycle, CreateAndDestroySendTheirMessages)
{
    std::vector<UINT> seen;
    TestWindow w;
    w.proc = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(m);
        return 0;
    };
    Hwnd h = w.Create("t", "c");
    ASSERT_TRUE(h);
    w.Destroy();
    w.Destroy();  // a second time does nothing
    EXPECT_EQ(seen, (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(h));
}

TEST(WindowLifecycle, CreateFailsWhenWmCreateSaysMinusOne)
{
    TestWindow w;
    w.proc = [](UINT m, WPARAM, LPARAM) -> LRESULT { return m == WM_CREATE ? -1 : 0; };
    EXPECT_FALSE(w.Create("refuses"));
    EXPECT_FALSE(w.handle());
    EXPECT_FALSE(FindWindow({}, "refuses"));
}

TEST(WindowLifecycle, DestroyFromAnotherThreadIsRefused)
{
    TestWindow w;
    Hwnd h = w.Create();
    std::thread([&] { w.Destroy(); }).join();
    EXPECT_TRUE(IsWindow(h));
}

TEST(FindWindow, MatchesTitleAndClassWithoutCase)
{
    TestWindow a, b, c;
    Hwnd ha = a.Create("오르반트레이더V1.5", "OV-MAIN");
    Hwnd hb = b.Create("OVELive", "OV-POPUP");
    Hwnd hc = c.Create("ovelive", "Other");
    struct Case {
        std::string_view cls, title;
        Hwnd expected;
    } cases[] = {
        {"", "오르반트레이더V1.5", ha},
        {"", "오르반트레이더v1.5", ha},
        {"ov-main", "", ha},
        {"OV-POPUP", "OVELIVE", hb},
        {"", "OVELive", hc},  // two match: the newer wins
        {"OV-MAIN", "OVELive", Hwnd{}},
        {"", "nobody", Hwnd{}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.cls) + "/" + std::string(k.title));
        EXPECT_EQ(FindWindow(k.cls, k.title), k.expected);
    }
    a.setTitle("오르반트레이더V1.5(42)");
    EXPECT_EQ(a.title(), "오르반트레이더V1.5(42)");
    EXPECT_EQ(a.className(), "OV-MAIN");
    EXPECT_EQ(FindWindow({}, "오르반트레이더V1.5(42)"), ha);
    EXPECT_FALSE(FindWindow({}, "오르반트레이더V1.5"));
    c.Destroy();
    EXPECT_EQ(FindWindow({}, "OVELive"), hb);
}

TEST(SendMessage, OnTheOwnerThreadIsADirectCall)
{
    TestWindow w;
    int depth = 0, maxDepth = 0;
    w.proc = [&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
        if (m != WM_TEST)
            return 0;
        maxDepth = std::max(maxDepth, ++depth);
        LRESULT r = wp == 0 ? 1 : SendMessage(w.handle(), WM_TEST, wp - 1) + 1;
        --depth;
        return r;
    };
    w.Create();
    EXPECT_EQ(SendMessage(w.handle(), WM_TEST, 4), 5);
    EXPECT_EQ(maxDepth, 5);
    LRESULT r = 0;
    EXPECT_TRUE(SendMessageTimeout(w.handle(), WM_TEST, 0, 0, 0ms, &r));
    EXPECT_EQ(r, 1);
}

TEST(SendMessage, CrossThreadRunsOnTheOwnerAndReturnsItsResult)
{
    std::thread::id handledOn;
    WindowThread t([&](UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        handledOn = std::this_thread::get_id();
        return LRESULT(wp) * 1000 + lp;
    });
    EXPECT_EQ(SendMessage(t.hwnd(), WM_TEST, 12, 34), 12034);
    EXPECT_NE(handledOn, std::this_thread::get_id());
    LRESULT r = 0;
    EXPECT_TRUE(SendMessageTimeout(t.hwnd(), WM_TEST, 1, 2, 5s, &r));
    EXPECT_EQ(r, 1002);
}

TEST(SendMessage, TheReceiverMaySendBackToTheWaitingSender)
{
    TestWindow mine;
    mine.proc = [](UINT m, WPARAM wp, LPARAM) -> LRESULT { return m == WM_TEST ? LRESULT(wp) + 1 : 0; };
    Hwnd hMine = mine.Create();
    WindowThread t([&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
        // Re-enters the sender's thread, which waits for this very handler.
        return m == WM_TEST ? SendMessage(hMine, WM_TEST, wp) * 10 : 0;
    });
    EXPECT_EQ(SendMessage(t.hwnd(), WM_TEST, 4), 50);
}

// The must-show of the issue: two threads, each owning a window, send to each other's window at
// the same moment, 10,000 times; no deadlock, every send returns its handler's result.
TEST(SendMessage, TwoThreadsSendingToEachOtherNeverDeadlock)
{
    constexpr int kRounds = 10'000;
    struct Side {
        TestWindow window;
        Hwnd hwnd;
        std::atomic<int> wrong{0};
        std::atomic<int> handledWhileSending{0};
    };
    Side sides[2];
    std::atomic<Hwnd> handles[2];
    std::latch created(2), go(1);
    std::atomic<int> finished{0};
    thread_local bool sending = false;
    auto body = [&](int me) {
        Side& s = sides[me];
        s.window.proc = [&s, me](UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m != WM_TEST)
                return 0;
            if (sending)
                ++s.handledWhileSending;
            return LRESULT(wp) * 2 + me + lp;
        };
        handles[me] = s.window.Create();
        created.count_down();
        go.wait();
        const Hwnd other = handles[1 - me].load();
        for (int i = 0; i < kRounds; ++i) {
            sending = true;
            LRESULT r = SendMessage(other, WM_TEST, WPARAM(i), 100);
            sending = false;
            if (r != LRESULT(i) * 2 + (1 - me) + 100)
                ++s.wrong;
        }
        ++finished;
        // Keep serving the other side's last sends until it is done too.
        detail::WaitServingSends([&] { return finished.load() == 2; }, -1ms);
        s.window.Destroy();
    };
    // The waker of each thread: the one that finishes last wakes the other.
    std::vector<std::function<void()>> wakers(2);
    std::latch wakersReady(2);
    auto run = [&](int me) {
        wakers[me] = detail::CurrentThreadWaker();
        wakersReady.count_down();
        wakersReady.wait();
        body(me);
        wakers[1 - me]();
    };
    std::thread a(run, 0), b(run, 1);
    created.wait();
    auto start = std::chrono::steady_clock::now();
    go.count_down();
    if (!WaitFor([&] { return finished.load() == 2; }, 120s)) {
        ADD_FAILURE() << "deadlock: " << finished.load() << " of 2 threads finished";
        std::abort();
    }
    a.join();
    b.join();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(sides[0].wrong.load(), 0);
    EXPECT_EQ(sides[1].wrong.load(), 0);
    // The sends really crossed: each side handled sends while its own send waited.
    EXPECT_GT(sides[0].handledWhileSending.load() + sides[1].handledWhileSending.load(), 0);
    std::printf("2 x %d mutual sends in %lld ms; handled while waiting: %d + %d\n", kRounds, (long long)ms,
                sides[0].handledWhileSending.load(), sides[1].handledWhileSending.load());
}

TEST(SendMessage, ARingOfThreeThreadsSendingAtOnceNeverDeadlocks)
{
    constexpr int kThreads = 3, kRounds = 2'000;
    std::vector<std::atomic<Hwnd>> handles(kThreads);
    std::latch created(kThreads), go(1);
    std::atomic<int> finished{0}, wrong{0};
    std::vector<std::function<void()>> wakers(kThreads);
    std::vector<std::thread> threads;
    for (int me = 0; me < kThreads; ++me) {
        threads.emplace_back([&, me] {
            TestWindow w;
            w.proc = [me](UINT m, WPARAM wp, LPARAM) -> LRESULT { return m == WM_TEST ? LRESULT(wp) + me : 0; };
            handles[me] = w.Create();
            wakers[me] = detail::CurrentThreadWaker();
            created.count_down();
            go.wait();
            const int next = (me + 1) % kThreads;
            for (int i = 0; i < kRounds; ++i)
                if (SendMessage(handles[next], WM_TEST, WPARAM(i)) != i + next)
                    ++wrong;
            if (++finished == kThreads)
                for (auto& wake : wakers)
                    wake();
            detail::WaitServingSends([&] { return finished.load() == kThreads; }, -1ms);
        });
    }
    created.wait();
    go.count_down();
    if (!WaitFor([&] { return finished.load() == kThreads; }, 120s))
        std::abort();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(SendMessage, ToADestroyedWindowReturnsZero)
{
    WindowThread t([](UINT, WPARAM, LPARAM) -> LRESULT { return 5; });
    TestWindow w;
    Hwnd h = w.Create();
    w.Destroy();
    struct Case {
        const char* what;
        Hwnd hwnd;
    } cases[] = {{"destroyed, own thread", h}, {"null", Hwnd{}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SendMessage(c.hwnd, WM_TEST), 0);
        LRESULT r = 99;
        EXPECT_FALSE(SendMessageTimeout(c.hwnd, WM_TEST, 0, 0, 100ms, &r));
        EXPECT_EQ(r, 99);
    }
    Hwnd other = t.hwnd();
    EXPECT_EQ(SendMessage(other, WM_TEST), 5);
    t.stop();  // the thread ends: its window goes with it
    EXPECT_FALSE(IsWindow(other));
    EXPECT_EQ(SendMessage(other, WM_TEST), 0);
}

TEST(SendMessage, AWindowDestroyedWhileASendWaitsAnswersZero)
{
    TestWindow w;
    w.proc = [](UINT, WPARAM, LPARAM) -> LRESULT { return 5; };
    Hwnd h = w.Create();
    auto queue = detail::ThreadQueue::current();
    std::promise<std::pair<LRESULT, bool>> result;
    std::thread sender([&] {
        LRESULT r = 42;
        bool ok = SendMessageTimeout(h, WM_TEST, 0, 0, 10s, &r);
        result.set_value({r, ok});
    });
    ASSERT_TRUE(WaitFor([&] { return queue->pending().sends == 1; }));
    w.Destroy();
    auto [r, ok] = result.get_future().get();
    sender.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(SendMessage(h, WM_TEST), 0);
}

TEST(SendMessage, AThreadThatEndsAnswersItsWaitingSendersWithZero)
{
    std::promise<Hwnd> created;
    std::latch release(1);
    std::thread owner([&] {
        TestWindow w;
        w.proc = [](UINT, WPARAM, LPARAM) -> LRESULT { return 5; };
        created.set_value(w.Create());
        release.wait();  // never pumps
    });
    Hwnd h = created.get_future().get();
    auto answer = std::async(std::launch::async, [h] { return SendMessage(h, WM_TEST); });
    std::this_thread::sleep_for(50ms);
    release.count_down();
    owner.join();
    EXPECT_EQ(answer.get(), 0);
}

TEST(SendMessageTimeout, TheTableOfTimeOuts)
{
    std::latch busy(1);
    std::atomic<int> handled{0};
    std::promise<Hwnd> created;
    std::shared_ptr<detail::ThreadQueue> queue;
    std::thread owner([&] {
        TestWindow w;
        w.proc = [&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
            if (m == WM_TEST) {
                ++handled;
                std::this_thread::sleep_for(std::chrono::milliseconds(wp));
                return 77;
            }
            return 0;
        };
        queue = detail::ThreadQueue::current();
        created.set_value(w.Create());
        busy.wait();  // not pumping yet: sends wait in the queue
        RunMessageLoop();
    });
    Hwnd h = created.get_future().get();

    // 1. The owner does not pump: the send times out and is withdrawn, never handled later.
    auto t0 = std::chrono::steady_clock::now();
    LRESULT r = -1;
    EXPECT_FALSE(SendMessageTimeout(h, WM_TEST, 0, 0, 50ms, &r));
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, 50ms);
    EXPECT_LT(waited, 5s);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(queue->pending().sends, 0u);
    busy.count_down();

    // 2. A handler slower than the time-out: false at the time-out, the handler still finishes.
    EXPECT_FALSE(SendMessageTimeout(h, WM_TEST, 300, 0, 30ms, &r));
    EXPECT_TRUE(WaitFor([&] { return handled.load() == 1; }));

    // 3. A handler within the time-out: true and its result.
    EXPECT_TRUE(SendMessageTimeout(h, WM_TEST, 0, 0, 5s, &r));
    EXPECT_EQ(r, 77);
    EXPECT_EQ(handled.load(), 2);  // the withdrawn one of case 1 never ran

    PostMessage(h, WM_QUIT_LOOP);
    owner.join();
}

TEST(PostMessage, ArrivesInOrderOnTheOwnerThread)
{
    constexpr int kCount = 20'000;
    std::vector<int> got;
    std::thread::id mainId = std::this_thread::get_id(), handledOn;
    WindowThread t([&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
        if (m == WM_TEST) {
            got.push_back(int(wp));
            handledOn = std::this_thread::get_id();
        }
        return 0;
    });
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(PostMessage(t.hwnd(), WM_TEST, WPARAM(i)));
    t.stop();  // its quit message comes after every post
    ASSERT_EQ(int(got.size()), kCount);
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(got[i], i);
    EXPECT_NE(handledOn, mainId);
    EXPECT_EQ(t.exitCode(), 7);
}

// Posts made under a hold are queued at once and in order, but wake their window's thread only
// when the outermost hold ends; a send does not wait for the hold.
TEST(HoldPostWakes, PostsWakeTheirThreadWhenTheHoldEndsSendsAtOnce)
{
    std::vector<int> got;
    std::atomic<int> posts{0};
    WindowThread t([&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
        if (m != WM_TEST)
            return 42;
        got.push_back(int(wp));
        return ++posts;
    });
    std::this_thread::sleep_for(20ms);  // asleep in its loop
    {
        const HoldPostWakes outer;
        {
            const HoldPostWakes inner;
            ASSERT_TRUE(PostMessage(t.hwnd(), WM_TEST, 1));
            ASSERT_TRUE(PostMessage(t.hwnd(), WM_TEST, 2));
        }
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(posts.load(), 0) << "woken within the hold";
        EXPECT_EQ(SendMessage(t.hwnd(), WM_TEST + 1), 42);
        ASSERT_TRUE(PostMessage(t.hwnd(), WM_TEST, 3));
    }
    EXPECT_TRUE(WaitFor([&] { return posts.load() == 3; }));
    t.stop();
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
}

TEST(PostMessage, OwnedPayloadIsFreedWhateverHappens)
{
    ASSERT_EQ(Payload::live.load(), 0);
    // 1. Handled: the receiver adopts and frees it.
    {
        int seen = 0;
        TestWindow w;
        w.proc = [&](UINT m, WPARAM, LPARAM lp) -> LRESULT {
            if (m != WM_TEST)
                return 0;
            std::unique_ptr<Payload> p(reinterpret_cast<Payload*>(lp));
            seen = p->value;
            return 0;
        };
        w.Create();
        EXPECT_TRUE(PostMessageOwned(w.handle(), WM_TEST, 0, std::make_unique<Payload>(3)));
        EXPECT_EQ(Payload::live.load(), 1);
        EXPECT_TRUE(PumpOneMessage());
        EXPECT_EQ(seen, 3);
        EXPECT_EQ(Payload::live.load(), 0);
    }
    // 2. No such window: freed at once.
    EXPECT_FALSE(PostMessageOwned(Hwnd{}, WM_TEST, 0, std::make_unique<Payload>(1)));
    EXPECT_EQ(Payload::live.load(), 0);
    // 3. The window is destroyed before handling it: freed by the destruction.
    {
        TestWindow w;
        w.Create();
        PostMessageOwned(w.handle(), WM_TEST, 0, std::make_unique<Payload>(2));
        PostMessageOwned(w.handle(), WM_TEST, 0, std::make_unique<Payload>(2));
        EXPECT_EQ(Payload::live.load(), 2);
        w.Destroy();
        EXPECT_EQ(Payload::live.load(), 0);
        EXPECT_FALSE(PumpOneMessage());
    }
    // 4. The Window object goes away without Destroy: the same.
    {
        auto w = std::make_unique<TestWindow>();
        w->Create();
        PostMessageOwned(w->handle(), WM_TEST, 0, std::make_unique<Payload>(4));
        w.reset();
        EXPECT_EQ(Payload::live.load(), 0);
    }
    // 5. The owner thread ends with the post still queued (the Window object outlives it).
    {
        TestWindow* w = nullptr;
        std::promise<Hwnd> created;
        std::latch posted(1);
        std::thread owner([&] {
            w = new TestWindow;
            created.set_value(w->Create());
            posted.wait();
        });
        Hwnd h = created.get_future().get();
        EXPECT_TRUE(PostMessageOwned(h, WM_TEST, 0, std::make_unique<Payload>(5)));
        EXPECT_EQ(Payload::live.load(), 1);
        posted.count_down();
        owner.join();
        EXPECT_EQ(Payload::live.load(), 0);
        EXPECT_FALSE(IsWindow(h));
        EXPECT_FALSE(w->handle());
        delete w;
    }
}

TEST(PumpOneMessage, HandlesOneMessageAtATimeSendsFirst)
{
    std::vector<std::string> order;
    TestWindow w;
    w.proc = [&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
        if (m == WM_TEST)
            order.push_back("post" + std::to_string(wp));
        if (m == WM_TEST + 10)
            order.push_back("send");
        return 9;
    };
    Hwnd h = w.Create();
    EXPECT_FALSE(PumpOneMessage());
    PostMessage(h, WM_TEST, 1);
    PostMessage(h, WM_TEST, 2);
    auto queue = detail::ThreadQueue::current();
    auto sent = std::async(std::launch::async, [h] { return SendMessage(h, WM_TEST + 10); });
    ASSERT_TRUE(WaitFor([&] { return queue->pending().sends == 1; }));

    struct Step {
        bool handled;
        std::vector<std::string> after;
    } steps[] = {
        {true, {"send"}},
        {true, {"send", "post1"}},
        {true, {"send", "post1", "post2"}},
        {false, {"send", "post1", "post2"}},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(PumpOneMessage(), s.handled);
        EXPECT_EQ(order, s.after);
    }
    EXPECT_EQ(sent.get(), 9);
}

TEST(RunMessageLoop, QuitComesAfterTheQueuedPostsAndNestsLikeWindows)
{
    std::vector<int> got;
    TestWindow w;
    w.proc = [&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
        if (m != WM_TEST)
            return 0;
        got.push_back(int(wp));
        if (wp == 1) {
            // A nested loop, as a modal one: it ends on its own quit once the posts are handled,
            // and the outer loop goes on.
            PostMessage(w.handle(), WM_TEST, 10);
            PostQuitMessage(11);
            got.push_back(RunMessageLoop());
            PostMessage(w.handle(), WM_QUIT_LOOP, 3);
        }
        return 0;
    };
    Hwnd h = w.Create();
    PostMessage(h, WM_TEST, 1);
    PostMessage(h, WM_TEST, 2);
    EXPECT_EQ(RunMessageLoop(), 3);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 10, 11}));
}

TEST(RunMessageLoop, SleepsUntilAPostArrives)
{
    std::atomic<int> n{0};
    WindowThread u([&](UINT m, WPARAM, LPARAM) -> LRESULT { return m == WM_TEST ? ++n : 0; });
    for (int i = 0; i < 100; ++i) {
        PostMessage(u.hwnd(), WM_TEST);
        if (i % 10 == 0)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(WaitFor([&] { return n.load() == 100; }));
}

TEST(WaitServingSends, ServesSendsUntilDoneAndTimesOut)
{
    TestWindow w;
    w.proc = [](UINT m, WPARAM wp, LPARAM) -> LRESULT { return LRESULT(wp) + 1; };
    Hwnd h = w.Create();
    std::atomic<bool> flag{false};
    auto wake = detail::CurrentThreadWaker();
    std::thread helper([&] {
        EXPECT_EQ(SendMessage(h, WM_TEST, 41), 42);  // served inside the wait below
        flag = true;
        wake();
    });
    EXPECT_TRUE(detail::WaitServingSends([&] { return flag.load(); }, 10s));
    helper.join();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(detail::WaitServingSends([] { return false; }, 30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 30ms);
}

// A waiting thread first spins for a short while, then blocks. A message that arrives just as it
// changes from one to the other must still wake it: sends and posts spaced around that moment all
// arrive, and none waits for a time-out.
TEST(SendMessage, NoWakeIsLostBetweenSpinningAndBlocking)
{
    std::atomic<int> posted{0};
    WindowThread worker([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == WM_APP)
            ++posted;
        return msg == WM_TEST ? LRESULT(w) * 2 : 0;
    });
    const std::chrono::microseconds gaps[] = {0us, 30us, 45us, 55us, 60us, 200us, 2000us};
    int sent = 0;
    for (int round = 0; round < 20; ++round) {
        for (auto gap : gaps) {
            std::this_thread::sleep_for(gap);
            LRESULT result = 0;
            ASSERT_TRUE(SendMessageTimeout(worker.hwnd(), WM_TEST, WPARAM(sent), 0, 5s, &result))
                << "a send after a gap of " << gap.count() << " us was never answered";
            EXPECT_EQ(result, LRESULT(sent) * 2);
            ++sent;
            std::this_thread::sleep_for(gap);
            ASSERT_TRUE(PostMessage(worker.hwnd(), WM_APP));
        }
    }
    // The posts were handled by the sleeping owner without any further prompting.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (posted.load() < sent && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(posted.load(), sent);
}

TEST(SpinPause, ALoneLossPausesBrieflyAndLossesInARowReachTheLongPause)
{
    using ovp::detail::SpinPause;
    SpinPause pause;
    const SpinPause::Clock::time_point start{std::chrono::seconds(1000)};
    EXPECT_FALSE(pause.active(start));
    // Each loss comes as the pause before it ends: 1 ms, then doubling up to 100 ms.
    const std::chrono::milliseconds expected[] = {1ms, 2ms, 4ms, 8ms, 16ms, 32ms, 64ms, 100ms, 100ms};
    auto now = start;
    for (auto length : expected) {
        pause.lostCore(now);
        EXPECT_TRUE(pause.active(now + length - 1us)) << "a pause of " << length.count() << " ms";
        EXPECT_FALSE(pause.active(now + length)) << "a pause of " << length.count() << " ms";
        now += length;
    }
    // A loss more than a second after the last one starts over.
    now += 1001ms;
    pause.lostCore(now);
    EXPECT_TRUE(pause.active(now + 999us));
    EXPECT_FALSE(pause.active(now + 1ms));
}

// Whether spinning can pay is each thread's own question: a thread held to a single core keeps the
// thread it waits for from running while it spins; one with two cores does not, whichever thread of
// the process asked first.
TEST(SpinningPays, EachThreadByTheCoresItMayUse)
{
    cpu_set_t usable;
    CPU_ZERO(&usable);
    ASSERT_EQ(::sched_getaffinity(0, sizeof usable, &usable), 0);
    if (CPU_COUNT(&usable) < 2)
        GTEST_SKIP() << "needs two usable cores";
    int oneCore = 0;
    while (!CPU_ISSET(oneCore, &usable))
        ++oneCore;
    const struct {
        bool pinned;
        bool pays;
    } cases[] = {{true, false}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        bool pays = !c.pays;
        std::thread([&] {
            if (c.pinned) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(oneCore, &one);
                ASSERT_EQ(::pthread_setaffinity_np(::pthread_self(), sizeof one, &one), 0);
            }
            pays = ovp::detail::SpinningPays();
        }).join();
        EXPECT_EQ(pays, c.pays) << (c.pinned ? "a thread held to one core" : "a thread with every core");
    }
}

// A wait's budget after a block: a wake within the longest spin earns four times its wait; a later
// one (nothing was due within any spin, as for a feed's records a tenth of a millisecond apart)
// leaves no spin at all, so that the thread's next wait blocks at once; a spin that lost its core
// halves the budget.
TEST(SpinBudget, AWakeLaterThanTheLongestSpinLeavesNoSpin)
{
    using ovp::detail::SpinBudgetAfterBlock;
    const struct {
        std::int64_t budgetNs;
        std::chrono::nanoseconds took;
        bool preempted;
        std::int64_t next;
    } cases[] = {
        {50'000, 3us, false, 12'000},   // caught soon after the block
        {0, 10us, false, 40'000},       // a quick wake after no spin earns the spin back
        {50'000, 200ns, false, 2'000},  // at least the shortest spin
        {50'000, 50us, false, 50'000},  // within the longest spin
        {50'000, 51us, false, 0},       // later: nothing was due
        {8'000, 100us, false, 0},       // a steady feed's records
        {8'000, 3us, true, 4'000},      // lost its core: half
        {2'000, 100us, true, 2'000},    // but never under the shortest spin
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpinBudgetAfterBlock(c.budgetNs, c.took, c.preempted), c.next)
            << c.budgetNs << " ns, a wake after " << c.took.count() << " ns" << (c.preempted ? ", lost core" : "");
}

// A Qt loop's thread looks for more work after a batch. A look that found nothing leaves no look
// after the next batches (a feed's messages a tenth of a millisecond apart cost a look each
// before: at least 2 us of spinning a message), until a batch starts within the longest spin of the
// last look's start; a look that lost its core halves the budget.
TEST(SpinBudget, ALookAfterABatchThatFoundNothingLeavesNoLookUntilWorkComesQuickly)
{
    using Clock = ovp::detail::LookAfterBatch::Clock;
    const Clock::time_point t0{std::chrono::seconds(1000)};
    const struct {
        const char* what;
        std::int64_t budgetNs;
        bool preempted;
        std::chrono::nanoseconds nextBatchAfter;  // from the look's start
        std::int64_t afterMiss, afterNextBatch;
    } cases[] = {
        {"a steady feed", 50'000, false, 100us, 0, 0},
        {"work soon after the look", 50'000, false, 10us, 0, 40'000},
        {"work just within the longest spin", 8'000, false, 50us, 0, 50'000},
        {"a lost core", 8'000, true, 100us, 4'000, 4'000},
        {"a skipped look, then quick work", 0, false, 3us, 0, 12'000},
    };
    for (const auto& c : cases) {
        ovp::detail::LookAfterBatch look;
        std::int64_t budget = c.budgetNs;
        look.missed(budget, t0, c.preempted);
        EXPECT_EQ(budget, c.afterMiss) << c.what;
        look.workCame(budget, t0 + c.nextBatchAfter);
        EXPECT_EQ(budget, c.afterNextBatch) << c.what;
        // Work that finds a budget in place changes nothing.
        look.workCame(budget, t0 + c.nextBatchAfter + 1s);
        EXPECT_EQ(budget, c.afterNextBatch) << c.what;
    }
}
