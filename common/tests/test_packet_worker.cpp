// The packet worker: packets handled once each in their order, the last thousand kept, a stop at
// any moment of the thread's life that always ends it, a queue that may refuse, wake-ups held
// over a batch of pushes: none until the hold ends, then every packet in its order, and the wake-ups
// of what a pass posts to windows held to its end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/packet/PacketWorker.h"
#include "platform/testing/Watchdog.h"
#include "platform/window/Window.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<Packet> Numbered(int n)
{
    std::u16string text = u"<PKT><SEQ>";
    for (char c : std::to_string(n))
        text += char16_t(c);
    return std::make_unique<Packet>(text + u"</SEQ></PKT>");
}

// What the handler saw, and a way to wait for it without sleeping.
struct Seen {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> seqs;

    void Add(const Packet& p)
    {
        {
            std::lock_guard l(lock);
            seqs.push_back(static_cast<int>(p.GetTagInt64("SEQ", -1)));
        }
        changed.notify_all();
    }
    bool WaitFor(std::size_t n)
    {
        std::unique_lock l(lock);
        return changed.wait_for(l, 30s, [&] { return seqs.size() >= n; });
    }
    std::vector<int> Copy()
    {
        std::lock_guard l(lock);
        return seqs;
    }
};

TEST(PacketWorker, HandlesEveryPacketOnceInOrderAndKeepsTheLastThousand)
{
    Seen seen;
    PacketWorker worker([&](const Packet& p) { seen.Add(p); });
    constexpr int kPackets = 2500;
    // Packets pushed before the start wait for it; the rest arrive while it runs, from four threads
    // each in its own order.
    for (int i = 0; i < 100; ++i)
        worker.Push(Numbered(i));
    EXPECT_EQ(worker.Waiting(), 100u);
    worker.Start();
    std::vector<std::thread> pushers;
    for (int t = 0; t < 4; ++t)
        pushers.emplace_back([&, t] {
            for (int i = 100 + t; i < kPackets; i += 4)
                worker.Push(Numbered(i));
        });
    for (auto& t : pushers)
        t.join();
    ASSERT_TRUE(seen.WaitFor(kPackets));
    worker.Stop();

    const std::vector<int> seqs = seen.Copy();
    ASSERT_EQ(seqs.size(), std::size_t(kPackets));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seqs[i], i);
    std::vector<int> lastOfPusher(4, -1);
    std::vector<bool> got(kPackets, false);
    for (int s : seqs) {
        ASSERT_GE(s, 0);
        EXPECT_FALSE(got[s]) << s << " handled twice";
        got[s] = true;
        if (s >= 100) {
            EXPECT_GT(s, lastOfPusher[s % 4]) << "out of its pusher's order";
            lastOfPusher[s % 4] = s;
        }
    }
    EXPECT_EQ(worker.Handled(), std::uint64_t(kPackets));
    EXPECT_EQ(worker.Kept(), PacketWorker::kKept);
    EXPECT_EQ(worker.Waiting(), 0u);
    worker.ClearKept();
    EXPECT_EQ(worker.Kept(), 0u);
}

// The stop may come at any point of the thread's way into its wait, or while it is idle in it:
// it always ends the thread. Half the rounds stop it just as it goes idle after a packet, with a
// different short delay each round, so the stops sweep the moments between its look at the flag
// and its wait.
TEST(PacketWorker, StopsThousandsOfTimesWhileIdle)
{
    // Each round within the limit: the rounds as a whole take a loaded machine many times longer.
    ovp::test::Watchdog watch(60s, "a stop of the packet worker");
    std::atomic<int> handled{0};
    PacketWorker worker([&](const Packet&) { handled.fetch_add(1, std::memory_order_release); });
    constexpr int kRounds = 2000;
    for (int i = 0; i < kRounds; ++i) {
        worker.Start();
        EXPECT_TRUE(worker.Running());
        if (i % 2) {
            const int before = handled.load(std::memory_order_acquire);
            worker.Push(Numbered(i));
            // Yielding, not spinning: on one core a spin would keep the worker from its packet.
            while (handled.load(std::memory_order_acquire) == before)
                std::this_thread::yield();
        }
        // A short delay the compiler must keep: a count in a volatile.
        for (volatile int k = 0; k < (i * 37) % 61 * 4;)
            k = k + 1;
        worker.Stop();
        EXPECT_FALSE(worker.Running());
        watch.Beat();
    }
    EXPECT_EQ(handled.load(), kRounds / 2);
    // Stopping a stopped worker is harmless; packets a stop left waiting are served at the next start.
    worker.Stop();
    worker.Push(Numbered(-1));
    worker.Push(Numbered(-2));
    worker.Start();
    while (handled.load(std::memory_order_acquire) < kRounds / 2 + 2)
        std::this_thread::yield();
    worker.Stop();
    EXPECT_EQ(worker.Handled(), std::uint64_t(kRounds / 2 + 2));
}

