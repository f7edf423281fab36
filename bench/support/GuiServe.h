#pragma once
// The GUI thread of a benchmark that measures windows: its event loop served as the program serves
// it, and the paint events it handles counted.
#include <chrono>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace ovbench {

// Serves the GUI thread's event loop for `d` as the program does: blocked while nothing arrives.
inline void ServeEvents(std::chrono::milliseconds d)
{
    QEventLoop loop;
    QTimer::singleShot(d, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts the paint events of every widget on the GUI thread (each window's children included)
// while it lives.
class PaintCounter : public QObject {
public:
    PaintCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    long long paints = 0;
};

}  // namespace ovbench
