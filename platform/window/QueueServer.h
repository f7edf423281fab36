#pragma once
// Internal to the window layer: serves a thread's message queue from that thread's Qt event loop.
// One lives on each thread whose queue the Qt loop serves (the GUI thread, a QThread running
// exec()). A queued wake event makes it handle what is pending, in bounded batches so that Qt's
// own events keep flowing; a precise single-shot QTimer wakes it when the next window timer falls
// due. Nested loops (QDialog::exec, QEventLoop) deliver the same events, so they keep serving.
// A watched descriptor's notifier is off while its watch rests; a timer descriptor ends the rest
// (a QTimer would allocate at every start, and a steady feed rests hundreds of times a second).
#include <chrono>
#include <map>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

namespace ovp::detail {

class ThreadQueue;

class QueueServer final : public QObject {
public:
    explicit QueueServer(ThreadQueue* queue);
    ~QueueServer() override;
    // Asks the owner thread's loop to serve the queue (any thread; the queue's mutex is held).
    void requestServe();
    // Serves what is pending and re-arms the timer (owner thread).
    void serveNow();

    static int wakeEventType();
    // Makes the loop watch exactly the queue's watched descriptors (owner thread).
    void syncWatches();
    // Turns back on the notifiers turned off while their handler ran (owner thread).
    void resumePaused();
    // Turns the notifiers of resting watches off, the others on, and sets the timer descriptor
    // to the end of the earliest rest (owner thread).
    void syncRests();

protected:
    bool event(QEvent* e) override;

private:
    void rearm();
    // The earliest rest is over: serves the watches whose rest ended and can be read now, and
    // turns the others' notifiers back on.
    void restOver();
    bool notifierWanted(int fd) const;

    ThreadQueue* queue_;  // outlives the server: the queue deletes it on its own thread
    QTimer timer_;
    std::map<int, QSocketNotifier*> notifiers_;
    bool paused_ = false;  // some notifier is off while its handler runs
    int restTimer_ = -1;   // a timerfd, made on the first rest
    QSocketNotifier* restNotifier_ = nullptr;
    std::chrono::steady_clock::time_point restArmedFor_{};
};

}  // namespace ovp::detail
