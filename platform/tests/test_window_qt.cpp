// Windows whose thread runs a Qt event loop: the GUI thread (QApplication, offscreen) and a
// QThread. Posts, sends and timers are served by the Qt loop, in nested loops too (a modal dialog),
// and a GUI thread blocked in a send still serves the sends addressed to it.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include "TestWindow.h"
#include "platform/clock/Clock.h"
#include "platform/window/Window.h"

using namespace ovp;
using namespace std::chrono_literals;

namespace {

constexpr UINT WM_QT_TEST = WM_USER + 1;
constexpr UINT WM_DONE = WM_USER + 2;
using test::TestWindow;
using test::WM_QUIT_LOOP;

QApplication& App()
{
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "platform_test_window_qt";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);  // lives as long as the process
    }();
    return *app;
}

bool OnGuiThread()
{
    return QThread::currentThread() == App().thread();
}

// Runs the GUI thread's event loop until pred() or the limit.
template <class Pred>
bool ProcessUntil(Pred pred, std::chrono::milliseconds limit = 20s)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void ProcessFor(std::chrono::milliseconds d)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < d.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
};

// The must-show of the issue: a worker posts 100,000 messages to a GUI window; all arrive, in
// order, on the GUI thread, served by the application's event loop.
TEST_F(GuiTest, HundredThousandPostsFromAWorkerArriveInOrder)
{
    constexpr int kCount = 100'000;
    std::vector<int> got;
    got.reserve(kCount);
    std::atomic<int> offThread{0};
    TestWindow w;
    w.proc = [&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
        if (!OnGuiThread())
            ++offThread;
        if (m == WM_QT_TEST)
            got.push_back(int(wp));
        if (m == WM_DONE)
            QCoreApplication::exit(17);
        return 0;
    };
    Hwnd h = w.Create("gui");
    std::atomic<int> refused{0};
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i)
            if (!PostMessage(h, WM_QT_TEST, WPARAM(i)))
                ++refused;
        PostMessage(h, WM_DONE);
    });
    QTimer::singleShot(120'000, [] { QCoreApplication::exit(-1); });  // a hang fails, not blocks
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(App().exec(), 17);
    std::printf("100,000 posts to the GUI thread in %lld ms\n", (long long)t.elapsed());
    worker.join();
    EXPECT_EQ(refused.load(), 0);
    ASSERT_EQ(int(got.size()), kCount);
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(got[i], i) << "out of order at " << i;
    EXPECT_EQ(offThread.load(), 0);
}

// Sends that come one after the other to the GUI thread are served without a trip through the Qt
// loop each (the thread looks briefly for the next one), yet the loop keeps its turn: a Qt timer
// keeps firing during the stream and every send gets its own answer.
TEST_F(GuiTest, AStreamOfSendsToTheGuiThreadLeavesTheQtLoopItsTurn)
{
    constexpr int kCount = 20'000;
    TestWindow w;
    w.proc = [&](UINT m, WPARAM wp, LPARAM) -> LRESULT { return m == WM_QT_TEST ? LRESULT(wp) * 3 : 0; };
    Hwnd h = w.Create("stream");
    std::atomic<int> wrong{0};
    std::atomic<bool> finished{false};
    std::atomic<int> ticksDuringStream{0};
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!finished.load())
            ++ticksDuringStream;
    });
    tick.start(1);
    std::atomic<int> answered{0};
    std::atomic<bool> abandon{false};
    std::thread worker([&] {
        for (int i = 0; i < kCount && !abandon; ++i) {
            if (SendMessage(h, WM_QT_TEST, WPARAM(i)) != LRESULT(i) * 3)
                ++wrong;
            ++answered;
        }
        finished = true;
    });
    // A stream that stalls fails, not one that is slow: on a loaded machine every hand-off waits
    // for a core, and the 20,000 of them take minutes where they take milliseconds on a quiet one.
    bool stalled = false;
    while (!stalled) {
        const int before = answered.load();
        if (ProcessUntil([&] { return finished.load(); }, 20s))
            break;
        stalled = answered.load() == before;
    }
    EXPECT_FALSE(stalled) << answered.load() << " of " << kCount << " sends answered";
    abandon = true;
    ASSERT_TRUE(ProcessUntil([&] { return finished.load(); }, 20s));
    worker.join();
    tick.stop();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(ticksDuringStream.load(), 0);
}

