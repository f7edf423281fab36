// The main frame in this process (offscreen), started as OV2 starts with a relay address where
// nobody answers: its own border (painted, cut to 3 pixels by the window's region, sizing cursors
// on its bands), the engine's packet pieces held up to the queue's capacity, the splitter between
// the stock list and the balance pane, the look installed for the toolkit's controls, and the
// live-broadcast program told when the frame is hovered, and a launcher's ask that brings it to
// the front.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QRegion>
#include <QStyle>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

#include "common/link/WindowNames.h"
#include "common/ui/CBasePopWnd.h"
#include "common/ui/CMySplitter.h"
#include "common/ui/COVVisualManager.h"
#include "common/ui/FrameBorder.h"
#include "platform/dynlib/NativeName.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"
#include "ui/core/link/CEngineLink.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Frame : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const fs::path bin = std::getenv("OV_BIN_DIR");
        folder = bin / ".." / "ui-frame-tmp" / std::to_string(::getpid());
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::create_symlink(bin / "libOVCommDEC.so", folder / "libOVCommDEC.so");
        fs::create_symlink(bin / ovp::NativeProgramPath("OVELive.exe"), folder / ovp::NativeProgramPath("OVELive.exe"));
        ::setenv("OV2_TEST_ANSWERS", "", 1);
        app = new COV2App(folder);
        ASSERT_TRUE(app->InitInstance({"127.0.0.1", "1", "1234"}));
        // The size the frame takes on a 1280 x 1024 screen.
        app->MainFrame()->resize(CMainFrame::FrameSizeFor({1280, 1024}, {ov::kSizingFrameX, ov::kSizingFrameY}));
        ovp::test::ServeUntil([] { return app->MainFrame()->View().width() == CMainFrame::kClientWidth; });
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        fs::remove_all(folder);
    }
    static CMainFrame& Main() { return *app->MainFrame(); }
    static CChildView& View() { return Main().View(); }
    static void SaveShot(const QImage& shot, const char* name)
    {
        if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
            shot.save(QString::fromUtf8(dir) + "/" + name);
    }

    static inline fs::path folder;
    static inline COV2App* app = nullptr;
};

void MoveMouse(QWidget& w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent e(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void Click(QWidget& w, QEvent::Type type, QPoint at)
{
    QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// Shown and active, the main window holds the keyboard focus in its view, not on a button that
// Tab reaches (the exit button comes first of those): Enter must not ask to close the program.
// First of the suite: it looks at the focus the frame starts with.
TEST_F(Frame, TheKeyboardFocusStartsInTheViewNotOnTheExitButton)
{
    CMainFrame& frame = Main();
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return QApplication::activeWindow() == &frame; }));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, &View()) << focused->metaObject()->className();
}

TEST_F(Frame, TheBorderIsPaintedCutTo3PixelsAndItsBandsSizeTheFrame)
{
    CMainFrame& frame = Main();
    const int W = frame.width(), H = frame.height();
    ASSERT_EQ(QSize(W, H), QSize(1274 + 8, 920 + 8));
    // The view fills the frame inside the 4-pixel border.
    EXPECT_EQ(View().geometry(), QRect(4, 4, 1274, 920));
    // Focus given to the frame goes to the view.
    frame.setFocus();
    EXPECT_EQ(frame.focusWidget(), &View());
    // The window keeps 3 pixels of the border on every side.
    EXPECT_EQ(frame.mask(), QRegion(QRect(1, 1, W - 2, H - 2)));

    struct Case {
        QPoint at;
        int code;
        Qt::CursorShape cursor;
    };
    const Case cases[] = {
        {{1, 400}, ov::HTLEFT, Qt::SizeHorCursor},         {{W - 2, 400}, ov::HTRIGHT, Qt::SizeHorCursor},
        {{600, 1}, ov::HTTOP, Qt::SizeVerCursor},          {{600, H - 2}, ov::HTBOTTOM, Qt::SizeVerCursor},
        {{1, 1}, ov::HTTOPLEFT, Qt::SizeFDiagCursor},      {{W - 2, H - 2}, ov::HTBOTTOMRIGHT, Qt::SizeFDiagCursor},
        {{W - 2, 1}, ov::HTTOPRIGHT, Qt::SizeBDiagCursor}, {{1, H - 2}, ov::HTBOTTOMLEFT, Qt::SizeBDiagCursor},
        {{3, 3}, ov::HTTOPLEFT, Qt::SizeFDiagCursor},      {{4, 400}, ov::HTCLIENT, Qt::ArrowCursor},
        {{600, H - 5}, ov::HTCLIENT, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame.HitTestBorder(c.at), c.code) << c.at.x() << "," << c.at.y();
        MoveMouse(frame, c.at);
        EXPECT_EQ(frame.cursor().shape(), c.cursor) << c.at.x() << "," << c.at.y();
    }

    const QImage shot = frame.grab().toImage();
    SaveShot(shot, "ov2_frame_border.png");
    const QColor dark(64, 64, 64);
    for (const QPoint at : {QPoint(1, 400), QPoint(3, 400), QPoint(600, 1), QPoint(W - 2, 400), QPoint(600, H - 2)})
        EXPECT_EQ(shot.pixelColor(at), dark) << at.x() << "," << at.y();
    // Inside the border the view paints its own: the order book's white body.
    EXPECT_EQ(shot.pixelColor(4 + 100, 4 + 500), QColor(255, 255, 255));

    // A smaller frame: the view and the region follow.
    frame.resize(1000, 700);
    EXPECT_EQ(View().geometry(), QRect(4, 4, 992, 692));
    EXPECT_EQ(frame.mask(), QRegion(QRect(1, 1, 998, 698)));
    frame.resize(W, H);
    EXPECT_EQ(View().geometry(), QRect(4, 4, 1274, 920));
}

