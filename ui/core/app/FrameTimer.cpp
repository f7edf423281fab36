/*
 * Runs a callback once at a given steady-clock time, from the Qt event loop: a timerfd watched by
 * a socket notifier, or a precise QTimer when no descriptor could be made. A new Start replaces
 * the time set before.
 */
#include "ui/core/app/FrameTimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace ovui {

FrameTimer::FrameTimer(std::function<void()> tick, QObject* parent)
    : QObject(parent), tick_(std::move(tick)), fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations;
            // Reading clears the expiry; left unread, the descriptor stays readable and the
            // notifier keeps firing.
            [[maybe_unused]] const auto r = ::read(fd_, &expirations, sizeof expirations);
            tick_();
        });
    } else {
        fallback_ = new QTimer(this);
        fallback_->setSingleShot(true);
        fallback_->setTimerType(Qt::PreciseTimer);
        connect(fallback_, &QTimer::timeout, this, [this] { tick_(); });
    }
}

FrameTimer::~FrameTimer()
{
    // Deleted before the close, so it never watches a closed descriptor.
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

void FrameTimer::Start(Clock::time_point at)
{
    if (fd_ >= 0) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
        // The zeroed interval makes it fire once.
        itimerspec spec{};
        spec.it_value.tv_sec = time_t(ns / 1'000'000'000);
        spec.it_value.tv_nsec = long(ns % 1'000'000'000);
        if (::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr) == 0)
            return;
    }
    if (!fallback_)
        return;
    // Rounded up: 2.3 ms left waits 3, not 2; a past time gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now());
    fallback_->start(std::max(left, std::chrono::milliseconds(0)));
}

}  // namespace ovui