// A stop while a packet is in hand lets that packet finish and leaves the rest waiting; dropping
// them leaves nothing for the next start.
TEST(PacketWorker, AStopFinishesThePacketInHandAndKeepsTheRestWaiting)
{
    std::mutex lock;
    std::condition_variable cv;
    bool inHandler = false, release = false;
    std::vector<int> seqs;
    PacketWorker worker([&](const Packet& p) {
        std::unique_lock l(lock);
        seqs.push_back(static_cast<int>(p.GetTagInt64("SEQ", -1)));
        inHandler = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
    });
    for (int i = 0; i < 3; ++i)
        worker.Push(Numbered(i));
    worker.Start();
    {
        std::unique_lock l(lock);
        ASSERT_TRUE(cv.wait_for(l, 30s, [&] { return inHandler; }));
    }
    std::thread stopper([&] { worker.Stop(); });
    // The stop waits for the handler; the handler is let go once the flag is down.
    while (worker.Running())
        std::this_thread::yield();
    {
        std::lock_guard l(lock);
        release = true;
    }
    cv.notify_all();
    stopper.join();
    EXPECT_EQ(seqs, std::vector<int>{0});
    EXPECT_EQ(worker.Handled(), 1u);
    EXPECT_EQ(worker.Waiting(), 2u);
    worker.ClearWaiting();
    EXPECT_EQ(worker.Waiting(), 0u);
}

// An owner's queue that holds at most two packets: what it refuses is counted, never handled.
class TwoPlaces final : public PacketQueue {
public:
    bool Push(std::unique_ptr<Packet> p) override
    {
        if (fifo_.Size() >= 2)
            return false;
        return fifo_.Push(std::move(p));
    }
    std::unique_ptr<Packet> Pop() override { return fifo_.Pop(); }
    bool Empty() const override { return fifo_.Empty(); }
    std::size_t Size() const override { return fifo_.Size(); }
    void Clear() override { fifo_.Clear(); }

private:
    PacketFifo fifo_;
};

TEST(PacketWorker, AQueueOfItsOwnMayRefusePackets)
{
    Seen seen;
    PacketWorker worker([&](const Packet& p) { seen.Add(p); }, std::make_unique<TwoPlaces>(), 1);
    const bool accepted[] = {worker.Push(Numbered(1)), worker.Push(Numbered(2)), worker.Push(Numbered(3)),
                             worker.Push(nullptr)};
    EXPECT_TRUE(accepted[0]);
    EXPECT_TRUE(accepted[1]);
    EXPECT_FALSE(accepted[2]);
    EXPECT_FALSE(accepted[3]);  // null is not a packet, nor a refusal of one
    EXPECT_EQ(worker.Refused(), 1u);
    worker.Start();
    ASSERT_TRUE(seen.WaitFor(2));
    worker.Stop();
    EXPECT_EQ(seen.Copy(), (std::vector<int>{1, 2}));
    EXPECT_EQ(worker.Kept(), 1u);  // the owner's own window of kept packets
}

