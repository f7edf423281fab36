#include "platform/window/QueueServer.h"

#include <algorithm>
#include <climits>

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
        if (!notifier->isEnabled())
            notifier->setEnabled(true);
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
