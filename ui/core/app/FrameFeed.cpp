#include "ui/core/app/FrameFeed.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include "common/packet/PacketWorker.h"
#include "ui/core/app/FrameGrid.h"

namespace ovui::feed {
namespace {

// The reader's side: when what it holds is due (0: it holds nothing), and when it last posted a
// hand-over that the GUI thread has not taken (0: none).
std::atomic<Clock::rep> heldDue{0};
std::atomic<Clock::rep> postedAt{0};
// When the machine was last marked busy (RecentlyLate; 0: never).
std::atomic<Clock::rep> lateAt{0};

// The GUI thread's side: the feeds taken whose workers have not finished them, and what waits for
// them.
int onTheWay = 0;
Clock::time_point takenAt;
Clock::time_point dueBy;       // the end of the frame the feed taken last was handed on for
std::int64_t lateSecond = -2;  // the last second of the clock a frame was held up in
int lateInARow = 0;            // the seconds in a row, to that one, that each held a frame up
std::vector<std::function<void()>> waiting;

// Feed older than this is no longer waited for: a hand-over or an arrival that never came (a
// connection or a program going) must not hold the windows' paints back for good.
constexpr std::chrono::milliseconds kForgotten = kGridFrame;

void Arrived()
{
    if (onTheWay > 0 && --onTheWay > 0)
        return;
    if (const Clock::time_point now = Clock::now(); now > dueBy + kLateBy) {
        const auto second = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
        if (second != lateSecond) {
            lateInARow = second == lateSecond + 1 ? lateInARow + 1 : 1;
            lateSecond = second;
        }
        if (lateInARow >= kLateSeconds || RecentlyLate(now))
            lateAt = now.time_since_epoch().count();
    }
    for (auto& then : std::exchange(waiting, {}))
        then();
}

}  // namespace

void Held(Clock::time_point at)
{
    heldDue = at.time_since_epoch().count();
}

void HandedOn()
{
    heldDue = 0;
    postedAt = Clock::now().time_since_epoch().count();
}

void Taken()
{
    const Clock::rep posted = postedAt.exchange(0);
    ++onTheWay;
    takenAt = Clock::now();
    dueBy = GridFrameEnd(posted != 0 ? Clock::time_point(Clock::duration(posted)) : takenAt);
    // Once the workers have handled it, behind what they posted to the windows meanwhile.
    ov::PacketWorker::WhenIdle([] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &Arrived, Qt::QueuedConnection);
    });
}

bool OnItsWay(Clock::time_point now)
{
    const Clock::rep due = heldDue;
    const Clock::rep since = (now - kForgotten).time_since_epoch().count();
    return (due > since && due <= now.time_since_epoch().count()) || postedAt > since ||
           (onTheWay > 0 && takenAt > now - kForgotten);
}

void WhenArrived(std::function<void()> then)
{
    waiting.push_back(std::move(then));
}

bool RecentlyLate(Clock::time_point now)
{
    const Clock::rep at = lateAt;
    return at != 0 && now - Clock::time_point(Clock::duration(at)) < kLateRemembered;
}

}  // namespace ovui::feed
