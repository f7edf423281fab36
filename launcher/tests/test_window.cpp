// The launcher's window in this process (offscreen), against ovsim's update site: "OV2.ini" is made
// 100 ms after the start when missing and left alone when present; the update draws its progress
// bar and starts the program; the window closes a second after the start; Esc and the close button
// close it; the remote-support button opens the configured address; the browser panel shows the
// service's page.
#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWebEnginePage>

#include "common/ui/ControlMessages.h"
#include "launcher/CChildView.h"
#include "launcher/CMainFrame.h"
#include "launcher/COV2RunApp.h"
#include "launcher/LauncherTexts.h"
#include "launcher/tests/LauncherTestSupport.h"
#include "platform/html/HtmlView.h"
#include "platform/shell/HtmlPanel.h"
#include "platform/shell/UrlOpener.h"
#include "platform/testing/MisbehavingHttpServer.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/testing/RecordingUrlOpener.h"
#include "platform/window/Messages.h"

namespace ov2run {
namespace {
using namespace test;
using namespace std::chrono_literals;

TEST(LauncherWindow, MakesItsSettingsUpdatesDrawsProgressStartsTheProgramAndCloses)
{
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    const fs::path folder = FreshFolder("window-update");
    Write(folder / "OV2", StandIn("v1"));
    fs::permissions(folder / "OV2", fs::perms::owner_all);

    COV2RunApp app(folder, {site.update.ManifestUrl()});
    CMainFrame frame(app);
    frame.show();
    CChildView& view = frame.View();
    EXPECT_FALSE(fs::exists(folder / "OV2.ini"));
    // Made by the start-up timer; the update runs right after it, on its own thread.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return fs::exists(folder / "OV2.ini") && view.LastUpdate(); }, 30s));
    EXPECT_EQ(app.SettingsPath(), folder / "OV2.ini");
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v2"));
    // The bar is full, drawn in its green inside its rectangle.
    const QImage shot = frame.grab().toImage();
    EXPECT_EQ(view.ProgressWidth(), 240);
    EXPECT_EQ(shot.pixelColor(521, 224), QColor(11, 226, 1));
    EXPECT_EQ(shot.pixelColor(759, 224), QColor(11, 226, 1));
    EXPECT_NE(shot.pixelColor(521, 227), QColor(11, 226, 1));
    // The frame of the view: RGB(58,58,58) from 1 px inside the edge, under the panels' edges.
    for (const QPoint at : {QPoint(1, 100), QPoint(2, 100), QPoint(600, 1), QPoint(600, 2), QPoint(778, 300)})
        EXPECT_EQ(shot.pixelColor(at), QColor(58, 58, 58)) << at.x() << "," << at.y();
    EXPECT_EQ(shot.pixelColor(0, 100), QColor(Qt::white));
    // Closed a second after the program started.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !frame.isVisible(); }, 10s));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !StandInRuns(folder); }, 30s));
    fs::remove_all(folder);
}

TEST(LauncherWindow, EscTheCloseButtonAndRemoteSupport)
{
    Site site;  // publishes nothing: the update starts no program and the window stays open
    const fs::path folder = FreshFolder("window-input");
    const std::string ini =
        "[web]\nServiceUrl=" + site.web.Origin() + "/\nRemoteSupportUrl=https://support.example.com/ov2?c=1\n";
    Write(folder / "OV2.ini", ini);
    site.web.AddPage("/ovrun.aspx", "<html><head><title>service page</title></head><body>오르반</body></html>");
    ovp::RecordingUrlOpener opener;
    ovp::SetUrlOpenerForTesting(&opener);

    struct Case {
        const char* what;
        std::function<void(CChildView&)> act;
        bool closes;
    };
    const Case cases[] = {
        {"Esc",
         [](CChildView& v) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&v, &esc);
         },
         true},
        {"close button", [](CChildView& v) { ovp::SendMessage(v.handle(), ov::WM_COMMAND, CChildView::kCloseButton); },
         true},
        {"remote support",
         [](CChildView& v) { ovp::SendMessage(v.handle(), ov::WM_COMMAND, CChildView::kRemoteSupportButton); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        COV2RunApp app(folder, {site.update.ManifestUrl()});
        CMainFrame frame(app);
        frame.show();
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return !app.SettingsPath().empty(); }, 30s));
        c.act(frame.View());
        ovp::test::ServeFor(50ms);
        EXPECT_EQ(frame.isVisible(), !c.closes);
    }
    // The existing settings file is left as it was.
    EXPECT_EQ(Read(folder / "OV2.ini"), ini);
    ASSERT_EQ(opener.requests().size(), 1u);
    EXPECT_EQ(opener.requests()[0].url, "https://support.example.com/ov2?c=1");
    ovp::SetUrlOpenerForTesting(nullptr);
    fs::remove_all(folder);
}

