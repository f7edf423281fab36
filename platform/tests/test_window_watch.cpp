// A descriptor watched by the thread that waits for its window messages, in a Qt event loop or in
// the thread's own loop: a watch that rests after each run reads a steady stream in fewer, larger
// pieces, loses and reorders nothing, and after a quiet rest answers the next bytes.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <gtest/gtest.h>

#include "TestWindow.h"
#include "platform/window/Window.h"

using namespace ovp;
using namespace std::chrono_literals;

namespace {

constexpr UINT WM_START_WATCH = WM_USER + 1;
constexpr auto kRest = 25ms;
constexpr auto kStream = 400ms;

QCoreApplication& WatchApp()
{
    static QCoreApplication* app = [] {
        static int argc = 1;
        static char name[] = "platform_test_window_watch";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);  // lives as long as the process
    }();
    return *app;
}

// Numbers written to one end of a socket pair, read from the other by the watching thread, which
// checks their order and lets its watch rest after every run.
struct Stream {
    int fds[2] = {-1, -1};
    std::atomic<std::uint32_t> written{0};
    std::atomic<std::uint32_t> received{0};
    std::atomic<int> runs{0};
    std::atomic<bool> outOfOrder{false};
    std::uint32_t partial = 0;  // the watching thread's: bytes of a number cut by a read
    std::size_t partialBytes = 0;

    Stream() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0); }
    ~Stream()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int readEnd() const { return fds[0]; }

    void write(std::uint32_t n)
    {
        ASSERT_EQ(::send(fds[1], &n, sizeof n, MSG_NOSIGNAL), ssize_t(sizeof n));
        written.store(n + 1);
    }
    // A number every 200 us for `length`.
    void writeSteadily(std::chrono::milliseconds length)
    {
        const auto end = std::chrono::steady_clock::now() + length;
        for (std::uint32_t n = written.load(); std::chrono::steady_clock::now() < end; ++n) {
            write(n);
            std::this_thread::sleep_for(200us);
        }
    }
    // The watch's ready: everything waiting, then a rest.
    void ready()
    {
        runs.fetch_add(1);
        std::uint8_t buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(readEnd(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (got <= 0)
                break;
            for (ssize_t i = 0; i < got; ++i) {
                partial |= std::uint32_t(buffer[i]) << (8 * partialBytes);
                if (++partialBytes < sizeof partial)
                    continue;
                if (partial != received.load())
                    outOfOrder = true;
                received.store(partial + 1);
                partial = 0;
                partialBytes = 0;
            }
        }
        detail::RestWatchOnThisThread(readEnd(), std::chrono::duration_cast<std::chrono::microseconds>(kRest));
    }
    bool allReceived() const { return received.load() == written.load(); }
};

// What the watching thread waits in: the Qt event loop (here the test's own thread, serving it
// through processEvents) or the window layer's loop of a plain thread (RunMessageLoop).
enum class Loop { Qt, Own };

class Watcher {
public:
    Watcher(Loop loop, Stream& stream) : loop_(loop), stream_(stream)
    {
        if (loop_ == Loop::Qt) {
            WatchApp();
            window_.Create("watch");
            watching_ = detail::WatchOnThisThread(stream_.readEnd(), [this] { stream_.ready(); }, {});
            return;
        }
        thread_ = std::thread([this] {
            test::TestWindow window;
            window.proc = [this](UINT msg, WPARAM, LPARAM) -> LRESULT {
                if (msg == WM_START_WATCH)
                    watching_ = detail::WatchOnThisThread(stream_.readEnd(), [this] { stream_.ready(); }, {});
                return 0;
            };
            handle_ = window.Create("watch");
            PostMessage(handle_, WM_START_WATCH);
            RunMessageLoop();
            detail::UnwatchOnThisThread(stream_.readEnd());
        });
        while (!watching_.load())
            std::this_thread::sleep_for(1ms);
    }
    ~Watcher()
    {
        if (loop_ == Loop::Qt) {
            detail::UnwatchOnThisThread(stream_.readEnd());
            return;
        }
        PostMessage(handle_.load(), test::WM_QUIT_LOOP);
        thread_.join();
    }
    bool watching() const { return watching_.load(); }

    // Lets the watching thread serve until pred() or the limit.
    template <class Pred>
    bool waitFor(Pred pred, std::chrono::milliseconds limit = 20s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (loop_ == Loop::Qt)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            else
                std::this_thread::sleep_for(1ms);
        }
        return true;
    }

private:
    const Loop loop_;
    Stream& stream_;
    std::atomic<bool> watching_{false};
    test::TestWindow window_;  // the Qt case's: on this thread
    std::atomic<Hwnd> handle_{};
    std::thread thread_;
};

class WatchRest : public ::testing::TestWithParam<Loop> {};

TEST_P(WatchRest, ASteadyStreamIsReadOncePerRestInOrderAndAQuietRestAnswersTheNextBytes)
{
    Stream stream;
    Watcher watcher(GetParam(), stream);
    ASSERT_TRUE(watcher.watching());

    // A number every 200 us: more than a hundred per rest, read at most once per rest.
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        stream.writeSteadily(std::chrono::duration_cast<std::chrono::milliseconds>(kStream));
        writing = false;
    });
    watcher.waitFor([&] { return !writing.load(); });
    writer.join();
    ASSERT_TRUE(watcher.waitFor([&] { return stream.allReceived(); }))
        << stream.received.load() << " of " << stream.written.load() << " numbers arrived";
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(stream.outOfOrder.load());
    EXPECT_GT(stream.written.load(), 100u);
    EXPECT_LE(stream.runs.load(), elapsed / kRest + 2)
        << "runs over " << std::chrono::duration<double>(elapsed).count() << " s";

    // Quiet for longer than a rest: the rest ends with nothing waiting, and the next number is
    // read when it comes.
    watcher.waitFor([] { return false; }, 3 * kRest);
    const int runsBefore = stream.runs.load();
    stream.write(stream.written.load());
    ASSERT_TRUE(watcher.waitFor([&] { return stream.allReceived(); }, 5s))
        << "a number after a quiet rest was never read";
    EXPECT_EQ(stream.runs.load(), runsBefore + 1);
    EXPECT_FALSE(stream.outOfOrder.load());
}

INSTANTIATE_TEST_SUITE_P(Loops, WatchRest, ::testing::Values(Loop::Qt, Loop::Own),
                         [](const auto& info) { return info.param == Loop::Qt ? "QtEventLoop" : "OwnLoop"; });

}  // namespace
