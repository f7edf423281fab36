// Cross-thread SendMessage round trip against the plainest hand-off two threads can make: a mutex,
// a condition variable and a turn flag, measured in the same run. The target of the issue: the
// send costs at most twice the ping-pong.
#include <condition_variable>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>

#include "platform/window/Window.h"

namespace {

using namespace ovp;

constexpr UINT WM_PING = WM_USER + 1;
constexpr UINT WM_STOP = WM_USER + 2;

class Echo : public Window {
protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM) override {
        if (msg == WM_STOP) PostQuitMessage(0);
        return msg == WM_PING ? LRESULT(wParam) + 1 : 0;
    }
};

// A thread that owns an echo window and runs its message loop.
class EchoThread {
public:
    EchoThread() {
        std::mutex m;
        std::condition_variable cv;
        thread_ = std::thread([&] {
            Echo echo;
            Hwnd h = echo.Create();
            {
                std::lock_guard lock(m);
                hwnd_ = h;
            }
            cv.notify_one();
            RunMessageLoop();
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return bool(hwnd_); });
    }
    ~EchoThread() {
        PostMessage(hwnd_, WM_STOP);
        thread_.join();
    }
    Hwnd hwnd() const { return hwnd_; }

private:
    std::thread thread_;
    Hwnd hwnd_;
};

void BM_SendMessageCrossThread(benchmark::State& state) {
    EchoThread echo;
    WPARAM i = 0;
    for (auto _ : state) {
        LRESULT r = SendMessage(echo.hwnd(), WM_PING, i);
        if (r != LRESULT(i) + 1) state.SkipWithError("wrong result");
        ++i;
    }
}

// The baseline: the same request and answer through one mutex and one condition variable.
void BM_MutexCondVarPingPong(benchmark::State& state) {
    std::mutex m;
    std::condition_variable cv;
    enum { Idle, Request, Reply, Stop } turn = Idle;
    WPARAM arg = 0;
    LRESULT result = 0;
    std::thread peer([&] {
        std::unique_lock lock(m);
        for (;;) {
            cv.wait(lock, [&] { return turn == Request || turn == Stop; });
            if (turn == Stop) return;
            result = LRESULT(arg) + 1;
            turn = Reply;
            cv.notify_all();
        }
    });
    WPARAM i = 0;
    for (auto _ : state) {
        std::unique_lock lock(m);
        arg = i;
        turn = Request;
        cv.notify_all();
        cv.wait(lock, [&] { return turn == Reply; });
        if (result != LRESULT(i) + 1) state.SkipWithError("wrong result");
        turn = Idle;
        ++i;
    }
    {
        std::lock_guard lock(m);
        turn = Stop;
    }
    cv.notify_all();
    peer.join();
}

// For scale: a send to a window of the calling thread is a direct call.
void BM_SendMessageSameThread(benchmark::State& state) {
    Echo echo;
    Hwnd h = echo.Create();
    WPARAM i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, WM_PING, i++));
}

// Posts from one thread handled by another, per message.
void BM_PostMessageThroughput(benchmark::State& state) {
    EchoThread echo;
    for (auto _ : state) PostMessage(echo.hwnd(), WM_PING, 1);
    SendMessage(echo.hwnd(), WM_PING, 0);  // all handled before the echo thread stops
}

BENCHMARK(BM_MutexCondVarPingPong)->UseRealTime();
BENCHMARK(BM_SendMessageCrossThread)->UseRealTime();
BENCHMARK(BM_SendMessageSameThread);
BENCHMARK(BM_PostMessageThroughput)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
