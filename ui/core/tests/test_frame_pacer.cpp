// The windows' repaints held to one a frame: a request after a quiet frame paints at once, a burst
// within a frame paints once at its end, the paints of several windows due in one frame run
// together in one pass, a paint that asks again waits for the next frame, and a window gone while
// its paint was due is not painted; the frames lie on the program's frame grid, and a window
// whose copy comes just after a frame's end is painted at once; paints wait for the relay's feed
// still on its way at a frame's end, on a busy machine a moment only.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/testing/OffscreenWindow.h"
#include "ui/core/app/FrameFeed.h"
#include "ui/core/app/FramePacer.h"
#include "ui/core/tests/BusyFeed.h"

namespace ovui {
namespace {

using namespace std::chrono_literals;

// Long enough that no pacer of the test program painted within a frame; ends mid-frame, away from
// the frame's end and the late feed just after it. The pacers' frame timer needs the thread's
// event loop: the test program has no window main, so the first quiet makes the application.
void Quiet()
{
    ovp::test::OffscreenApp();
    ovp::test::ServeFor(std::chrono::milliseconds(3 * FramePacer::kFrameMs));
    const auto now = std::chrono::steady_clock::now();
    const auto mid = GridFrameEnd(now) - kGridFrame / 2;
    std::this_thread::sleep_until(mid > now ? mid : mid + kGridFrame);
}

// The test's own thread can be held back longer than a frame at any step on a busy machine (a
// test beside others on two cores), which a test cannot tell from a pacer that painted at the wrong
// time. So a behaviour must hold in one try of five: a fault of the pacer fails every try, and the
// last try reports its failures as they are.
template <class Body>
void InOneTryOfFive(Body&& body)
{
    for (int attempt = 1; attempt < 5; ++attempt) {
        testing::TestPartResultArray failures;
        {
            testing::ScopedFakeTestPartResultReporter held(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            body();
        }
        bool failed = false;
        for (int i = 0; i < failures.size(); ++i)
            failed = failed || failures.GetTestPartResult(i).failed();
        if (!failed)
            return;
    }
    body();
}

// After a quiet spell: `a` paints at once, `b` is due at the frame's end and the frame's feed is
// handed on; returns that end.
std::chrono::steady_clock::time_point DueWithTheFeedHandedOn(FramePacer& a, FramePacer& b)
{
    Quiet();
    a.Request();  // at once
    b.Request();  // due at the end
    feed::HandedOn();
    return GridFrameEnd(std::chrono::steady_clock::now());
}

TEST(FramePacer, AQuietRequestPaintsAtOnceAndABurstOnceAtTheFrameEnd)
{
    InOneTryOfFive([&] {
        int state = 0, shown = -1;
        FramePacer pacer([&] { shown = state; });
        Quiet();
        state = 1;
        pacer.Request();
        EXPECT_EQ(pacer.Runs(), 1);
        EXPECT_EQ(shown, 1);
        for (state = 2; state <= 6; ++state)
            pacer.Request();
        EXPECT_EQ(pacer.Runs(), 1);
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return pacer.Runs() == 2; }));
        EXPECT_EQ(shown, 7);  // the latest state, not the one of the first request
        Quiet();
        EXPECT_EQ(pacer.Runs(), 2);
    });
}

TEST(FramePacer, PaintsDueInOneFrameRunTogetherAndAGoneWindowIsNotPainted)
{
    InOneTryOfFive([&] {
        std::string order;
        bool markerSeen = false, markerBeforeC = false;
        FramePacer a([&] { order += 'a'; });
        FramePacer b([&] {
            order += 'b';
            // Anything the event loop would serve between two passes comes after this one's paints.
            QTimer::singleShot(0, [&] { markerSeen = true; });
        });
        FramePacer c([&] {
            order += 'c';
            markerBeforeC = markerSeen;
        });
        bool goneRan = false;
        auto gone = std::make_unique<FramePacer>([&] { goneRan = true; });
        Quiet();
        a.Request();  // at once: no window painted for a frame
        b.Request();
        gone->Request();
        c.Request();
        EXPECT_EQ(order, "a");
        gone.reset();
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return order.size() == 3; }));
        EXPECT_EQ(order, "abc");
        EXPECT_FALSE(markerBeforeC) << "b and c were painted in separate passes";
        Quiet();
        EXPECT_FALSE(goneRan);
        EXPECT_EQ(order, "abc");
    });
}

