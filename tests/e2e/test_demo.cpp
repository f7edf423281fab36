// The demo as a new user meets it: scripts/demo-chain, the start-up scripts/demo runs after its
// build, starts ovsim and OV2 from the programs of this build (in a folder of their own, on ports
// of their own, under Xvfb), and the user types the README's words into the engine's login window
// with the keyboard (xdotool): the broker login, then the account page. The engine reports its
// login to OV2, the index pane shows the market's index, the scripted stop-loss sells the held
// shares and OV2 announces the sell fill in its log strip and its sliding notification; nothing
// the user did not cause shows as an error. The consent page shows once; PLAY and the band menu's
// two entries open the replay player, the training window and the practice window.
#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "platform/testing/FreePort.h"
#include "tests/e2e/Desktop.h"
#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;


class Demo : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = Bin() / ".." / "e2e-tmp" / ("Demo-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        folder = fs::canonical(folder);
        for (const char* program : {"OV2Run", "OV2", "OVE1", "ovsim"})
            fs::create_hard_link(Bin() / program, folder / program);
        for (const char* lib : {"libovplatform.so", "libovkeyring.so", "libovnet.so", "libovhtml.so", "libOVCommDEC.so",
                                "libVexaAPI.so", "libCyphaneS.so", "libSKCommIF.so"})
            fs::create_symlink(Bin() / lib, folder / lib);
    }
    void TearDown() override
    {
        demo.reset();
        EndStartedEngines();
        ExpectNothingLeftRunning();
        xvfb.reset();
        fs::remove_all(folder);
    }

    // xdotool on the test's display; its output.
    std::optional<std::string> Xdo(const QStringList& args) { return XdoOn(display, args); }
    // The engine's visible window on the display, once the engine has published its frame.
    QString EngineWindow()
    {
        for (const auto& w : ovp::EnumPublishedWindows(ov::link::kEngineFrameClass, {}))
            if (auto ids = Xdo({"search", "--onlyvisible", "--pid", QString::number(w.hwnd.pid())}))
                if (const auto first = QString::fromStdString(*ids).split('\n', Qt::SkipEmptyParts); !first.empty())
                    return first.front();
        return {};
    }
    // A click into the field at (x, y) of the engine's window, what it held selected, then the
    // text typed over it and, when asked, Enter (xdotool's "type" takes the rest of its line).
    bool TypeInto(const QString& window, int x, int y, const QString& text, bool enter = false)
    {
        const QString at[] = {QString::number(x), QString::number(y)};
        // The focus is waited for but not insisted on: OV2's windows, showing meanwhile, may take
        // it back before xdotool sees it arrive; the click below gives it to the field anyway, and
        // a login typed nowhere is typed again.
        Xdo({"windowfocus", "--sync", window});
        return Xdo({"mousemove", "--window", window, at[0], at[1], "click", "1", "sleep", "0.2", "key", "ctrl+a"}) &&
               Xdo({"type", "--delay", "30", text}) && (!enter || Xdo({"key", "Return"}));
    }

    QImage Screen(const std::string& name)
    {
        const fs::path file = ScreenshotFile(folder, name);
        Desktop(display).Shot("root", file);
        return QImage(QString::fromStdString(file.string()));
    }

    fs::path folder;
    std::unique_ptr<Xvfb> xvfb;
    QString display;
    std::unique_ptr<Ov2> demo;
};