// The widget test under offscreen: a window that owns a QWidget gets a posted message, with an
// owned payload, on the GUI thread and shows it.
class QuoteLabelWindow : public Window {
public:
    QLabel label;
    std::thread::id handledOn;

protected:
    LRESULT WindowProc(UINT msg, WPARAM, LPARAM lParam) override
    {
        if (msg != WM_QT_TEST)
            return 0;
        std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
        label.setText(QString::fromStdString(*text));
        handledOn = std::this_thread::get_id();
        return 1;
    }
};

TEST_F(GuiTest, AWidgetWindowReceivesAPostedMessageOnTheGuiThread)
{
    QuoteLabelWindow w;
    w.label.resize(200, 30);
    w.label.show();
    Hwnd h = w.Create("호가", "OV-TEST");
    std::thread([h] { PostMessageOwned(h, WM_QT_TEST, 0, std::make_unique<std::string>("삼성전자 71,000")); }).join();
    EXPECT_TRUE(ProcessUntil([&] { return !w.label.text().isEmpty(); }));
    EXPECT_EQ(w.label.text(), QString::fromUtf8("삼성전자 71,000"));
    EXPECT_EQ(w.handledOn, std::this_thread::get_id());
    EXPECT_TRUE(w.label.isVisible());
    w.Destroy();
}

TEST_F(GuiTest, AModalDialogKeepsServingCrossThreadSends)
{
    constexpr int kSends = 200;
    QDialog* dialog = nullptr;
    std::atomic<bool> modalUp{false};
    std::atomic<int> handledInModal{0};
    int dialogResult = -1;
    TestWindow w;
    w.proc = [&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
        switch (m) {
        case WM_DONE: {  // opens the modal dialog: a nested event loop inside this handler
            QDialog d;
            dialog = &d;
            QTimer::singleShot(0, [&] { modalUp = true; });
            dialogResult = d.exec();
            dialog = nullptr;
            modalUp = false;
            return 0;
        }
        case WM_QT_TEST:
            if (modalUp && dialog)
                ++handledInModal;
            return LRESULT(wp) + 1;
        case WM_QUIT_LOOP + 1:
            if (dialog)
                dialog->done(5);
            return 0;
        }
        return 0;
    };
    Hwnd h = w.Create();
    std::atomic<int> wrong{0};
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        while (!modalUp)
            std::this_thread::sleep_for(1ms);
        for (int i = 0; i < kSends; ++i)
            if (SendMessage(h, WM_QT_TEST, WPARAM(i)) != i + 1)
                ++wrong;
        PostMessage(h, WM_QUIT_LOOP + 1);
        workerDone = true;
    });
    PostMessage(h, WM_DONE);
    EXPECT_TRUE(ProcessUntil([&] { return workerDone && dialogResult != -1; }, 60s));
    worker.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(handledInModal.load(), kSends);
    EXPECT_EQ(dialogResult, 5);
}

TEST_F(GuiTest, TheGuiThreadBlockedInASendServesSendsToItsWindows)
{
    TestWindow gui;
    gui.proc = [](UINT m, WPARAM wp, LPARAM) -> LRESULT { return m == WM_QT_TEST ? LRESULT(wp) * 3 : 0; };
    Hwnd hGui = gui.Create();
    std::promise<Hwnd> created;
    std::thread worker([&] {
        TestWindow w;
        w.proc = [&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
            // The GUI thread waits for this handler; it still answers this send.
            return m == WM_QT_TEST ? SendMessage(hGui, WM_QT_TEST, wp) + 1 : 0;
        };
        created.set_value(w.Create());
        RunMessageLoop();
    });
    Hwnd hWorker = created.get_future().get();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(SendMessage(hWorker, WM_QT_TEST, WPARAM(i)), i * 3 + 1);
    PostMessage(hWorker, WM_QUIT_LOOP);
    worker.join();
}