TEST(FramePacer, APaintThatAsksAgainWaitsForTheNextFrame)
{
    InOneTryOfFive([&] {
        FramePacer* self = nullptr;
        int again = 1;
        FramePacer pacer([&] {
            if (again-- > 0)
                self->Request();
        });
        self = &pacer;
        Quiet();
        pacer.Request();
        EXPECT_EQ(pacer.Runs(), 1);  // its own request within the paint is due, not run inside it
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return pacer.Runs() == 2; }));
        Quiet();
        EXPECT_EQ(pacer.Runs(), 2);
        // A cancelled paint does not run.
        pacer.Request();
        pacer.Request();
        pacer.Cancel();
        Quiet();
        EXPECT_EQ(pacer.Runs(), 3);
    });
}

// The frames lie on one grid of the steady clock (the relay reader hands the feed on just
// before each end): a due paint runs at the end of the frame it was asked in, not a frame after
// the last paint.
TEST(FramePacer, ADuePaintRunsAtTheEndOfItsFrameOnTheGrid)
{
    InOneTryOfFive([&] {
        using Clock = std::chrono::steady_clock;
        // A paint a frame after a's lies 8 ms past the frame's end on every try; a busy machine may make
        // one try late, so the frame's end must be met in one try of five.
        std::chrono::milliseconds best = std::chrono::milliseconds::max();
        for (int attempt = 0; attempt < 5 && best >= std::chrono::milliseconds(12); ++attempt) {
            FramePacer a([] {});
            Clock::time_point bRan{};
            FramePacer b([&] { bRan = Clock::now(); });
            Quiet();
            // Half a frame before its end, so the end and "a frame after a's paint" lie 8 ms apart.
            std::this_thread::sleep_until(GridFrameEnd(Clock::now()) + kGridFrame / 2);
            const Clock::time_point asked = Clock::now();
            a.Request();  // at once
            b.Request();  // due
            ASSERT_EQ(b.Runs(), 0);
            ASSERT_TRUE(ovp::test::ServeUntil([&] { return b.Runs() == 1; }));
            EXPECT_GE(bRan, GridFrameEnd(asked));
            best = std::min(best, std::chrono::duration_cast<std::chrono::milliseconds>(bRan - asked));
        }
        EXPECT_LT(best, std::chrono::milliseconds(12)) << "run a frame after a's paint, not at the frame's end";
    });
}

// A feed whose road to the windows was longer than the reader's lead reaches them just after the
// frame's end: a window that did not paint in that frame paints at once, not a whole frame later.
TEST(FramePacer, AWindowsCopyThatComesJustAfterTheFramesEndIsPaintedAtOnce)
{
    InOneTryOfFive([&] {
        using Clock = std::chrono::steady_clock;
        // Painted at once late in one frame, asked again early in the next (within 16 ms of that paint).
        {
            Clock::time_point ran{};
            FramePacer a([&] { ran = Clock::now(); });
            Quiet();
            std::this_thread::sleep_until(GridFrameEnd(Clock::now()) - std::chrono::milliseconds(3));
            a.Request();
            ASSERT_EQ(a.Runs(), 1);
            std::this_thread::sleep_until(GridFrameEnd(ran) + std::chrono::milliseconds(1));
            a.Request();
            EXPECT_EQ(a.Runs(), 2) << "a frame with nothing painted in it waited for its end";
        }
        // Asked just after the frame end's paints, which it was not part of: at once, and once.
        {
            FramePacer a([] {});
            int aAfterPass = -1, aAgain = -1;
            FramePacer* late = &a;
            FramePacer b([&] {
                QTimer::singleShot(0, [&] {
                    late->Request();
                    aAfterPass = late->Runs();
                    late->Request();
                    aAgain = late->Runs();
                });
            });
            Quiet();
            a.Request();  // at once
            b.Request();  // due at the frame's end
            ASSERT_TRUE(ovp::test::ServeUntil([&] { return aAgain >= 0; }));
            EXPECT_EQ(aAfterPass, 2);
            EXPECT_EQ(aAgain, 2) << "a second request of the same frame paints at its end";
            ASSERT_TRUE(ovp::test::ServeUntil([&] { return a.Runs() == 3; }));
        }
        // Nothing was due at the frame's end, and the feed reaches two windows just after it: the first
        // paints as the frame's first paint, the second as late feed; neither waits for the next end.
        for (int attempt = 0;; ++attempt) {
            FramePacer a([] {}), c([] {});
            Quiet();
            const Clock::time_point end = GridFrameEnd(Clock::now());
            std::this_thread::sleep_until(end + 200us);
            a.Request();
            c.Request();
            if (Clock::now() - end > 1500us && attempt < 5)
                continue;  // the machine held the test back past the late window: not what is asked here
            EXPECT_EQ(a.Runs(), 1);
            EXPECT_EQ(c.Runs(), 1) << "the second window waited for the next frame's end";
            break;
        }
    });
}

