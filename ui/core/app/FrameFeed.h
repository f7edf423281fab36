#pragma once
// The relay feed of a frame (FrameGrid.h) on its way to the windows: from the moment the relay
// reader is to hand it on (just before the frame's end) until the workers it was handed to have
// passed it to their windows. On a busy machine that road (the reader, the GUI thread, the
// workers, the GUI thread again) now and then ends after the frame's end; the frame pacers' paints
// at that end then wait for it, a while at most, instead of painting the windows without it and
// leaving it a whole frame more.
#include <chrono>
#include <functional>

namespace ovui::feed {

using Clock = std::chrono::steady_clock;

// The relay reader's thread: it holds feed to hand on at `at`.
void Held(Clock::time_point at);
// The relay reader's thread: it handed what it held on to the GUI thread.
void HandedOn();

// GUI thread: the feed handed on was taken and given to the workers.
void Taken();
// GUI thread: whether feed due by `now` has not yet reached its windows.
bool OnItsWay(Clock::time_point now);
// GUI thread: runs `then` once the feed taken so far has reached its windows, after what the
// workers asked of the GUI thread meanwhile (at the latest with the next feed taken).
void WhenArrived(std::function<void()> then);

// A frame's feed that reached its windows more than kLateBy after the frame's end was held up
// (by a busy machine's scheduler, not a road a little longer than the reader's lead). Frames held
// up so in each of kLateSeconds seconds in a row mark the machine busy for kLateRemembered: a busy
// machine holds frames up every second; a start-up's stalls, or one now and then, do not. Once
// busy, any frame held up renews the mark: handed on in parts, the feed is held up far less often,
// and a mark that lapsed meanwhile would leave whole seconds to a single hand-over again.
inline constexpr std::chrono::milliseconds kLateBy{3};
inline constexpr int kLateSeconds = 3;
inline constexpr std::chrono::seconds kLateRemembered{10};
// Any thread: whether the machine was marked busy so within kLateRemembered before `now`.
bool RecentlyLate(Clock::time_point now);

}  // namespace ovui::feed
