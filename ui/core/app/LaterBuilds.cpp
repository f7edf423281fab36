/*
 * Keeps one process-wide queue of builds and drains it with zero-delay timers. Before the start
 * flag is set, Add only stores; the delayed timer then sets it and schedules the first step, and
 * each step schedules the next while entries remain. No lock guards the queue, so calls belong on
 * one thread.
 */
#include "ui/core/app/LaterBuilds.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <utility>

namespace ovui {
namespace {

struct Waiting {
    QPointer<QObject> owner;
    std::function<void()> build;
};

struct Queue {
    std::deque<Waiting> waiting;
    bool started = false;
    bool stepDue = false;
};

Queue& TheQueue()
{
    static Queue queue;
    return queue;
}

void Step();

void ScheduleStep()
{
    // The empty test comes first so that stepDue is not left set with no timer pending.
    Queue& q = TheQueue();
    if (q.waiting.empty() || std::exchange(q.stepDue, true))
        return;
    QTimer::singleShot(0, [] { Step(); });
}

// One build a pass: the next whose owner still lives.
void Step()
{
    Queue& q = TheQueue();
    // Cleared before the build runs, so a build that calls Add can schedule the next pass itself.
    q.stepDue = false;
    while (!q.waiting.empty()) {
        Waiting next = std::move(q.waiting.front());
        q.waiting.pop_front();
        if (next.owner) {
            next.build();
            break;
        }
    }
    ScheduleStep();
}

}  // namespace

void LaterBuilds::Add(QObject* owner, std::function<void()> build)
{
    Queue& q = TheQueue();
    // Windows made and gone before any first frame (a test's) leave nothing behind.
    std::erase_if(q.waiting, [](const Waiting& w) { return !w.owner; });
    q.waiting.push_back({owner, std::move(build)});
    if (q.started)
        ScheduleStep();
}

void LaterBuilds::FirstFrameShown()
{
    QTimer::singleShot(kStartDelayMs, [] {
        TheQueue().started = true;
        ScheduleStep();
    });
}

}  // namespace ovui