TEST_F(Frame, TheEnginesPiecesAreHeldUpToTheQueuesCapacity)
{
    CEngineLink& link = app->Link();
    link.StartThread();
    // A packet text of exactly n bytes with its NUL, of a kind that goes to the engine link.
    auto text = [](std::size_t n) {
        std::string t = "<PKT><GBN>5555</GBN><DATA>";
        const std::string tail = "</DATA></PKT>";
        t.append(n - 1 - t.size() - tail.size(), 'x');
        return t + tail + '\0';
    };
    auto sendInPieces = [](const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size(); at += 4096)
            Main().OnEnginePiece(std::string_view(bytes).substr(at, 4096));
    };
    struct Case {
        const char* what;
        std::size_t size;
        std::size_t arrive;  // with the short packet behind it
    };
    const Case cases[] = {
        {"10,000 bytes", 10000, 2},
        {"exactly the capacity", CMainFrame::kCopyQueueCapacity, 2},
        {"one byte more: dropped, its tail is not a packet", CMainFrame::kCopyQueueCapacity + 1, 1},
        {"twice the capacity", 2 * CMainFrame::kCopyQueueCapacity, 1},
    };
    for (const auto& c : cases) {
        const std::size_t before = link.ProcessedCount();
        sendInPieces(text(c.size));
        sendInPieces(text(40));
        // The link takes them in order: once the short one is in, all before it are.
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return link.ProcessedCount() >= before + c.arrive; }, 10s)) << c.what;
        EXPECT_EQ(link.ProcessedCount(), before + c.arrive) << c.what;
    }
}

TEST_F(Frame, TheSplitterMovesTheStockListAndTheBalancePane)
{
    CChildView& view = View();
    ov::CMySplitter* bar = view.Splitter();
    ASSERT_NE(bar, nullptr);
    const int H = view.height(), W = view.width();
    // Placed under the stock list at the view's ratio, moving within the right column.
    const int S = static_cast<int>((H - 87) * CChildView::kInitialSplitRatio);
    EXPECT_EQ(bar->geometry(), QRect(635, S, W - 635, 3));
    EXPECT_EQ(bar->area, QRect(635, 62, W - 635, H - 87));
    QWidget* list = view.PaneWidget(CChildView::Pane::StockList);
    QWidget* balance = view.PaneWidget(CChildView::Pane::Balance);

    struct Case {
        const char* what;
        int dropAt;  // the bar's wanted top
        int top;     // where it stands
    };
    const Case cases[] = {
        {"up to 300", 300, 300},
        {"down to 700", 700, 700},
        {"past the bottom snaps back by its thickness", H, H - 25 - 3},
        {"above the top snaps down by its thickness", 10, 62 + 3},
    };
    for (const auto& c : cases) {
        const QPoint grab(20, 1);
        Click(*bar, QEvent::MouseButtonPress, grab);
        EXPECT_TRUE(bar->dragging) << c.what;
        MoveMouse(*bar, QPoint(grab.x(), c.dropAt - bar->y() + grab.y()), Qt::LeftButton);
        Click(*bar, QEvent::MouseButtonRelease, bar->mapFromParent(QPoint(655, c.dropAt + grab.y())));
        EXPECT_FALSE(bar->dragging) << c.what;
        EXPECT_EQ(bar->y(), c.top) << c.what;
        EXPECT_EQ(list->geometry(), QRect(635, 62, W - 635, c.top - 62)) << c.what;
        EXPECT_EQ(balance->geometry(), QRect(635, c.top + 3, W - 635, H - 25 - c.top - 3)) << c.what;
        EXPECT_DOUBLE_EQ(view.SplitRatio(), double(c.top) / (H - 87)) << c.what;
    }
    // The ratio lays the panes out again when the view changes size.
    Click(*bar, QEvent::MouseButtonPress, {20, 1});
    MoveMouse(*bar, QPoint(20, 500 - bar->y() + 1), Qt::LeftButton);
    Click(*bar, QEvent::MouseButtonRelease, {20, 1});
    view.resize(W, H);
    view.ComputeLayout();
    view.MoveChildWindows();
    EXPECT_EQ(list->geometry().bottom() + 1, 500);
    EXPECT_EQ(bar->y(), 500);

    // Another splitter's end of drag moves nothing.
    list->setGeometry(635, 62, W - 635, 100);
    ovp::SendMessage(view.handle(), ov::link::UM_SPLITTER_MOVED, 0x4242, 0);
    EXPECT_EQ(list->geometry(), QRect(635, 62, W - 635, 100));
    ovp::SendMessage(view.handle(), ov::link::UM_SPLITTER_MOVED, bar->handle().toWParam(), 0);
    EXPECT_EQ(list->geometry(), QRect(635, 62, W - 635, 500 - 62));
    SaveShot(Main().grab().toImage(), "ov2_frame_splitter.png");
}

