// Cross-thread SendMessage round trips against hand-offs between two threads that wait the same
// way, measured in the same run, each with the CPU it costs:
//  - a receiver in RunMessageLoop (spins a bounded while, then blocks) against a hand-off whose
//    two sides spin then block the same way; the block-at-once mutex/condition-variable ping-pong
//    stays as a second line;
//  - a receiver waiting in a Qt event loop (as the engine's and the user interface's threads do)
//    against a Qt event posted to an object on that thread that answers the same way and, like
//    the window core, looks briefly for the next request before going back to its loop
//    (BM_HandoffToQtThreadLingering); the plain posted event each time stays as a second line.
//  - the send and the spin-then-block hand-off between the same two threads, taking turns in
//    short slices within each repetition (BM_SendVsHandoffPaired), so that both meet the host in
//    the same state; the figure the goal is judged by.
// The goal: the send costs at most twice its equivalent hand-off, in time and in CPU.
// Counters per operation: cpu_us (this process), caller_us and receiver_us (the two threads),
// cores (CPU over wall time).
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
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
public:
    // The core the echo answered the last sampled ping on (every 16th argument).
    int lastCpu() const { return cpu_.load(std::memory_order_relaxed); }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM) override
    {
        if (msg == WM_STOP)
            PostQuitMessage(0);
        if (msg == WM_PING && (wParam & 15) == 0)
            cpu_.store(::sched_getcpu(), std::memory_order_relaxed);
        return msg == WM_PING ? LRESULT(wParam) + 1 : 0;
    }

private:
    std::atomic<int> cpu_{-1};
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
                echo_ = &echo;
                clock_ = ovbench::CurrentThreadClock();
                tid_ = ::gettid();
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
    pid_t tid() const { return tid_; }
    int lastCpu() const { return echo_->lastCpu(); }

private:
    std::thread thread_;
    QThread* qthread_ = nullptr;
    Hwnd hwnd_;
    Echo* echo_ = nullptr;
    clockid_t clock_{};
    pid_t tid_ = 0;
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

// The same request and answer between two plain threads, both sides waiting through a Waker; the
// caller's wait keeps its thread's spin state from one run to the next, as a sender's does.
class HandoffChannel {
public:
    explicit HandoffChannel(bool spin) : toPeer_(spin), toCaller_(spin, spin ? &ovbench::ThreadSpinState() : nullptr) {}
    // The answering side: answers calls until leave() (then tells the caller it is out). What it
    // has taken is counted across its turns: a call made before the thread came (back) into serve
    // is already on the counter, and a count read at the start would wait for the next one, for
    // ever (both threads asleep, as one run of this baseline was once found).
    void serve()
    {
        for (;;) {
            toPeer_.wait(taken_);
            taken_ = toPeer_.seen();
            if (leave_.load()) {
                leave_ = false;
                toCaller_.wake();
                return;
            }
            if ((arg_ & 15) == 0)
                cpu_.store(::sched_getcpu(), std::memory_order_relaxed);
            result_ = LRESULT(arg_) + 1;
            toCaller_.wake();
        }
    }
    // The calling side.
    LRESULT call(WPARAM arg)
    {
        arg_ = arg;
        const auto seen = toCaller_.seen();
        toPeer_.wake();
        toCaller_.wait(seen);
        return result_;
    }
    // Has serve() return, and waits until it has.
    void leave()
    {
        const auto seen = toCaller_.seen();
        leave_ = true;
        toPeer_.wake();
        toCaller_.wait(seen);
    }
    // The core the last sampled call (every 16th argument) was answered on.
    int lastCpu() const { return cpu_.load(std::memory_order_relaxed); }

private:
    Waker toPeer_, toCaller_;
    std::uint64_t taken_ = 0;  // the answering thread's
    std::atomic<bool> leave_{false};
    WPARAM arg_ = 0;
    LRESULT result_ = 0;
    std::atomic<int> cpu_{-1};
};

class HandoffPeer {
public:
    explicit HandoffPeer(bool spin) : channel_(spin)
    {
        thread_ = std::thread([this] {
            clock_ = ovbench::CurrentThreadClock();
            started_ = true;
            channel_.serve();
        });
        while (!started_.load())
            std::this_thread::yield();
    }
    ~HandoffPeer()
    {
        channel_.leave();
        thread_.join();
    }
    LRESULT call(WPARAM arg) { return channel_.call(arg); }
    clockid_t clock() const { return clock_; }

private:
    HandoffChannel channel_;
    std::thread thread_;
    clockid_t clock_{};
    std::atomic<bool> started_{false};
};