TEST_F(GuiTest, WindowTimersFireThroughTheQtLoop)
{
    int fired = 0;
    TestWindow w;
    w.proc = [&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
        if (m == WM_TIMER && wp == 7)
            ++fired;
        return 0;
    };
    Hwnd h = w.Create();
    QElapsedTimer t;
    t.start();
    ASSERT_EQ(SetTimer(h, 7, 20), 7u);
    ProcessFor(250ms);
    // 12 in theory; sanitizers and a loaded machine lose some, and one that leaves this thread
    // without a core for a while more: the fifth may come later there.
    EXPECT_TRUE(ProcessUntil([&] { return fired >= 5; }, 20s)) << fired;
    EXPECT_LE(fired, t.elapsed() / 20 + 1);  // never more than one per elapse
    EXPECT_TRUE(KillTimer(h, 7));
    int atKill = fired;
    ProcessFor(60ms);
    EXPECT_EQ(fired, atKill);
}

TEST_F(GuiTest, WindowTimersOnAManualClockFireWhenItAdvances)
{
    ManualClock clock(1'000);
    SetClockForTesting(&clock);
    std::vector<std::int64_t> firedAt;
    TestWindow w;
    w.proc = [&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
        if (m == WM_TIMER)
            firedAt.push_back(TickMs() - 1'000);
        return 0;
    };
    Hwnd h = w.Create();
    // Armed from another thread: the GUI thread's loop takes it up.
    std::thread([h] { SetTimer(h, 1, 100); }).join();
    struct Step {
        std::int64_t advance;
        std::vector<std::int64_t> firedAt;  // after the step, on the manual clock
    } steps[] = {
        {0, {}},
        {99, {}},
        {1, {100}},
        {100, {100, 200}},
        {1000, {100, 200, 1200}},  // ten elapses in one step: one WM_TIMER
        {99, {100, 200, 1200}},
        {1, {100, 200, 1200, 1300}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.advance);
        clock.advance(std::chrono::milliseconds(s.advance));
        ProcessUntil([&] { return firedAt.size() >= s.firedAt.size(); }, 5s);
        ProcessFor(30ms);  // and nothing more comes
        EXPECT_EQ(firedAt, s.firedAt);
    }
    w.Destroy();
    SetClockForTesting(nullptr);
}

TEST_F(GuiTest, AQThreadRunningExecServesItsWindows)
{
    class Worker : public QThread {
    public:
        std::promise<Hwnd> created;
        std::atomic<int> posts{0};
        void run() override
        {
            TestWindow w;
            w.proc = [this](UINT m, WPARAM wp, LPARAM) -> LRESULT {
                if (m == WM_QT_TEST)
                    ++posts;
                if (m == WM_DONE)
                    return LRESULT(wp) + (QThread::currentThread() == this ? 1000 : 0);
                return 0;
            };
            created.set_value(w.Create());
            exec();  // a plain Qt loop: serves the window's queue
        }
    } worker;
    worker.start();
    Hwnd h = worker.created.get_future().get();
    for (int i = 0; i < 1000; ++i)
        PostMessage(h, WM_QT_TEST);
    EXPECT_EQ(SendMessage(h, WM_DONE, 5), 1005);  // a send may overtake the posts, as on Windows
    for (int i = 0; i < 10'000 && worker.posts.load() < 1000; ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(worker.posts.load(), 1000);
    PostMessage(h, WM_QUIT_LOOP, 0);  // PostQuitMessage outside RunMessageLoop ends exec()
    EXPECT_TRUE(worker.wait(QDeadlineTimer(10'000)));
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(GuiTest, RunMessageLoopOnTheGuiThreadIsANestedQtLoop)
{
    bool qtEventRan = false;
    TestWindow w;
    Hwnd h = w.Create();
    QTimer::singleShot(10, [&] {
        qtEventRan = true;
        PostMessage(h, WM_QUIT_LOOP, 23);
    });
    EXPECT_EQ(RunMessageLoop(), 23);
    EXPECT_TRUE(qtEventRan);
}

TEST_F(GuiTest, PumpOneMessageOnTheGuiThreadHandlesOne)
{
    int n = 0;
    TestWindow w;
    w.proc = [&](UINT m, WPARAM, LPARAM) -> LRESULT { return m == WM_QT_TEST ? ++n : 0; };
    Hwnd h = w.Create();
    PostMessage(h, WM_QT_TEST);
    PostMessage(h, WM_QT_TEST);
    EXPECT_TRUE(PumpOneMessage());
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(PumpOneMessage());
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(PumpOneMessage());
    ProcessFor(20ms);  // the wake events left over find nothing
    EXPECT_EQ(n, 2);
}

}  // namespace
