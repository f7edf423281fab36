#pragma once
// Shared by the tests that wait on Qt's event loop (network replies, web pages, dialogs): serves
// this thread's events until a condition holds or a limit passes.
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

// Serves events, resting restMs between rounds, until done() holds (true) or limitMs pass (false).
inline bool ServeEventsUntil(const std::function<bool()>& done, int limitMs, unsigned long restMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(restMs);
    }
    return true;
}
