#pragma once
// The program's own frame grid: 16 ms steps of the steady clock that every thread working to a
// frame keeps, not the display's refresh (which the program neither asks for nor follows). The
// windows' frame pacers (FramePacer) paint at a step's end and the relay reader hands the feed on
// just before it, so what arrived during a step is on the screen at that step's end: two grids of
// their own would let a quote wait a step on each.
#include <chrono>

namespace ovui {

inline constexpr std::chrono::milliseconds kGridFrame{16};

// The first frame end of the grid after `t`.
inline std::chrono::steady_clock::time_point GridFrameEnd(std::chrono::steady_clock::time_point t)
{
    const auto frames = t.time_since_epoch() / kGridFrame;
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>((frames + 1) * kGridFrame));
}

}  // namespace ovui