TEST_F(Demo, TheReadmesLoginTypedIntoTheEngineRunsTheChainAndTheStopLossSellIsAnnounced)
{
    xvfb = std::make_unique<Xvfb>();
    ASSERT_TRUE(xvfb->Ready()) << "Xvfb did not start";
    display = xvfb->Display();
    const fs::path shot = ScreenshotFile(folder, "demo-logged-in.png");
    const fs::path src = std::getenv("OV_SOURCE_DIR");
    // The screenshot 7 s after the engine's login: the index pane steps every 5 s.
    demo = std::make_unique<Ov2>(
        folder / "demo.stderr",
        std::vector<std::string>{"/usr/bin/setsid", "bash", (src / "scripts/demo-chain").string(), folder.string()},
        std::vector<std::pair<QString, QString>>{
            {"QT_QPA_PLATFORM", "xcb"},
            {"DISPLAY", display},
            {"HOME", QString::fromStdString((folder / "home").string())},
            {"XDG_DATA_HOME", QString::fromStdString((folder / "home/data").string())},
            {"RELAY_PORT", QString::number(ovp::test::FreeLoopbackPort())},
            // The lists the demo keeps go to the test's folder, not into the source tree.
            {"RELAY_KEEP", QString::fromStdString((folder / "relay-keep").string())},
            {"BROKER_PORT", QString::number(ovp::test::FreeLoopbackPort())},
            {"BROKER_RT_PORT", QString::number(ovp::test::FreeLoopbackPort())},
            {"WEB_PORT", QString::number(ovp::test::FreeLoopbackPort())},
            {"OV2_SCREENSHOT", QString::fromStdString(shot.string())},
            {"OV2_SCREENSHOT_MS", "7000"}});
    const auto log = [&] { return demo->Log(); };
    // The launcher checks the program folder against the manifest (digests of the sanitized
    // programs) before OV2 starts: on a loaded machine that alone can take a minute.
    ASSERT_TRUE(demo->WaitSaid("log 4 오르반트레이더 로그인 성공", 150s)) << log();
    // The engine OV2 started waits on its login page; OV2 asks it for its login meanwhile.
    QString window;
    ASSERT_TRUE(WaitUntil([&] { return !(window = EngineWindow()).isEmpty(); }, 60s)) << log();
    ASSERT_TRUE(demo->WaitSaid("1001 sent to the engine", 30s)) << log();

    // The login page: ID, password, certificate password, Enter. The page fills itself from the
    // saved settings (none) a moment after it shows, so the login is typed again until the
    // broker took it.
    const auto brokerLogin = [&] { return demo->Said("log 2 증권사 API 와 연결이 되었습니다."); };
    for (int attempt = 0; attempt < 5 && !brokerLogin(); ++attempt) {
        ASSERT_TRUE(TypeInto(window, 243, 169, "demo0001"));
        ASSERT_TRUE(TypeInto(window, 243, 198, "demo1234"));
        ASSERT_TRUE(TypeInto(window, 243, 226, "certpw12", true));
        WaitUntil(brokerLogin, 15s);
    }
    ASSERT_TRUE(brokerLogin()) << log();
    // The account page: the first account is chosen; its password (the demo's broker takes any)
    // and Enter.
    const auto reported = [&] { return demo->Said("log 2 오르반트레이더를 시작합니다."); };
    for (int attempt = 0; attempt < 5 && !reported(); ++attempt) {
        ASSERT_TRUE(TypeInto(window, 254, 237, "0000", true));
        WaitUntil(reported, 15s);
    }
    ASSERT_TRUE(reported()) << "the engine did not report its login to OV2\n" << log();

    // The index pane shows the market's index.
    ASSERT_TRUE(demo->WaitSaid("screenshot saved", 60s)) << log();
    const QImage view = ViewOf(QImage(QString::fromStdString(shot.string())));
    ASSERT_FALSE(view.isNull());
    EXPECT_GT(IndexPaneInk(view), 150) << "the index pane drew no text";

    // The scripted quotes pass the stop line within a minute: the engine sells the 35 held
    // shares at the market, ovsim fills the sell and OV2 tells it as a sell fill.
    ASSERT_TRUE(demo->WaitSaid("log 1 [매도체결] 삼성전자 , ", 150s)) << log();
    // Its sliding notification rises at the main window's corner: "매도체결" in the sell fill's
    // colours, risen to its full height in two steps of 200 ms after it shows and gone 5 s later.
    // Its picture is kept when the display is quick enough to find it in that time; it is taken
    // again until it shows the risen notification (a loaded machine runs the steps late), and the
    // last one taken before the notification went is checked.
    ASSERT_TRUE(demo->WaitSaid("notification: 매도체결", 30s)) << log();
    const Desktop hands(display);
    QString note;
    if (WaitUntil([&] { return !(note = hands.Notification()).isEmpty(); }, 4s)) {
        const QColor panel(0xCC, 0xDC, 0xEE);
        QImage shot;
        WaitUntil(
            [&] {
                const QImage now = hands.Shot(note, ScreenshotFile(folder, "demo-sell-notification.png"));
                if (now.isNull())
                    return true;  // gone
                shot = now;
                return shot.height() == 160 && shot.pixelColor(3, 140) == panel;
            },
            10s);
        if (!shot.isNull()) {
            EXPECT_EQ(shot.height(), 160);  // the screen, 2 px narrower than the frame, may cut its right edge
            EXPECT_EQ(shot.pixelColor(3, 140), panel);
        }
    }
    EXPECT_FALSE(demo->Said("[매수체결]")) << log();
    // The engine's own requests are answered: the server-time query, which it sends about every
    // 30 s and hands back to OV2 once answered, and the lists it asks again after the fill. No
    // broker error reached the log strip.
    EXPECT_TRUE(demo->WaitSaid("engine packet 999", 60s)) << log();

    // The consent page showed once, as a new user meets it (ovsim's relay has no consent yet).
    EXPECT_EQ(demo->Count("consent page shown"), 1u) << log();
    Screen("demo-consent.png");
    // PLAY: the replay player on the book's stock; the band's menu: the training and the
    // practice window (its last two entries).
    const Desktop desktop(display);
    const QString main = desktop.MainWindow();
    ASSERT_FALSE(main.isEmpty());
    QPoint play;
    ASSERT_TRUE(WaitUntil([&] { return !(play = FindPlayerButton(Screen("demo-before-play.png"))).isNull(); }, 30s))
        << "no PLAY button on the screen";
    Xdo({"mousemove", QString::number(play.x()), QString::number(play.y()), "click", "1"});
    EXPECT_TRUE(WaitUntil([&] { return !desktop.WindowNamed("역상플레이").isEmpty(); }, 30s)) << log();
    // The player downloads ovsim's day of the book's stock from the demo's web server and plays it.
    ASSERT_TRUE(demo->WaitSaid("replay day of 005930: ", 60s)) << log();
    std::this_thread::sleep_for(3s);
    Screen("demo-player.png");
    struct Entry {
        QStringList keys;
        const char* title;
        const char* picture;
    } entries[] = {{{"Up", "Up", "Return"}, "O-트레이닝", "demo-training.png"},
                   {{"Up", "Return"}, "오르반트레이더3 QLM - Quick Lesson Mode", "demo-practice.png"}};
    for (const Entry& e : entries) {
        Xdo({"windowactivate", "--sync", main});
        ASSERT_FALSE(desktop.OpenMenu(main, Desktop::View(646, 38)).isEmpty()) << "no menu";
        Xdo(QStringList{"key"} + e.keys);
        EXPECT_TRUE(WaitUntil([&] { return !desktop.WindowNamed(QString::fromUtf8(e.title)).isEmpty(); }, 30s))
            << e.title << "\n"
            << log();
        std::this_thread::sleep_for(2s);
        Screen(e.picture);
    }
    const std::string lines = log();
    EXPECT_EQ(lines.find("등록되지 않은 TR"), std::string::npos) << lines;
    EXPECT_FALSE(std::regex_search(lines, std::regex(R"(log \d+ \[\d{5}\])"))) << "a broker message\n" << lines;

    EXPECT_FALSE(demo->Said("not loaded")) << log();
}

