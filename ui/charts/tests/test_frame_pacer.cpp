// The windows' repaints held to one a frame: a request after a quiet frame paints at once, a burst
// within a frame paints once at its end, the paints of several windows due in one frame run
// together in one pass, a paint that asks again waits for the next frame, and a window gone while
// its paint was due is not painted.
#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <memory>
#include <string>

#include "platform/testing/OffscreenWindow.h"
#include "ui/charts/FramePacer.h"

namespace ovui::charts {
namespace {

using namespace std::chrono_literals;

// Long enough that no pacer of the test program painted within a frame.
void Quiet()
{
    ovp::test::ServeFor(std::chrono::milliseconds(3 * FramePacer::kFrameMs));
}

TEST(FramePacer, AQuietRequestPaintsAtOnceAndABurstOnceAtTheFrameEnd)
{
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
}

TEST(FramePacer, PaintsDueInOneFrameRunTogetherAndAGoneWindowIsNotPainted)
{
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
}

TEST(FramePacer, APaintThatAsksAgainWaitsForTheNextFrame)
{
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
}

}  // namespace
}  // namespace ovui::charts
