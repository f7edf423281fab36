// The engine frozen (stopped by a signal) while the user places an order under Xvfb: the main
// window keeps answering the X server's pings, the order is reported as not placed, and once the
// engine runs again the chain works as before.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "common/link/WindowNames.h"
#include "platform/ipc/CrossProcess.h"
#include "sim/broker/SimOrderDesk.h"
#include "tests/e2e/DesktopChain.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

// Times round trips through a window's GUI thread: a small window of the test covers a corner of
// it and is taken away again; the window keeps no background, so the corner shows the cover's
// colour until the program has painted it anew on its GUI thread.
class GuiProbe {
public:
    GuiProbe(const QString& display, const QString& window) : window_(window.toULong())
    {
        x_ = XOpenDisplay(display.toLocal8Bit().constData());
        if (!x_)
            return;
        Window child;
        if (!XTranslateCoordinates(x_, window_, DefaultRootWindow(x_), 1, 1, &px_, &py_, &child)) {
            XCloseDisplay(x_);
            x_ = nullptr;
            return;
        }
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixel = kCover;
        cover_ = XCreateWindow(x_, DefaultRootWindow(x_), px_, py_, 6, 6, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        thread_ = std::thread([this] { Run(); });
    }
    ~GuiProbe()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (x_)
            XCloseDisplay(x_);
    }
    bool Ready() const { return x_ != nullptr; }
    // The longest round trip since the last call (one still waiting counts as far as it got).
    std::chrono::milliseconds TakeLongest()
    {
        auto longest = std::chrono::milliseconds(longest_.exchange(0));
        if (const auto since = waitingSince_.load(); since != 0)
            longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            Clock::now().time_since_epoch() - Clock::duration(since)));
        return longest;
    }
    int Answered() const { return answered_; }

private:
    static constexpr unsigned long kCover = 0xff00ff;
    bool Covered()
    {
        XImage* image = XGetImage(x_, DefaultRootWindow(x_), px_ + 3, py_ + 3, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return false;
        const bool covered = (XGetPixel(image, 0, 0) & 0xffffff) == kCover;
        XDestroyImage(image);
        return covered;
    }
    void Run()
    {
        while (!stop_) {
            XMapRaised(x_, cover_);
            XSync(x_, False);
            std::this_thread::sleep_for(20ms);
            XUnmapWindow(x_, cover_);
            XSync(x_, False);
            const auto start = Clock::now();
            waitingSince_ = start.time_since_epoch().count();
            while (!stop_ && Covered())
                std::this_thread::sleep_for(1ms);
            waitingSince_ = 0;
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            long long seen = longest_.load();
            while (ms > seen && !longest_.compare_exchange_weak(seen, ms)) {
            }
            ++answered_;
            std::this_thread::sleep_for(80ms);
        }
    }

    Display* x_ = nullptr;
    unsigned long window_;
    Window cover_ = 0;
    int px_ = 0, py_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long long> longest_{0};
    std::atomic<Clock::rep> waitingSince_{0};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

pid_t EnginePid()
{
    const auto engines = ovp::EnumPublishedWindows(ov::link::kEngineFrameClass, {});
    return engines.empty() ? 0 : static_cast<pid_t>(engines.front().hwnd.pid());
}

class EngineFreeze : public DesktopChain {
protected:
    void PrepareBroker() override
    {
        desk = std::make_unique<SimOrderDesk>(*script, *broker);
        desk->Trade(*feed);
        desk->Hold("000000", 0, 0);
    }
    void TearDown() override
    {
        if (frozen > 0)
            ::kill(frozen, SIGCONT);
        desk.reset();
        DesktopChain::TearDown();
    }
    static constexpr int kAskRowY = 19 * 20 + 10;
    int BestAskInk() { return Ink(Book(142, kAskRowY - 9), Book(204, kAskRowY + 9), "engine-freeze-main.png"); }

    // The best ask clicked, "매수" pressed and confirmed with Enter (10 shares, the default).
    void Buy(Ov2& ov2, const std::string& shot)
    {
        EXPECT_TRUE(Click(window, Book(173, kAskRowY)));
        EXPECT_TRUE(ov2.WaitSaid("order book price ", 10s)) << ov2.Log();
        EXPECT_TRUE(Click(window, Panel(247, 207)));
        ConfirmWithEnter(ov2, shot);
    }

    pid_t frozen = 0;
    std::unique_ptr<SimOrderDesk> desk;
};

constexpr const char* kStarted = "log 2 오르반트레이더를 시작합니다.";
constexpr const char* kNotDelivered = "log 1 주문이 증권사 접속 프로그램에 전달되지 않았습니다: 005930";

// The engine stops answering at all (its whole process stopped) just before the user confirms a
// buy. The main window goes on painting: the program waits a bounded moment for the engine, takes
// it for gone, tells the user the order did not reach it, and brings up a new engine that logs in
// by itself; an order placed then reaches the broker. The stopped engine does not come back to
// trade beside the new one.
TEST_F(EngineFreeze, AStoppedEngineNeverStallsTheWindowAndIsReplaced)
{
    auto ov2 = StartOnDisplay();
    WaitStarted(*ov2);
    ASSERT_TRUE(WaitUntil([&] { return BestAskInk() > 20; }, 40s)) << "the book shows no asks\n" << ov2->Log();
    const pid_t engine = EnginePid();
    ASSERT_GT(engine, 0);

    GuiProbe probe(display, window);
    ASSERT_TRUE(probe.Ready());
    ASSERT_TRUE(WaitUntil([&] { return probe.Answered() >= 5; }, 20s)) << "the probe's corner is never painted";
    probe.TakeLongest();

    ASSERT_EQ(::kill(engine, SIGSTOP), 0);
    frozen = engine;
    Buy(*ov2, "engine-freeze-confirmation.png");
    EXPECT_TRUE(ov2->WaitSaid(kNotDelivered, 30s)) << ov2->Log();
    EXPECT_TRUE(WaitUntil([&] { return ov2->Count(kStarted) >= 2; }, 90s)) << ov2->Log();
    // The longest the window went unpainted: a bounded wait for the engine, not its silence.
    const auto longest = probe.TakeLongest();
    EXPECT_LT(longest, 3s) << longest.count() << " ms";
    EXPECT_TRUE(desk->Orders().empty());

    // The stopped engine was ended while it was stopped: let go, it does not run again.
    ::kill(engine, SIGCONT);
    frozen = 0;
    EXPECT_TRUE(WaitUntil([&] { return ::kill(engine, 0) != 0; }, 10s)) << "the stopped engine still runs";
    const pid_t replacement = EnginePid();
    EXPECT_GT(replacement, 0);
    EXPECT_NE(replacement, engine);
    EXPECT_EQ(ovp::EnumPublishedWindows(ov::link::kEngineFrameClass, {}).size(), 1u);

    Buy(*ov2, "engine-freeze-confirmation-again.png");
    EXPECT_TRUE(WaitUntil([&] { return desk->Orders().size() == 1; }, 30s)) << ov2->Log();
    EXPECT_EQ(Sent("CSPAT00601"), 1);
    EXPECT_LT(probe.TakeLongest(), 3s);
    EXPECT_TRUE(ov2->Running());
}

}  // namespace