void Handoff(benchmark::State& state, bool spin)
{
    HandoffPeer peer(spin);
    CpuMeter cpu;
    cpu.addThread("caller", ovbench::CurrentThreadClock());
    cpu.addThread("receiver", peer.clock());
    WPARAM i = 0;
    for (auto _ : state) {
        if (peer.call(i) != LRESULT(i) + 1)
            state.SkipWithError("wrong result");
        ++i;
    }
    cpu.report(state);
}

void BM_HandoffSpinThenBlock(benchmark::State& state)
{
    Handoff(state, true);
}
void BM_HandoffBlockAtOnce(benchmark::State& state)
{
    Handoff(state, false);
}

// How often a thread of this process has blocked so far (its voluntary switches).
long VoluntarySwitches(pid_t tid)
{
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/status";
    long n = 0;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &n) == 1)
                break;
        std::fclose(f);
    }
    return n;
}

long CallerVoluntarySwitches()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// One answering thread that takes turns: it owns an echo window and answers sends in its message
// loop, or leaves the loop and answers hand-offs through a Waker, as its caller asks.
class TurnTakingPeer {
public:
    TurnTakingPeer()
    {
        thread_ = std::thread([this] {
            Echo echo;
            echo_ = &echo;
            clock_ = ovbench::CurrentThreadClock();
            hwnd_ = echo.Create();
            tid_ = ::gettid();
            for (;;) {
                RunMessageLoop();  // until the caller's WM_STOP
                if (stop_.load())
                    return;
                channel_.serve();
            }
        });
        while (!tid_.load())
            std::this_thread::yield();
    }
    ~TurnTakingPeer()
    {
        answerSends(true);
        stop_ = true;
        SendMessage(hwnd_, WM_STOP);
        thread_.join();
    }
    // Moves the peer to answering sends (its message loop) or hand-offs, if it is not there.
    void answerSends(bool sends)
    {
        if (sends == inLoop_)
            return;
        inLoop_ = sends;
        if (sends)
            channel_.leave();  // sends queue until it is back in its loop
        else
            SendMessage(hwnd_, WM_STOP);  // it leaves its loop once this is answered
    }
    LRESULT send(WPARAM arg) { return SendMessage(hwnd_, WM_PING, arg); }
    LRESULT handoff(WPARAM arg) { return channel_.call(arg); }
    clockid_t clock() const { return clock_; }
    pid_t tid() const { return tid_; }
    int lastSendCpu() const { return echo_->lastCpu(); }
    int lastHandoffCpu() const { return channel_.lastCpu(); }

private:
    HandoffChannel channel_{true};
    std::atomic<bool> stop_{false};
    bool inLoop_ = true;  // answering sends (the caller's view)
    std::thread thread_;
    Echo* echo_ = nullptr;
    Hwnd hwnd_;
    clockid_t clock_{};
    std::atomic<pid_t> tid_{0};
};

