#pragma once
// A thread that waits in a Qt event loop, as the engine's main thread does between messages: its
// windows are served by that loop, and so are the descriptors it watches. run() executes a
// function there and waits for it.
#include <condition_variable>
#include <functional>
#include <mutex>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>

namespace ovp::test {

class QtLoopThread {
public:
    QtLoopThread() : context_(*this)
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

    // The function goes over under a mutex of the standard library, which the thread checker
    // sees; Qt's event only wakes the thread (a hand-off inside Qt is invisible to the checker).
    void run(const std::function<void()>& fn)
    {
        std::unique_lock lock(mu_);
        pending_ = &fn;
        QCoreApplication::postEvent(&context_, new QEvent(QEvent::User));
        cv_.wait(lock, [&] { return pending_ == nullptr; });
    }

private:
    class Context : public QObject {
    public:
        explicit Context(QtLoopThread& owner) : owner_(owner) {}
        bool event(QEvent* e) override
        {
            owner_.runPending();
            return QObject::event(e);
        }

    private:
        QtLoopThread& owner_;
    };
    void runPending()
    {
        std::lock_guard lock(mu_);
        if (!pending_)
            return;
        (*pending_)();
        pending_ = nullptr;
        cv_.notify_all();
    }

    std::mutex mu_;
    std::condition_variable cv_;
    const std::function<void()>* pending_ = nullptr;
    QThread* thread_ = nullptr;
    Context context_;
};

}  // namespace ovp::test
