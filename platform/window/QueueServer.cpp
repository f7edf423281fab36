#include "platform/window/QueueServer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

#include "platform/clock/Clock.h"
#include "platform/window/ThreadQueue.h"

namespace ovp::detail {

int QueueServer::wakeEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

QueueServer::QueueServer(ThreadQueue* queue) : queue_(queue)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { serveNow(); });
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(
            dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { queue_->releaseHeldWake(); },
            Qt::DirectConnection);
}

QueueServer::~QueueServer()
{
    delete restNotifier_;
    if (restTimer_ >= 0)
        ::close(restTimer_);
}

void QueueServer::requestServe()
{
    // Looked at before it is claimed: while the owner looks for work it holds the flag, and a
    // read leaves the line shared where a claim would take it from the owner each time. The
    // caller counted its message first; both sequentially consistent, against the owner's
    // clear-then-count (see event).
    if (!queue_->qtWakePending_.load() && !queue_->qtWakePending_.exchange(true))
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(wakeEventType())));
}

bool QueueServer::event(QEvent* e)
{
    if (e->type() != wakeEventType())
        return QObject::event(e);
    // Cleared, then the queue counted (serveNow), each sequentially consistent: a waker counts its
    // message and then reads the flag, so one of the two sees the other. With a release store
    // here the count could be read before the clear reached the waker, which then saw the flag
    // still set and posted nothing, while this pass found nothing to serve: a send left queued
    // with the thread asleep in its loop.
    queue_->qtWakePending_.store(false);
    serveNow();
    return true;
}

void QueueServer::serveNow()
{
    // A handler may run a nested loop that serves the queue too; both take from the front.
    if (queue_->serveBatch()) {
        std::lock_guard lock(queue_->mu_);
        requestServe();
    }
    rearm();
}

void QueueServer::syncWatches()
{
    const auto& watches = queue_->watches();
    for (auto it = notifiers_.begin(); it != notifiers_.end();) {
        const bool kept =
            std::any_of(watches.begin(), watches.end(), [&](const auto& w) { return w->fd == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        // Possibly from inside its own signal: off at once (the descriptor may be closed right
        // after), deleted later.
        it->second->setEnabled(false);
        it->second->deleteLater();
        it = notifiers_.erase(it);
    }
    for (const auto& w : watches) {
        if (notifiers_.count(w->fd))
            continue;
        auto* n = new QSocketNotifier(qintptr(w->fd), QSocketNotifier::Read, this);
        const int fd = w->fd;
        if (w->resting(std::chrono::steady_clock::now()))
            n->setEnabled(false);
        QObject::connect(n, &QSocketNotifier::activated, this, [this, fd] {
            auto it = notifiers_.find(fd);
            if (it == notifiers_.end())
                return;
            QSocketNotifier* notifier = it->second;
            if (queue_->serveWatchNow(fd)) {
                resumePaused();
                return;
            }
            // A nested loop inside its own handler: off until that handler returns, or the loop
            // would come back for the same bytes over and over.
            notifier->setEnabled(false);
            paused_ = true;
        });
        notifiers_[w->fd] = n;
    }
}

void QueueServer::resumePaused()
{
    if (!paused_)
        return;
    paused_ = false;
    for (auto& [fd, notifier] : notifiers_)
        if (!notifier->isEnabled() && notifierWanted(fd))
            notifier->setEnabled(true);
}

bool QueueServer::notifierWanted(int fd) const
{
    for (const auto& w : queue_->watches())
        if (w->fd == fd && !w->removed)
            return w->restUntil == std::chrono::steady_clock::time_point{};
    return true;
}

void QueueServer::syncRests()
{
    using namespace std::chrono;
    for (auto& [fd, notifier] : notifiers_) {
        const bool wanted = notifierWanted(fd);
        // A notifier that is off for its busy handler (paused_) stays off until that returns.
        if (!wanted && notifier->isEnabled())
            notifier->setEnabled(false);
        else if (wanted && !notifier->isEnabled() && !paused_)
            notifier->setEnabled(true);
    }
    const auto end = queue_->restEnd();
    if (!end || *end == restArmedFor_)
        return;
    if (restTimer_ < 0) {
        restTimer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (restTimer_ < 0) {
            // Nothing could end a rest: the watches are served as they become ready instead.
            for (const auto& w : queue_->watches())
                w->restUntil = {};
            for (auto& [fd, notifier] : notifiers_)
                if (!notifier->isEnabled() && !paused_)
                    notifier->setEnabled(true);
            return;
        }
        restNotifier_ = new QSocketNotifier(qintptr(restTimer_), QSocketNotifier::Read);
        QObject::connect(restNotifier_, &QSocketNotifier::activated, this, [this] { restOver(); });
    }
    // steady_clock is CLOCK_MONOTONIC here: the end is set as an absolute time on that clock.
    const auto ns = std::max<std::int64_t>(duration_cast<nanoseconds>(end->time_since_epoch()).count(), 1);
    itimerspec spec{};
    spec.it_value.tv_sec = time_t(ns / 1'000'000'000);
    spec.it_value.tv_nsec = long(ns % 1'000'000'000);
    if (::timerfd_settime(restTimer_, TFD_TIMER_ABSTIME, &spec, nullptr) == 0)
        restArmedFor_ = *end;
}

void QueueServer::restOver()
{
    std::uint64_t expirations;
    [[maybe_unused]] auto r = ::read(restTimer_, &expirations, sizeof expirations);
    restArmedFor_ = {};
    const auto now = std::chrono::steady_clock::now();
    // The ended rests, taken first: serving one may watch or unwatch descriptors.
    std::array<pollfd, 8> ended{};
    std::size_t count = 0;
    for (const auto& w : queue_->watches()) {
        if (w->removed || w->restUntil == std::chrono::steady_clock::time_point{} || w->resting(now))
            continue;
        if (count == ended.size())
            break;  // the timer is set again for the rest below
        w->restUntil = {};
        if (!w->busy)
            ended[count++] = pollfd{w->fd, POLLIN, 0};
    }
    if (count > 0)
        ::poll(ended.data(), nfds_t(count), 0);
    for (std::size_t i = 0; i < count; ++i) {
        auto it = notifiers_.find(ended[i].fd);
        if (it == notifiers_.end())
            continue;
        // What arrived during the rest is served now, without another pass of the loop; the
        // watch then usually rests again, its notifier still off.
        if (ended[i].revents && !queue_->serveWatchNow(ended[i].fd)) {
            it = notifiers_.find(ended[i].fd);
            if (it != notifiers_.end()) {
                it->second->setEnabled(false);  // its handler runs further out: see syncWatches
                paused_ = true;
            }
        }
    }
    syncRests();
}

void QueueServer::rearm()
{
    auto due = queue_->nextTimerDue();
    if (!due) {
        timer_.stop();
        return;
    }
    // With a ManualClock this wakes now and then for nothing; advance() wakes it when it counts.
    std::int64_t wait = std::clamp<std::int64_t>(*due - TickMs(), 0, INT_MAX);
    timer_.start(int(wait));
}

}  // namespace ovp::detail
