#pragma once
// As on a busy machine: a frame's feed that reaches its windows well after the frame's end, in each
// of feed::kLateSeconds seconds in a row, so that the machine counts as busy (feed::RecentlyLate).
// GUI thread; false when a feed's arrival was never served.
#include <chrono>
#include <thread>

#include "platform/testing/OffscreenWindow.h"
#include "ui/core/app/FrameFeed.h"
#include "ui/core/app/FrameGrid.h"

namespace ovui::test {

// One frame's feed that reaches its windows well after the frame's end, at the start of the next
// second of the clock.
inline bool MakeAFrameLate()
{
    using Clock = std::chrono::steady_clock;
    std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(Clock::now()));
    feed::HandedOn();
    feed::Taken();
    bool arrived = false;
    feed::WhenArrived([&] { arrived = true; });
    std::this_thread::sleep_until(GridFrameEnd(Clock::now()) + feed::kLateBy + std::chrono::milliseconds(1));
    return ovp::test::ServeUntil([&] { return arrived; }, std::chrono::seconds(10));
}

inline bool MakeFramesLateSecondAfterSecond()
{
    for (int second = 0; second < feed::kLateSeconds; ++second)
        if (!MakeAFrameLate())
            return false;
    return true;
}

}  // namespace ovui::test
