/*
 * Gives widget tests one QApplication and two ways to run its events by hand, until a condition
 * holds or for a fixed span. Both alternate Qt's events with PumpOneMessage, called until it
 * returns false.
 */
#include "platform/testing/OffscreenWindow.h"

#include <cstdio>
#include <cstdlib>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace ovp::test {

QApplication& OffscreenApp()
{
    if (auto* existing = QCoreApplication::instance()) {
        auto* app = qobject_cast<QApplication*>(existing);
        if (!app) {
            std::fprintf(stderr, "widget windows need a QApplication, but this test made a QCoreApplication\n");
            std::abort();
        }
        return *app;
    }
    // Must come before the QApplication is built, which reads it; a platform already chosen is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "ov_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives as long as the process
    return *app;
}

bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // Checked after the condition, so one already true succeeds even with a zero limit.
        if (t.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (PumpOneMessage()) {}
        QThread::usleep(200);
    }
    return true;
}

void ServeFor(std::chrono::milliseconds span)
{
    QElapsedTimer t;
    t.start();
    // Runs at least one round, even for a zero span.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (PumpOneMessage()) {}
    } while (t.elapsed() < span.count());
}

}  // namespace ovp::test
