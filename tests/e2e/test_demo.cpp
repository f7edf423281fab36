// The demo as a new user meets it: scripts/demo-chain, the start-up scripts/demo runs after its
// build, starts ovsim and OV2 from the programs of this build (in a folder of their own, on ports
// of their own, under Xvfb), and the user types the README's words into the engine's login window
// with the keyboard (xdotool): the broker login, then the account page. The engine reports its
// login to OV2, the index pane shows the market's index, the scripted stop-loss (its script played
// four times faster than the demo's) sells the held shares once, within a minute of the login,
// while the screen shows the price through the stop line and at a bid of the screen's book, and
// OV2 announces the sell fill in its log strip and its sliding notification; nothing
// the user did not cause shows as an error. The consent page shows once; PLAY and the band menu's
// two entries open the replay player, the training window and the practice window.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <regex>

#include "platform/testing/FreePort.h"
#include "sim/tests/RelayTestClient.h"
#include "tests/e2e/Desktop.h"
#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

// What OV2's screen shows of 005930, as a second session of the demo member at the demo's relay
// gets it: every trade's price (CPRC) and every book's bids (HOGA), each with the moment it came.
class ScreenWatch {
public:
    struct Seen {
        Clock::time_point at{};
        int price = 0;            // a trade; 0 for a book
        std::vector<int> bids{};  // a book's ten bid prices
    };
    explicit ScreenWatch(std::uint16_t relayPort) : client_(relayPort)
    {
        client_.Send("<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>1234</OVSEQ><MOBILE>2</MOBILE></PKT>");
        client_.Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE></P_SHOCODE></PKT>");
        sampler_ = std::thread([this] {
            std::size_t taken = 0;
            while (!stop_) {
                const auto packets = client_.Packets();
                const auto now = Clock::now();
                for (; taken < packets.size(); ++taken)
                    Take(packets[taken], now);
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~ScreenWatch()
    {
        stop_ = true;
        sampler_.join();
    }
    std::vector<Seen> All() const
    {
        std::lock_guard lock(lock_);
        return seen_;
    }
    // The last trade's price shown at `t`, 0 before the first.
    int PriceAt(Clock::time_point t) const
    {
        int price = 0;
        for (const Seen& s : All())
            if (s.at <= t && s.price > 0)
                price = s.price;
        return price;
    }
    // The bids of the book shown at `t`, none before the first.
    std::vector<int> BidsAt(Clock::time_point t) const
    {
        std::vector<int> bids;
        for (const Seen& s : All())
            if (s.at <= t && !s.bids.empty())
                bids = s.bids;
        return bids;
    }

private:
    void Take(const std::string& packet, Clock::time_point at)
    {
        if (RelayServer::Kind(packet) != 2002 || RelayServer::Tag(packet, "STKCD").value_or("") != "005930")
            return;
        const std::string res = RelayServer::Tag(packet, "RES").value_or("");
        std::string data = RelayServer::Tag(packet, "DATA").value_or("");
        if (res == "HOGA" && !data.empty() && data[0] == '|')
            data.erase(0, 1);
        std::vector<int> f;
        for (std::size_t at0 = 0;;) {
            const std::size_t bar = data.find('|', at0);
            f.push_back(std::atoi(data.substr(at0, bar == std::string::npos ? std::string::npos : bar - at0).c_str()));
            if (bar == std::string::npos)
                break;
            at0 = bar + 1;
        }
        Seen s{at};
        if (res == "CPRC" && f.size() > 4)
            s.price = f[4];
        else if (res == "HOGA" && f.size() > 40)
            for (int k = 0; k < 10; ++k)
                s.bids.push_back(f[std::size_t(2 + 4 * k)]);
        else
            return;
        std::lock_guard lock(lock_);
        seen_.push_back(std::move(s));
    }

    RelayTestClient client_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<Seen> seen_;
    std::thread sampler_;
};

// The moments lines of OV2's log first showed, as the test polls the log (which only grows, so
// a line is known by where it starts).
class LogClock {
public:
    struct Line {
        Clock::time_point at;
        std::string text;
    };
    LogClock(const Ov2& program, std::vector<std::string> texts) : texts_(std::move(texts))
    {
        poller_ = std::thread([this, &program] {
            while (!stop_) {
                const std::string log = program.Log();
                const auto now = Clock::now();
                std::lock_guard lock(lock_);
                for (const std::string& t : texts_)
                    for (std::size_t at = log.find(t); at != std::string::npos; at = log.find(t, at + 1))
                        if (const std::size_t end = log.find('\n', at); end != std::string::npos)
                            lines_.emplace(at, Line{now, log.substr(at, end - at)});
                std::this_thread::sleep_for(50ms);
            }
        });
    }
    ~LogClock()
    {
        stop_ = true;
        poller_.join();
    }
    // Each line holding `text` from where it is found on, with the moment it showed, in order.
    std::vector<Line> Lines(const std::string& text) const
    {
        std::lock_guard lock(lock_);
        std::vector<Line> out;
        for (const auto& [at, line] : lines_)
            if (line.text.rfind(text, 0) == 0)
                out.push_back(line);
        return out;
    }

private:
    std::vector<std::string> texts_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::map<std::size_t, Line> lines_;
    std::thread poller_;
};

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
    const std::uint16_t relayPort = ovp::test::FreeLoopbackPort();
    // The screenshot 7 s after the engine's login: the index pane steps every 5 s.
    demo = std::make_unique<Ov2>(
        folder / "demo.stderr",
        std::vector<std::string>{"/usr/bin/setsid", "bash", (src / "scripts/demo-chain").string(), folder.string()},
        std::vector<std::pair<QString, QString>>{
            {"QT_QPA_PLATFORM", "xcb"},
            {"DISPLAY", display},
            {"HOME", QString::fromStdString((folder / "home").string())},
            {"XDG_DATA_HOME", QString::fromStdString((folder / "home/data").string())},
            {"RELAY_PORT", QString::number(relayPort)},
            // The lists the demo keeps go to the test's folder, not into the source tree.
            {"RELAY_KEEP", QString::fromStdString((folder / "relay-keep").string())},
            {"BROKER_PORT", QString::number(ovp::test::FreeLoopbackPort())},
            {"BROKER_RT_PORT", QString::number(ovp::test::FreeLoopbackPort())},
            {"WEB_PORT", QString::number(ovp::test::FreeLoopbackPort())},
            // ovsim walks 005930 a step every 2 s instead of the demo's 8 s: still two of the
            // engine's 1-second strategy ticks and more between steps, and the test waits about
            // 10 s after the login for the stop sale instead of 40 s.
            {"BROKER_SCRIPT_PACE", "4"},
            {"OV2_SCREENSHOT", QString::fromStdString(shot.string())},
            {"OV2_SCREENSHOT_MS", "7000"}});
    const auto log = [&] { return demo->Log(); };
    // The launcher checks the program folder against the manifest (digests of the sanitized
    // programs) before OV2 starts: on a loaded machine that alone can take a minute.
    ASSERT_TRUE(demo->WaitSaid("log 4 오르반트레이더 로그인 성공", 150s)) << log();
    // From here on the test sees what OV2's screen shows of 005930 and when OV2 tells the
    // engine's login, its stop order and the fills.
    const ScreenWatch screen(relayPort);
    const LogClock told(*demo, {"오르반트레이더를 시작합니다.", "손절가 매도 주문", "[매도체결] 삼성전자"});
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
    // Its login done, the engine's window leaves the screen; here, with no notification area,
    // no part of it stays over OV2's.
    EXPECT_TRUE(WaitUntil([&] { return EngineWindow().isEmpty(); }, 30s)) << "the engine's window still shows";

    // The index pane shows the market's index.
    ASSERT_TRUE(demo->WaitSaid("screenshot saved", 60s)) << log();
    const QImage view = ViewOf(QImage(QString::fromStdString(shot.string())));
    ASSERT_FALSE(view.isNull());
    EXPECT_GT(IndexPaneInk(view), 150) << "the index pane drew no text";

    // The scripted quotes pass the stop line about 10 s after the engine watches the stock: the
    // engine sells the 35 held shares at the market, ovsim fills the sell and OV2 tells it as a
    // sell fill.
    ASSERT_TRUE(demo->WaitSaid("log 1 [매도체결] 삼성전자 , ", 150s)) << log();
    // One market: the engine sold within a minute of its login, when the screen's price had
    // passed the stop line (72,000 less 3 %), and every fill came at a bid the screen's book showed
    // then; the 35 shares sold once.
    ASSERT_TRUE(
        WaitUntil([&] { return !told.Lines("손절가 매도 주문").empty() && !told.Lines("[매도체결]").empty(); }, 10s));
    const auto login = told.Lines("오르반트레이더를 시작합니다.");
    const auto stop = told.Lines("손절가 매도 주문");
    ASSERT_FALSE(login.empty());
    EXPECT_LE(stop.front().at - login.front().at, 60s) << "the stop sale came late\n" << log();
    const int shown = screen.PriceAt(stop.front().at);
    EXPECT_GT(shown, 0) << "the screen showed no trade of 005930";
    EXPECT_LE(shown, 69840) << "the engine sold while the screen showed " << shown;
    long long soldShares = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            soldShares = 0;
            for (const auto& fill : told.Lines("[매도체결]")) {
                int thousands = 0, won = 0, shares = 0;
                if (std::sscanf(fill.text.c_str(), "[매도체결] 삼성전자 , %d,%d원,%d주", &thousands, &won, &shares) ==
                    3)
                    soldShares += shares;
            }
            return soldShares >= 35;
        },
        20s))
        << soldShares << "\n"
        << log();
    for (const auto& fill : told.Lines("[매도체결]")) {
        int thousands = 0, won = 0, shares = 0;
        ASSERT_EQ(std::sscanf(fill.text.c_str(), "[매도체결] 삼성전자 , %d,%d원,%d주", &thousands, &won, &shares), 3)
            << fill.text;
        const std::vector<int> bids = screen.BidsAt(fill.at);
        EXPECT_NE(std::find(bids.begin(), bids.end(), thousands * 1000 + won), bids.end())
            << fill.text << ": not a bid of the book on the screen";
    }
    EXPECT_EQ(soldShares, 35);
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
    // The engine's own requests are answered: the server-time query, which it sends every third
    // 10-second tick of its relay session (about 30 s after it started) and hands back to OV2 once
    // answered, and the lists it asks again after the fill. No broker error reached the log strip.
    // The query is waited for here, after the windows: with the script's pace the sale can come
    // before the engine's first one.
    EXPECT_TRUE(demo->WaitSaid("engine packet 999", 60s)) << log();
    const std::string lines = log();
    EXPECT_EQ(lines.find("등록되지 않은 TR"), std::string::npos) << lines;
    EXPECT_FALSE(std::regex_search(lines, std::regex(R"(log \d+ \[\d{5}\])"))) << "a broker message\n" << lines;

    EXPECT_FALSE(demo->Said("not loaded")) << log();
    // Long after the stop sale (the script at this pace ends 5 s after its last step): no second
    // sale came.
    EXPECT_EQ(demo->Count("손절가 매도 주문"), 1u) << log();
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