TEST_F(Frame, TheProgramInstallsItsLookForTheToolkitsControls)
{
    ASSERT_NE(app->VisualManager(), nullptr);
    EXPECT_EQ(QApplication::style(), app->VisualManager());
    EXPECT_NE(dynamic_cast<ov::COVVisualManager*>(QApplication::style()), nullptr);
}

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(Frame, TheLiveProgramHearsOfTheMouseComingOverTheFrame)
{
    const fs::path log = folder / "ovelive.log";
    ::setenv("OVELIVE_LOG", log.c_str(), 1);
    // With the consent given the supervision starts the program (not broadcasting).
    app->liveAgree = u"Y";
    ovp::SendMessage(Main().handle(), ovp::WM_TIMER, CMainFrame::kLiveSupervision, 0);
    ovp::Hwnd live;
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return static_cast<bool>(live = Main().LiveProgramWindow()); }, 20s));
    const int before = Main().FrameMovedNotices();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&Main(), &enter);
    EXPECT_EQ(Main().FrameMovedNotices(), before + 1);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return ReadAll(log).find("copydata 2148") != std::string::npos; }, 10s))
        << ReadAll(log);
    // A drag moves the frame step by step: the program hears once, when the moves stop.
    const int beforeDrag = Main().FrameMovedNotices();
    const QPoint from = Main().pos();
    for (int i = 1; i <= 20; ++i) {
        QMoveEvent move(from + QPoint(i, i), from + QPoint(i - 1, i - 1));
        QApplication::sendEvent(&Main(), &move);
    }
    EXPECT_EQ(Main().FrameMovedNotices(), beforeDrag);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return Main().FrameMovedNotices() == beforeDrag + 1; }));
    ovp::test::ServeFor(400ms);
    EXPECT_EQ(Main().FrameMovedNotices(), beforeDrag + 1);
    // The program closes: it tells the frame, which ends it.
    app->liveAgree = u"N";
    ovp::PostMessage(live, ovp::WM_CLOSE);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return !ovp::IsWindow(live); }, 10s));
    EXPECT_FALSE(Main().LiveProgramWindow());
    ::unsetenv("OVELIVE_LOG");
}

// A launcher started while the program runs asks its main window to the front (by the registered
// message, from its own process) instead of starting a second copy: minimised or behind another
// window, the frame comes back to the front, active.
TEST_F(Frame, ALaunchersAskBringsTheFrameToTheFront)
{
    CMainFrame& frame = Main();
    const ovp::UINT show = ovp::RegisterWindowMessage(ov::link::kUiShowMessage);
    ASSERT_NE(show, 0u);
    ASSERT_EQ(ovp::FindPublishedWindow({}, ov::link::kUiMainTitle), frame.handle());
    struct Case {
        const char* what;
        std::function<void(QWidget& other)> away;
    };
    const Case cases[] = {
        {"minimised", [&](QWidget&) { frame.showMinimized(); }},
        {"behind another window",
         [&](QWidget& other) {
             frame.showNormal();
             other.show();
             other.activateWindow();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget other;
        other.resize(200, 100);
        c.away(other);
        ASSERT_TRUE(
            ovp::test::ServeUntil([&] { return frame.isMinimized() || QApplication::activeWindow() != &frame; }));
        ASSERT_TRUE(ovp::PostMessage(frame.handle(), show));
        EXPECT_TRUE(ovp::test::ServeUntil(
            [&] { return !frame.isMinimized() && frame.isVisible() && QApplication::activeWindow() == &frame; }));
    }
}

}  // namespace
}  // namespace ovui
