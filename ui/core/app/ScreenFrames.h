#pragma once
// The screen's frames: one grid of the steady clock for every thread that works to it. The windows'
// frame pacers paint at a frame's end and the relay reader hands the feed on just before it, so
// what arrived during a frame is on the screen at that frame's end: two clocks of their own would
// let a quote wait a frame on each.
#include <chrono>

namespace ovui {

inline constexpr std::chrono::milliseconds kScreenFrame{16};

// The first frame end after `t`.
inline std::chrono::steady_clock::time_point ScreenFrameEnd(std::chrono::steady_clock::time_point t)
{
    const auto frames = t.time_since_epoch() / kScreenFrame;
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>((frames + 1) * kScreenFrame));
}

}  // namespace ovui