// Frames' feeds that reached their windows well after the frame's end, in a few seconds in a row,
// mark the machine as busy for a while (the relay reader then hands the feed on in parts); the mark
// does not last.
TEST(FrameFeed, AFeedThatArrivesAfterItsFramesEndIsRememberedAWhile)
{
    using Clock = std::chrono::steady_clock;
    ASSERT_TRUE(test::MakeFramesLateSecondAfterSecond());
    const Clock::time_point marked = Clock::now();
    EXPECT_TRUE(feed::RecentlyLate(marked));
    EXPECT_FALSE(feed::RecentlyLate(marked + feed::kLateRemembered + 1ms));
    // Once busy, a late frame now and then, not seconds in a row, keeps it so.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(test::MakeAFrameLate());
    EXPECT_TRUE(feed::RecentlyLate(marked + feed::kLateRemembered + 1ms));
}

// On a busy machine the feed handed on for a frame can still be on its way to the windows (the
// hand-over posted to the GUI thread and not taken, or the workers not through it) at the frame's
// end. That end's paints wait for it, a while at most, and so does a request that would paint at
// once: painted without it, the windows would show it only a frame later.
TEST(FramePacer, PaintsWaitForTheFeedOnItsWay)
{
    InOneTryOfFive([&] {
        using Clock = std::chrono::steady_clock;
        const auto served = [](Clock::time_point until) {
            ovp::test::ServeUntil([&] { return Clock::now() >= until; });
        };
        // Due at a frame's end while the hand-over is posted: painted once it was taken and the workers
        // (none here) went through it, not at the end.
        for (int attempt = 0;; ++attempt) {
            FramePacer a([] {}), b([] {});
            const Clock::time_point end = DueWithTheFeedHandedOn(a, b);
            served(end + 2ms);
            const bool onTime = Clock::now() < end + 5ms;
            if (!onTime && attempt < 5) {
                feed::Taken();
                ovp::test::ServeUntil([&] { return b.Runs() == 1; });
                continue;  // the machine held the test back towards the wait's bound
            }
            EXPECT_EQ(b.Runs(), 0) << "painted at the frame's end without the feed on its way";
            feed::Taken();
            ASSERT_TRUE(ovp::test::ServeUntil([&] { return b.Runs() == 1; }));
            break;
        }
        // A request that would paint at once (nothing painted in its frame) waits for it as well.
        {
            FramePacer a([] {});
            Quiet();
            feed::HandedOn();
            a.Request();
            EXPECT_EQ(a.Runs(), 0) << "painted at once without the feed on its way";
            feed::Taken();
            ASSERT_TRUE(ovp::test::ServeUntil([&] { return a.Runs() == 1; }));
        }
        // A hand-over that is never taken holds the paints back for a while only.
        {
            FramePacer a([] {}), b([] {});
            Quiet();
            a.Request();
            b.Request();
            feed::HandedOn();
            const Clock::time_point end = GridFrameEnd(Clock::now());
            ASSERT_TRUE(ovp::test::ServeUntil([&] { return b.Runs() == 1; }));
            EXPECT_LT(Clock::now(), end + kGridFrame) << "waited past the next frame's end";
            feed::Taken();
            served(Clock::now() + 2 * kGridFrame);
        }
    });
}

// On a busy machine the relay reader hands a frame's feed on in parts, the last a moment before the
// end, and a part can be held up on its road for a scheduler tick. The end's paints wait for it a
// moment only, so the frame's older feed is not held back with it; when it comes, a window it
// changed is painted at once, though it was painted at the end, and so is a window a later part
// changed; a window painted at once asks in vain until the next end.
// Runs after the tests above: the busy mark it makes lasts a while.
TEST(FramePacer, OnABusyMachineAPartHeldUpIsPaintedWhenItArrives)
{
    using Clock = std::chrono::steady_clock;
    ovp::test::OffscreenApp();
    InOneTryOfFive([&] {
        if (!feed::RecentlyLate(Clock::now() + 1s)) {
            ASSERT_TRUE(test::MakeFramesLateSecondAfterSecond());
        }
        FramePacer a([] {}), b([] {});
        const Clock::time_point end = DueWithTheFeedHandedOn(a, b);
        ovp::test::ServeUntil([&] { return Clock::now() >= end + 4ms; });
        EXPECT_EQ(b.Runs(), 1) << "the end's paints waited for the part held up";
        feed::Taken();
        b.Request();  // the part's copy
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return b.Runs() == 2; }));
        EXPECT_LT(Clock::now(), end + kGridFrame) << "the part was painted at the next end";
        b.Request();  // the next part's, the feed arrived
        EXPECT_EQ(b.Runs(), 3) << "a part that came after the first was left for the next end";
        b.Request();
        EXPECT_EQ(b.Runs(), 3) << "painted at once twice without the feed";
    });
}

}  // namespace
}  // namespace ovui