// The window answers while a download hangs: Esc, the close button and the window's own closing
// end the launcher at once and the download with it (the server sees the connection go). A failed
// update's words stay until the user closes the window.
TEST(LauncherWindow, ClosesDuringAStalledDownloadAndKeepsAFailureShown)
{
    ovp::test::MisbehavingHttpServer stalling;
    struct Case {
        const char* what;
        std::function<void(CMainFrame&)> act;
    };
    const Case cases[] = {
        {"Esc",
         [](CMainFrame& f) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&f.View(), &esc);
         }},
        {"close button",
         [](CMainFrame& f) { ovp::SendMessage(f.View().handle(), ov::WM_COMMAND, CChildView::kCloseButton); }},
        {"the window closed", [](CMainFrame& f) { f.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = FreshFolder("window-stall");
        COV2RunApp app(folder, {stalling.Url(ovp::test::MisbehavingHttpServer::Fault::Stall)});
        CMainFrame frame(app);
        frame.show();
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return stalling.open() == 1; }, 30s));
        c.act(frame);
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return !frame.isVisible() && !frame.View().Updating(); }, 5s));
        EXPECT_TRUE(ovp::test::ServeUntil([&] { return stalling.open() == 0; }, 5s));
        EXPECT_TRUE(frame.View().Notice().isEmpty()) << "the user's own stop is no failure";
        fs::remove_all(folder);
    }

    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    site.update.SetFault(UpdateFault::Missing);
    const fs::path folder = FreshFolder("window-failed");
    Write(folder / "OV2", StandIn("v1"));
    fs::permissions(folder / "OV2", fs::perms::owner_all);
    COV2RunApp app(folder, {site.update.ManifestUrl()});
    CMainFrame frame(app);
    frame.show();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return frame.View().LastUpdate(); }, 30s));
    EXPECT_EQ(frame.View().LastUpdate()->started(), 1);
    // Well past the second after which a clean update closes.
    ovp::test::ServeFor(2500ms);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.View().Notice().contains(QStringLiteral("OV2 파일을 업데이트하지 못했습니다")))
        << frame.View().Notice().toStdString();
    ovp::SendMessage(frame.View().handle(), ov::WM_COMMAND, CChildView::kCloseButton);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return !frame.isVisible(); }, 5s));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !StandInRuns(folder); }, 30s));
    fs::remove_all(folder);
}

// A kept serial that can neither be read nor kept aside: the window says so and what to clear, and
// stays; the installed program starts all the same.
TEST(LauncherWindow, AStuckKeptSerialIsToldAndTheInstalledProgramStarts)
{
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    const fs::path folder = FreshFolder("window-serial");
    Write(folder / "OV2", StandIn("v1"));
    fs::permissions(folder / "OV2", fs::perms::owner_all);
    Write(folder / "OV2Run.serial", "12x\n");
    fs::create_directory(folder / "OV2Run.serial.bad");
    COV2RunApp app(folder, {site.update.ManifestUrl()});
    CMainFrame frame(app);
    frame.show();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return frame.View().LastUpdate(); }, 30s));
    EXPECT_EQ(frame.View().LastUpdate()->started(), 1);
    ovp::test::ServeFor(2500ms);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.View().Notice(), QString::fromStdU16String(std::u16string(text::kSerialStuck)));
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v1"));
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        frame.grab().save(QString::fromUtf8(dir) + QStringLiteral("/launcher-serial-stuck.png"));
    ovp::SendMessage(frame.View().handle(), ov::WM_COMMAND, CChildView::kCloseButton);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return !frame.isVisible(); }, 5s));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !StandInRuns(folder); }, 30s));
    fs::remove_all(folder);
}

