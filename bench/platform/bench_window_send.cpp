// Cross-thread SendMessage round trips against hand-offs between two threads that wait the same
// way, measured in the same run, each with the CPU it costs:
//  - a receiver in RunMessageLoop (spins a bounded while, then blocks) against a hand-off whose
//    two sides spin then block the same way; the block-at-once mutex/condition-variable ping-pong
//    stays as a second line;
//  - a receiver waiting in a Qt event loop (as the engine's and the user interface's threads do)
//    against a Qt event posted to an object on that thread that answers the same way and, like
//    the window core, looks briefly for the next request before going back to its loop
//    (BM_HandoffToQtThreadLingering); the plain posted event each time stays as a second line.
// The goal: the send costs at most twice its equivalent hand-off, in time and in CPU.
// Counters per operation: cpu_us (this process), caller_us and receiver_us (the two threads),
// cores (CPU over wall time).
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <benchmark/benchmark.h>

#include "bench/support/CpuMeter.h"
#include "bench/support/Handoff.h"
#include "bench/support/QtBenchMain.h"
#include "platform/window/Window.h"

namespace {

using namespace ovp;
using ovbench::CpuMeter;
using ovbench::Waker;

constexpr UINT WM_PING = WM_USER + 1;
constexpr UINT WM_STOP = WM_USER + 2;

class Echo : public Window {
protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM) override
    {
        if (msg == WM_STOP)
            PostQuitMessage(0);
        return msg == WM_PING ? LRESULT(wParam) + 1 : 0;
    }
};

// A thread that owns an echo window and runs its message loop: this layer's own (qt = false) or
// a Qt event loop (a QThread in exec()).
class EchoThread {
public:
    explicit EchoThread(bool qt)
    {
        std::mutex m;
        std::condition_variable cv;
        auto body = [&] {
            Echo echo;
            Hwnd h = echo.Create();
            {
                std::lock_guard lock(m);
                hwnd_ = h;
                clock_ = ovbench::CurrentThreadClock();
            }
            cv.notify_one();
            if (qt)
                QEventLoop().exec();  // PostQuitMessage ends it (QThread::exit)
            else
                RunMessageLoop();
        };
        if (qt) {
            qthread_ = QThread::create(body);
            qthread_->start();
        } else {
            thread_ = std::thread(body);
        }
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return bool(hwnd_); });
    }
    ~EchoThread()
    {
        PostMessage(hwnd_, WM_STOP);  // on the Qt thread, PostQuitMessage ends its event loop
        if (qthread_) {
            qthread_->wait();
            delete qthread_;
        } else {
            thread_.join();
        }
    }
    Hwnd hwnd() const { return hwnd_; }
    clockid_t clock() const { return clock_; }

private:
    std::thread thread_;
    QThread* qthread_ = nullptr;
    Hwnd hwnd_;
    clockid_t clock_{};
};

void SendLoop(benchmark::State& state, bool qt)
{
    EchoThread echo(qt);
    CpuMeter cpu;
    cpu.addThread("caller", ovbench::CurrentThreadClock());
    cpu.addThread("receiver", echo.clock());
    WPARAM i = 0;
    for (auto _ : state) {
        LRESULT r = SendMessage(echo.hwnd(), WM_PING, i);
        if (r != LRESULT(i) + 1)
            state.SkipWithError("wrong result");
        ++i;
    }
    cpu.report(state);
}

void BM_SendMessageCrossThread(benchmark::State& state)
{
    SendLoop(state, false);
}
void BM_SendMessageToQtThread(benchmark::State& state)
{
    SendLoop(state, true);
}

// The same request and answer between two plain threads, both sides waiting through a Waker.
void Handoff(benchmark::State& state, bool spin)
{
    Waker toPeer(spin), toCaller(spin);
    std::atomic<bool> stop{false};
    WPARAM arg = 0;
    LRESULT result = 0;
    std::atomic<clockid_t> peerClock{};
    std::thread peer([&] {
        peerClock = ovbench::CurrentThreadClock();
        std::uint64_t seen = toPeer.seen();
        for (;;) {
            toPeer.wait(seen);
            seen = toPeer.seen();
            if (stop.load())
                return;
            result = LRESULT(arg) + 1;
            toCaller.wake();
        }
    });
    while (!peerClock.load())
        std::this_thread::yield();
    CpuMeter cpu;
    cpu.addThread("caller", ovbench::CurrentThreadClock());
    cpu.addThread("receiver", peerClock.load());
    WPARAM i = 0;
    for (auto _ : state) {
        arg = i;
        const auto seen = toCaller.seen();
        toPeer.wake();
        toCaller.wait(seen);
        if (result != LRESULT(i) + 1)
            state.SkipWithError("wrong result");
        ++i;
    }
    cpu.report(state);
    stop = true;
    toPeer.wake();
    peer.join();
}

void BM_HandoffSpinThenBlock(benchmark::State& state)
{
    Handoff(state, true);
}
void BM_HandoffBlockAtOnce(benchmark::State& state)
{
    Handoff(state, false);
}