// The environment of a running process, "NAME=value" each.
std::vector<std::string> EnvironmentOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::vector<std::string> out;
    for (std::string item; std::getline(in, item, '\0');)
        out.push_back(item);
    return out;
}

// The demo without the launcher, as root: OV2 is the first program of the chain and gets the
// same rule as on the launcher's road (the browser engine's sandbox cannot start for root, and
// OV2 would end at its first web page).
TEST_F(Demo, WithoutTheLauncherOv2GetsTheSameSandboxRuleAsRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the sandbox rule is root's";
    fs::remove(folder / "OV2Run");
    const fs::path src = std::getenv("OV_SOURCE_DIR");
    // Nothing of the test's own environment turns the sandbox off: only the demo may.
    demo = std::make_unique<Ov2>(folder / "demo.stderr",
                                 std::vector<std::string>{"/usr/bin/setsid", "env", "-u", "QTWEBENGINE_DISABLE_SANDBOX",
                                                          "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu", "bash",
                                                          (src / "scripts/demo-chain").string(), folder.string()},
                                 std::vector<std::pair<QString, QString>>{
                                     {"QT_QPA_PLATFORM", "offscreen"},
                                     {"HOME", QString::fromStdString((folder / "home").string())},
                                     {"XDG_DATA_HOME", QString::fromStdString((folder / "home/data").string())},
                                     {"RELAY_PORT", QString::number(ovp::test::FreeLoopbackPort())},
                                     {"BROKER_PORT", QString::number(ovp::test::FreeLoopbackPort())},
                                     {"BROKER_RT_PORT", QString::number(ovp::test::FreeLoopbackPort())},
                                     {"WEB_PORT", QString::number(ovp::test::FreeLoopbackPort())}});
    // OV2 runs (it has logged in at the relay) with the browser engine's sandbox off, as the
    // launcher would have started it; its web pages can then come up as root.
    ASSERT_TRUE(demo->WaitSaid("오르반트레이더 로그인 성공", 120s)) << demo->Log();
    pid_t ov2 = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::error_code ec;
        if (fs::read_symlink(e.path() / "exe", ec) == folder / "OV2")
            ov2 = static_cast<pid_t>(std::atoi(e.path().filename().c_str()));
    }
    ASSERT_GT(ov2, 0) << "OV2 ended\n" << demo->Log();
    const auto env = EnvironmentOf(ov2);
    EXPECT_NE(std::find(env.begin(), env.end(), "QTWEBENGINE_DISABLE_SANDBOX=1"), env.end());
    EXPECT_FALSE(demo->Said("without --no-sandbox")) << demo->Log();
}

}  // namespace
