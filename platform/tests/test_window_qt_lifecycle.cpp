// The GUI thread's queue across the life of the application object: served by the Qt loop while
// a QCoreApplication lives, pumped by hand after it is gone, and served again by the next one.
#include <thread>

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/window/Window.h"

using namespace ovp;

namespace {

class Counter : public Window {
public:
    int n = 0;

protected:
    LRESULT WindowProc(UINT msg, WPARAM, LPARAM) override
    {
        if (msg == WM_USER)
            ++n;
        if (msg == WM_USER + 1)
            QCoreApplication::exit(0);
        return 0;
    }
};

int RunUntilQuit(QCoreApplication& app, Hwnd h)
{
    std::thread([h] {
        for (int i = 0; i < 100; ++i)
            PostMessage(h, WM_USER);
        PostMessage(h, WM_USER + 1);
    }).join();
    QTimer::singleShot(30'000, [] { QCoreApplication::exit(-1); });
    return app.exec();
}

}  // namespace

TEST(GuiThreadQueue, FollowsTheApplicationObject)
{
    static int argc = 1;
    static char name[] = "lifecycle";
    static char* argv[] = {name, nullptr};

    Counter early;
    Hwnd hEarly = early.Create();  // before any application: a plain queue
    PostMessage(hEarly, WM_USER);
    {
        QCoreApplication app(argc, argv);
        Counter w;
        Hwnd h = w.Create();  // binds the thread's queue to this application's loop
        EXPECT_EQ(RunUntilQuit(app, h), 0);
        EXPECT_EQ(w.n, 100);
        EXPECT_EQ(early.n, 1);  // what was queued before is served too
    }
    // No application: the queue is the thread's own again, pumped by hand.
    Counter after;
    Hwnd hAfter = after.Create();
    PostMessage(hAfter, WM_USER);
    EXPECT_TRUE(PumpOneMessage());
    EXPECT_EQ(after.n, 1);
    {
        QCoreApplication app(argc, argv);
        Counter w;
        Hwnd h = w.Create();
        EXPECT_EQ(RunUntilQuit(app, h), 0);
        EXPECT_EQ(w.n, 100);
    }
}