// A receiver in a Qt event loop: the request is a posted Qt event, handled by an object living
// on that thread, which answers through a Waker; the caller waits spinning then blocking, as a
// sender does. With linger, the receiver then looks for the next request under the same rules
// before it goes back to its loop, and the caller posts an event only when it is not looking, as
// the window core does on a Qt thread; without, every request is a posted event.
class QtAnswerer : public QObject {
public:
    static QEvent::Type type()
    {
        static const auto t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    bool linger = false;
    WPARAM arg = 0;
    LRESULT result = 0;
    Waker* reply = nullptr;
    std::atomic<std::uint64_t> requests{0};
    std::atomic<bool> eventPending{false};

    // Caller side.
    void request(WPARAM a)
    {
        arg = a;
        requests.fetch_add(1);
        if (!eventPending.exchange(true))
            QCoreApplication::postEvent(this, new QEvent(type()));
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != type())
            return QObject::event(e);
        eventPending.store(false);
        for (;;) {
            while (served_ != requests.load()) {
                ++served_;
                result = LRESULT(arg) + 1;
                reply->wake();
            }
            if (!linger || eventPending.exchange(true))
                return true;
            bool preempted = false;
            const bool caught =
                ovbench::Spin::Watch(requests, served_, spin_, std::chrono::steady_clock::now(), preempted);
            if (!caught)
                spin_.budgetNs = std::max(spin_.budgetNs / 2, ovbench::Spin::kMinSpinNs);
            eventPending.store(false);
            if (!caught && served_ == requests.load())
                return true;
        }
    }

private:
    std::uint64_t served_ = 0;
    ovbench::Spin::State spin_;
};

void HandoffToQtThread(benchmark::State& state, bool linger)
{
    Waker toCaller(true);
    QThread* thread = QThread::create([] { QEventLoop().exec(); });
    thread->start();
    QtAnswerer answerer;
    answerer.linger = linger;
    answerer.reply = &toCaller;
    answerer.moveToThread(thread);
    clockid_t peerClock{};
    std::atomic<bool> got{false};
    QMetaObject::invokeMethod(&answerer, [&] {
        peerClock = ovbench::CurrentThreadClock();
        got = true;
    });
    while (!got.load())
        std::this_thread::yield();
    CpuMeter cpu;
    cpu.addThread("caller", ovbench::CurrentThreadClock());
    cpu.addThread("receiver", peerClock);
    WPARAM i = 0;
    for (auto _ : state) {
        const auto seen = toCaller.seen();
        answerer.request(i);
        toCaller.wait(seen);
        if (answerer.result != LRESULT(i) + 1)
            state.SkipWithError("wrong result");
        ++i;
    }
    cpu.report(state);
    thread->quit();
    thread->wait();
    delete thread;
}

void BM_HandoffToQtThreadLingering(benchmark::State& state)
{
    HandoffToQtThread(state, true);
}
void BM_HandoffToQtThread(benchmark::State& state)
{
    HandoffToQtThread(state, false);
}

// An idle program spends no CPU: after one message, the receiving thread (its own loop, or a Qt
// event loop) is left alone for 20 ms; receiver_us is what it spent meanwhile, per idle period.
void IdleAfterOneMessage(benchmark::State& state, bool qt)
{
    EchoThread echo(qt);
    CpuMeter cpu;
    cpu.addThread("caller", ovbench::CurrentThreadClock());
    cpu.addThread("receiver", echo.clock());
    for (auto _ : state) {
        SendMessage(echo.hwnd(), WM_PING, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    cpu.report(state);
}
void BM_IdleAfterOneMessage(benchmark::State& state)
{
    IdleAfterOneMessage(state, false);
}
void BM_IdleAfterOneMessageQt(benchmark::State& state)
{
    IdleAfterOneMessage(state, true);
}

// For scale: a send to a window of the calling thread is a direct call.
void BM_SendMessageSameThread(benchmark::State& state)
{
    Echo echo;
    Hwnd h = echo.Create();
    WPARAM i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(h, WM_PING, i++));
}

// Posts from one thread handled by another, per message, with the CPU of both.
void BM_PostMessageThroughput(benchmark::State& state)
{
    EchoThread echo(false);
    CpuMeter cpu;
    cpu.addThread("caller", ovbench::CurrentThreadClock());
    cpu.addThread("receiver", echo.clock());
    for (auto _ : state)
        PostMessage(echo.hwnd(), WM_PING, 1);
    SendMessage(echo.hwnd(), WM_PING, 0);  // all handled before the echo thread stops
    cpu.report(state);
}

BENCHMARK(BM_HandoffBlockAtOnce)->UseRealTime();
BENCHMARK(BM_HandoffSpinThenBlock)->UseRealTime();
BENCHMARK(BM_SendMessageCrossThread)->UseRealTime();
BENCHMARK(BM_HandoffToQtThread)->UseRealTime();
BENCHMARK(BM_HandoffToQtThreadLingering)->UseRealTime();
BENCHMARK(BM_SendMessageToQtThread)->UseRealTime();
BENCHMARK(BM_SendMessageSameThread);
BENCHMARK(BM_IdleAfterOneMessage)->UseRealTime()->Iterations(50);
BENCHMARK(BM_IdleAfterOneMessageQt)->UseRealTime()->Iterations(50);
BENCHMARK(BM_PostMessageThroughput)->UseRealTime();

}  // namespace

OV_BENCHMARK_MAIN_WITH_QT()
