#pragma once
// A wake-up of the thread's loop at an instant of the steady clock, to the microsecond: a timer
// descriptor set to that instant and watched by the loop of the thread that made it. A Qt timer is
// woken up to a millisecond after its time (its wait is counted in whole milliseconds), which every
// quote would carry to the screen: the frame pacers paint at a frame's end and the relay reader
// hands the feed on less than that before it. Where no descriptor can be had, a Qt timer stands in.
#include <chrono>
#include <functional>

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace ovui {

class FrameTimer final : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    FrameTimer(std::function<void()> tick, QObject* parent);
    ~FrameTimer() override;

    // Fires once at `at` (at once if it has passed), replacing a time set before.
    void Start(Clock::time_point at);

private:
    const std::function<void()> tick_;
    const int fd_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* fallback_ = nullptr;
};

}  // namespace ovui
