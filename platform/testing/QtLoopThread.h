#pragma once
// A thread that waits in a Qt event loop, as the engine's main thread does between messages: its
// windows are served by that loop, and so are the descriptors it watches. run() executes a
// function there and waits for it.
#include <QEventLoop>
#include <QObject>
#include <QThread>

namespace ovp::test {

class QtLoopThread {
public:
    QtLoopThread()
    {
        thread_ = QThread::create([] { QEventLoop().exec(); });
        thread_->start();
        context_.moveToThread(thread_);
    }
    ~QtLoopThread()
    {
        thread_->quit();
        thread_->wait();
        delete thread_;
    }
    QtLoopThread(const QtLoopThread&) = delete;
    QtLoopThread& operator=(const QtLoopThread&) = delete;

    template <class Fn>
    void run(Fn fn)
    {
        QMetaObject::invokeMethod(&context_, fn, Qt::BlockingQueuedConnection);
    }

private:
    QThread* thread_;
    QObject context_;
};

}  // namespace ovp::test
