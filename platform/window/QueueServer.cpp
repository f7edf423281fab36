#include "platform/window/QueueServer.h"

#include <algorithm>
#include <climits>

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
}

void QueueServer::requestServe()
{
    if (!queue_->qtWakePending_.exchange(true, std::memory_order_acq_rel))
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(wakeEventType())));
}

bool QueueServer::event(QEvent* e)
{
    if (e->type() != wakeEventType())
        return QObject::event(e);
    queue_->qtWakePending_.store(false, std::memory_order_release);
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