TEST(PacketWorker, HeldWakesWakeTheWorkersOnceTheHoldEnds)
{
    Seen first, second;
    PacketWorker a([&](const Packet& p) { first.Add(p); });
    PacketWorker b([&](const Packet& p) { second.Add(p); });
    auto gone = std::make_unique<PacketWorker>([](const Packet&) {});
    for (PacketWorker* w : {&a, &b, gone.get()})
        w->Start();
    // Each asleep: it handled a packet and found nothing after it.
    a.Push(Numbered(0));
    b.Push(Numbered(0));
    ASSERT_TRUE(first.WaitFor(1));
    ASSERT_TRUE(second.WaitFor(1));
    while (a.Handled() < 1 || b.Handled() < 1)
        std::this_thread::yield();
    {
        const PacketWorker::HoldWakes outer;
        {
            const PacketWorker::HoldWakes inner;
            for (int n = 1; n <= 3; ++n) {
                a.Push(Numbered(n));
                b.Push(Numbered(n));
            }
            gone->Push(Numbered(1));
            gone.reset();  // a worker gone while its wake was held is not woken
        }
        a.Push(Numbered(4));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(a.Handled(), 1u) << "woken within the hold";
        EXPECT_EQ(b.Handled(), 1u) << "woken within the hold";
        // A thread about to wait for events wakes what it held so far.
        PacketWorker::WakeHeld();
        ASSERT_TRUE(first.WaitFor(5));
        a.Push(Numbered(5));
        b.Push(Numbered(4));
    }
    ASSERT_TRUE(first.WaitFor(6));
    ASSERT_TRUE(second.WaitFor(5));
    EXPECT_EQ(first.Copy(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(second.Copy(), (std::vector<int>{0, 1, 2, 3, 4}));
    // Outside a hold a push wakes at once.
    a.Push(Numbered(6));
    ASSERT_TRUE(first.WaitFor(7));
}

// A window on a thread of its own that counts the posts it is handed, and what the worker had
// handled when the first came.
class CountingWindow : public ovp::Window {
public:
    static constexpr ovp::UINT kPost = ovp::WM_USER + 1;
    static constexpr ovp::UINT kQuit = ovp::WM_USER + 2;
    std::atomic<int> posts{0};
    std::atomic<long> handledAtFirst{-1};
    std::function<long()> handled;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM, ovp::LPARAM) override
    {
        if (msg == kQuit)
            ovp::PostQuitMessage(0);
        else if (msg == kPost && posts++ == 0)
            handledAtFirst = handled();
        return 0;
    }
};

// What the handlers post to windows in a pass through the packets waiting wakes the windows'
// thread once, when the pass ends, so that the thread it feeds does not take the worker's core
// halfway; a pass that goes on longer wakes it now and then.
TEST(PacketWorker, WhatAPassPostsToWindowsWakesTheirThreadWhenItEnds)
{
    using Clock = std::chrono::steady_clock;
    // The first post's handling, and the longest the pass can have held its posts: from the push
    // (the pass cannot start before it) to the last handler's end (a wake before the pass ends
    // comes from a check between two packets). Each packet takes `each` and posts.
    const auto run = [](int packets, std::chrono::microseconds each) {
        CountingWindow window;
        std::atomic<long> handled{0};
        window.handled = [&] { return handled.load(); };
        ovp::Hwnd hwnd{};
        std::promise<void> made;
        std::thread owner([&] {
            hwnd = window.Create("counting");
            made.set_value();
            ovp::RunMessageLoop();
            window.Destroy();
        });
        made.get_future().wait();
        Clock::time_point last{};
        PacketWorker worker([&](const Packet&) {
            std::this_thread::sleep_for(each);
            ++handled;
            last = Clock::now();
            ovp::PostMessage(hwnd, CountingWindow::kPost);
        });
        worker.Start();
        const Clock::time_point pushed = Clock::now();
        {
            const PacketWorker::HoldWakes hold;  // queued before the worker wakes: one pass
            for (int n = 0; n < packets; ++n)
                worker.Push(Numbered(n));
        }
        for (const auto until = Clock::now() + 30s; window.posts < packets && Clock::now() < until;)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(window.posts.load(), packets);
        ovp::PostMessage(hwnd, CountingWindow::kQuit);
        owner.join();
        worker.Stop();
        return std::pair{window.handledAtFirst.load(), last - pushed};
    };
    // A long pass wakes the window's thread before it ends.
    EXPECT_LT(run(30, 1ms).first, 30) << "a long pass held its posts to its end";
    // A short pass wakes it when it ends. A pass the machine held back past the bound of a hold
    // shows nothing of this, and is tried again.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const auto [atFirst, held] = run(5, 100us);
        if (held >= PacketWorker::kPostsHeldAtMost)
            continue;
        EXPECT_EQ(atFirst, 5) << "woken before the pass ended";
        return;
    }
    GTEST_SKIP() << "every short pass was held back past " << PacketWorker::kPostsHeldAtMost.count()
                 << " ms: too busy a machine to tell";
}

// What waits for the workers to be idle runs once none has a packet waiting or in hand, after the
// handler of the last one returned; at once when none has; a stopped worker's waiting packets do not
// hold it back.
TEST(PacketWorker, WhenIdleRunsOnceNoWorkerHasAPacketWaitingOrInHand)
{
    const ovp::test::Watchdog watchdog(60s, "WhenIdle");
    int ranAtOnce = 0;
    PacketWorker::WhenIdle([&] { ++ranAtOnce; });
    EXPECT_EQ(ranAtOnce, 1) << "no worker has work: at once";

    std::mutex lock;
    std::condition_variable changed;
    bool release = false, inHand = false;
    Seen seen;
    PacketWorker slow([&](const Packet& p) {
        std::unique_lock l(lock);
        inHand = true;
        changed.notify_all();
        changed.wait(l, [&] { return release; });
        seen.Add(p);
    });
    PacketWorker quick([&](const Packet& p) { seen.Add(p); });
    slow.Start();
    quick.Start();
    slow.Push(Numbered(1));
    slow.Push(Numbered(2));
    quick.Push(Numbered(3));
    {
        std::unique_lock l(lock);
        ASSERT_TRUE(changed.wait_for(l, 30s, [&] { return inHand; }));
    }
    std::atomic<int> ran{0};
    std::atomic<std::size_t> seenWhenRun{0};
    PacketWorker::WhenIdle([&] {
        seenWhenRun = seen.Copy().size();
        ++ran;
    });
    ASSERT_TRUE(seen.WaitFor(1));  // the quick one finished: the slow one still holds it back
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ran, 0);
    {
        std::lock_guard l(lock);
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(seen.WaitFor(3));
    while (ran == 0)
        std::this_thread::yield();
    EXPECT_EQ(seenWhenRun, 3u) << "ran before every packet handed over was handled";
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ran, 1);

    // Stopped with packets waiting: they wait for a later start, nothing is on its way.
    slow.Stop();
    slow.Push(Numbered(4));
    int ranStopped = 0;
    PacketWorker::WhenIdle([&] { ++ranStopped; });
    EXPECT_EQ(ranStopped, 1);
    // Dropped and started again: nothing to do.
    slow.ClearWaiting();
    slow.Start();
    int ranCleared = 0;
    PacketWorker::WhenIdle([&] { ++ranCleared; });
    EXPECT_EQ(ranCleared, 1);
}

}  // namespace
}  // namespace ov