// The send and its same-wait hand-off in one run, between the same two threads, in alternating
// slices of 64 calls each (the side that goes first alternates too). A call between
// two threads goes one of a few ways on this host, and each lasts far longer than a slice, as
// long as the two threads stay where the scheduler put them: both threads on cores of their own,
// each catching the other in its spin (a microsecond or two); both on one core, every call a sleep
// and a wake-up; or a pause after a lost core (see SpinRules.h). Measured with threads of their
// own, one after the other, a repetition of either side landed in whichever way its own threads
// had fallen into, and the ratio of the medians told the host's state more than the code. Here the
// caller and the answering thread are the same for both sides, so both meet the same placement.
// Counters per call, per side: wall time (send_us, handoff_us, ratio), the CPU of both threads
// (send_cpu_us, handoff_cpu_us, cpu_ratio), the blocks of the two threads (send_blocks,
// handoff_blocks: 0 when both catch each other spinning, 2 when both sleep every call) and the
// share of sampled calls answered on the caller's own core (send_same_core, handoff_same_core).
void BM_SendVsHandoffPaired(benchmark::State& state)
{
    constexpr int kSlice = 64;
    TurnTakingPeer peer;
    const clockid_t callerClock = ovbench::CurrentThreadClock();
    struct Side {
        std::int64_t wallNs = 0, cpuNs = 0;
        long blocks = 0;
        long sampled = 0, sameCore = 0;
    } send, handoff;
    WPARAM i = 0;
    bool ok = true;
    auto slice = [&](Side& side, auto&& call, auto&& lastCpu) {
        const long blocks0 = CallerVoluntarySwitches() + VoluntarySwitches(peer.tid());
        const std::int64_t cpu0 = ovbench::ClockNs(callerClock) + ovbench::ClockNs(peer.clock());
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kSlice; ++k, ++i) {
            ok = ok && call(i) == LRESULT(i) + 1;
            if ((i & 15) == 0) {
                ++side.sampled;
                side.sameCore += lastCpu() == ::sched_getcpu();
            }
        }
        side.wallNs +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
        side.cpuNs += ovbench::ClockNs(callerClock) + ovbench::ClockNs(peer.clock()) - cpu0;
        side.blocks += CallerVoluntarySwitches() + VoluntarySwitches(peer.tid()) - blocks0;
    };
    auto sendSlice = [&] {
        peer.answerSends(true);
        slice(
            send, [&](WPARAM a) { return peer.send(a); }, [&] { return peer.lastSendCpu(); });
    };
    auto handoffSlice = [&] {
        peer.answerSends(false);
        slice(
            handoff, [&](WPARAM a) { return peer.handoff(a); }, [&] { return peer.lastHandoffCpu(); });
    };
    bool sendFirst = true;
    for (auto _ : state) {
        if (sendFirst) {
            sendSlice();
            handoffSlice();
        } else {
            handoffSlice();
            sendSlice();
        }
        sendFirst = !sendFirst;
    }
    if (!ok)
        state.SkipWithError("wrong result");
    const double calls = double(state.iterations()) * kSlice;
    if (calls <= 0 || handoff.wallNs <= 0 || handoff.cpuNs <= 0)
        return;
    state.counters["send_us"] = double(send.wallNs) / calls / 1000.0;
    state.counters["handoff_us"] = double(handoff.wallNs) / calls / 1000.0;
    state.counters["ratio"] = double(send.wallNs) / double(handoff.wallNs);
    state.counters["send_cpu_us"] = double(send.cpuNs) / calls / 1000.0;
    state.counters["handoff_cpu_us"] = double(handoff.cpuNs) / calls / 1000.0;
    state.counters["cpu_ratio"] = double(send.cpuNs) / double(handoff.cpuNs);
    state.counters["send_blocks"] = double(send.blocks) / calls;
    state.counters["handoff_blocks"] = double(handoff.blocks) / calls;
    state.counters["send_same_core"] = send.sampled ? double(send.sameCore) / double(send.sampled) : 0.0;
    state.counters["handoff_same_core"] = handoff.sampled ? double(handoff.sameCore) / double(handoff.sampled) : 0.0;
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
        look_.workCame(spin_.budgetNs, std::chrono::steady_clock::now());
        for (;;) {
            while (served_ != requests.load()) {
                ++served_;
                result = LRESULT(arg) + 1;
                reply->wake();
            }
            if (!linger || eventPending.exchange(true))
                return true;
            bool preempted = false;
            const auto start = std::chrono::steady_clock::now();
            const bool caught = ovbench::Spin::Watch(requests, served_, spin_, start, preempted);
            if (!caught)
                look_.missed(spin_.budgetNs, start, preempted);
            eventPending.store(false);
            if (!caught && served_ == requests.load())
                return true;
        }
    }

private:
    std::uint64_t served_ = 0;
    ovbench::Spin::State spin_;
    ovp::detail::LookAfterBatch look_;
};

void HandoffToQtThread(benchmark::State& state, bool linger)
{
    Waker toCaller(true, &ovbench::ThreadSpinState());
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
BENCHMARK(BM_SendVsHandoffPaired)->UseRealTime();
BENCHMARK(BM_HandoffToQtThread)->UseRealTime();
BENCHMARK(BM_HandoffToQtThreadLingering)->UseRealTime();
BENCHMARK(BM_SendMessageToQtThread)->UseRealTime();
BENCHMARK(BM_SendMessageSameThread);
BENCHMARK(BM_IdleAfterOneMessage)->UseRealTime()->Iterations(50);
BENCHMARK(BM_IdleAfterOneMessageQt)->UseRealTime()->Iterations(50);
BENCHMARK(BM_PostMessageThroughput)->UseRealTime();

}  // namespace

OV_BENCHMARK_MAIN_WITH_QT()