// However many messages the update tells, each can be read: they wrap inside the message area and
// scroll there, the newest in view.
TEST(LauncherWindow, EveryMessageCanBeRead)
{
    Site site;
    std::string manifest = "\xEF\xBB\xBF<PKT><RTN>OK</RTN><SERIAL>1</SERIAL></PKT>";
    constexpr int kRecords = 9;
    for (int i = 0; i < kRecords; ++i)
        manifest += "<PKT><TYPE>FILE</TYPE><DIR>SYSTEM</DIR><FILE>module" + std::to_string(i) + ".dll</FILE></PKT>";
    site.web.AddPage("/many.txt", manifest, "text/plain; charset=utf-8");
    site.web.AddPage("/many.txt.sig", SignUpdateManifest(manifest), "text/plain");
    const fs::path folder = FreshFolder("window-messages");
    COV2RunApp app(folder, {site.web.Origin() + "/many.txt"});
    CMainFrame frame(app);
    frame.show();
    CChildView& view = frame.View();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return view.LastUpdate(); }, 30s));
    ovp::test::ServeFor(100ms);
    QPlainTextEdit& area = *view.NoticeArea();
    ASSERT_EQ(area.document()->blockCount(), kRecords);
    for (int i = 0; i < kRecords; ++i)
        EXPECT_TRUE(
            area.toPlainText().contains(QStringLiteral("module%1.dll 파일은 설치할 수 없는 위치에 있어").arg(i)));
    EXPECT_TRUE(area.isVisible());
    EXPECT_GT(area.verticalScrollBar()->maximum(), 0) << "more than the area shows: it scrolls";
    EXPECT_EQ(area.verticalScrollBar()->value(), area.verticalScrollBar()->maximum()) << "the newest in view";
    EXPECT_TRUE(QRect(QPoint(500, 3), QPoint(776, 416)).contains(area.geometry())) << "inside the picture panel";
    fs::remove_all(folder);
}

// A service page that cannot be loaded leaves the panel empty: no error page of the browser.
TEST(LauncherWindow, AnUnloadableServicePageLeavesThePanelEmpty)
{
    ovp::test::MisbehavingHttpServer server;  // answers 404 with no body to anything but its faults
    const fs::path folder = FreshFolder("window-nopage");
    // A port that refuses: the server's own port, once it is gone, is the simplest sure one.
    std::string origin;
    {
        ovp::test::MisbehavingHttpServer gone;
        origin = gone.Origin();
    }
    Write(folder / "OV2.ini", "[web]\nServiceUrl=" + origin + "/\n");
    COV2RunApp app(folder, {server.Url(ovp::test::MisbehavingHttpServer::Fault::Cut)});
    CMainFrame frame(app);
    frame.show();
    ovp::HtmlView& browser = *frame.View().Browser();
    bool finished = false;
    QObject::connect(&browser, &QWebEngineView::loadFinished, [&](bool) { finished = true; });
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return finished; }, 60s));
    QString text = QStringLiteral("<none yet>");
    browser.page()->toPlainText([&](const QString& t) { text = t; });
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return text != QStringLiteral("<none yet>"); }, 30s));
    EXPECT_TRUE(text.trimmed().isEmpty()) << text.toStdString();
    // The update's thread may still be clearing its private folder in there.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return frame.View().LastUpdate(); }, 30s));
    fs::remove_all(folder);
}

TEST(LauncherWindow, TheBrowserPanelShowsTheServicePageOnly)
{
    Site site;
    site.web.AddPage("/ovrun.aspx", "<html><head><title>service page</title></head><body>오르반</body></html>");
    const fs::path folder = FreshFolder("window-page");
    Write(folder / "OV2.ini", "[web]\nServiceUrl=" + site.web.Origin() + "/\n");
    COV2RunApp app(folder, {site.update.ManifestUrl()});
    CMainFrame frame(app);
    frame.show();
    ovp::HtmlView& browser = *frame.View().Browser();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return browser.title() == "service page"; }, 60s));
    const auto requests = site.web.Requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                            [](const WebServer::Request& r) { return r.target == "/ovrun.aspx?sf=OVE1"; }));
    // A page of another origin is not shown.
    WebServer other(WebOptions{});
    other.AddPage("/elsewhere", "<html><head><title>elsewhere</title></head></html>");
    browser.setUrl(QUrl(QString::fromStdString(other.Origin() + "/elsewhere")));
    ovp::test::ServeFor(1000ms);
    EXPECT_EQ(browser.title(), "service page");
    EXPECT_TRUE(other.Requests().empty());
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return frame.View().LastUpdate(); }, 30s));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ov2run

// Chromium inside Qt WebEngine frees some objects through a base pointer of another size, which
// AddressSanitizer reports as a new/delete type mismatch in code that is not ours.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium's sandbox cannot start for root, which is who runs the tests in CI.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    ovp::HtmlView::prepareApplication();
    QApplication app(argc, argv);
    ovp::HtmlPanel::applicationMade();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
