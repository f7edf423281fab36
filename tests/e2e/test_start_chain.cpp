// The whole start chain with the real OV2 (offscreen), ovsim's relay server in this process and
// the real OVE1, or the test engine where the chain needs an engine that is logged in: relay
// login, engine started and attached, the hello (1001), the requests after the engine's login in
// their order, a 10,000-byte engine packet in three pieces, 2144 texts of any size, the refused
// relay login, closing with STOP also when the user stays, the bounded exit with the engine, the
// command line and the single instance. The main window is saved after the chain and probed where
// the layout table puts the panes.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <map>
#include <set>

#include "common/link/WindowNames.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/process/ProcessControl.h"
#include "sim/relay/RelayServer.h"
#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;
class StartChain : public ChainTest {};

pid_t ParentOf(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    char state = 0;
    int parent = 0;
    return close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2
               ? pid_t(parent)
               : pid_t(0);
}

TEST_F(StartChain, AMissingCommandLineTokenEndsWithoutAWindow)
{
    StageRealEngine();
    Ov2 ov2(folder, "ov2", {"127.0.0.1", std::to_string(relay->Port())}, {});
    ASSERT_TRUE(ov2.WaitEnded(30s));
    EXPECT_EQ(ov2.ExitCode(), 1);
    EXPECT_FALSE(ov2.Said("main window shown"));
    EXPECT_TRUE(ovp::EnumPublishedWindows({}, ov::link::kUiMainTitle).empty());
    EXPECT_TRUE(relay->Packets().empty());
}

TEST_F(StartChain, TheRealEngineIsStartedAttachedAndAskedForItsLogin)
{
    StageRealEngine();
    Ov2 ov2(folder, "ov2", Args(), {});
    // Relay login with the member's number, then the engine: started, attached, asked.
    ASSERT_TRUE(WaitUiKind(1));
    const auto login = UiPackets().front().text;
    EXPECT_EQ(RelayServer::Tag(login, "OVSEQ"), std::to_string(kMember));
    ASSERT_TRUE(ov2.WaitSaid("engine attached"));
    ASSERT_TRUE(ov2.WaitSaid("1001 sent to the engine"));
    const auto engines = ovp::EnumPublishedWindows(ov::link::kEngineFrameClass, ov::link::EngineFrameTitle(kMember));
    ASSERT_EQ(engines.size(), 1u);
    // The engine is a child of OV2, started from the program folder.
    const pid_t engine = static_cast<pid_t>(engines.front().hwnd.pid());
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(engine) + "/exe"), folder / "OVE1");
    // It holds no pipe or socket of OV2's but the standard streams: what it has, it opened itself.
    const auto heldBy = [](pid_t pid) {
        std::map<std::string, std::string> held;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
            held[e.path().filename().string()] = fs::read_symlink(e.path(), ec).string();
        return held;
    };
    auto engineHolds = heldBy(engine);
    const std::set<std::string> standard{engineHolds["0"], engineHolds["1"], engineHolds["2"]};
    for (const auto& [fd, ov2Target] : heldBy(ov2.Pid())) {
        if (standard.contains(ov2Target) || !(ov2Target.starts_with("pipe:") || ov2Target.starts_with("socket:")))
            continue;
        for (const auto& [engineFd, target] : engineHolds) {
            EXPECT_NE(target, ov2Target) << "the engine's descriptor " << engineFd << " is OV2's " << fd;
        }
    }
    // The engine logged on at the relay server too.
    EXPECT_TRUE(relay->WaitFor(
        [](const std::vector<Received>& all) {
            return std::any_of(all.begin(), all.end(),
                               [](const Received& r) { return RelayServer::Kind(r.text) == 5001; });
        },
        30s));
    // Not logged in at the broker yet: the engine says so and is asked again a second later.
    EXPECT_TRUE(WaitUntil([&] { return ov2.Count("engine packet 1001") >= 2; }, 30s));
    // Until the engine's login nothing of the engine-ready step goes out.
    const auto kinds = UiKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 3021), 0);
}

TEST_F(StartChain, TheStartMapsNoLibraryThatIsLoadedOnFirstUse)
{
    // What the start does not use stays out of the process: its loading is start-up time and
    // memory. The keyring's library (and libsecret with GIO) comes with the first keyring call,
    // the web engine with the first page, and bitmaps are read without the image-format plugins.
    StageRealEngine();
    Ov2 ov2(folder, "ov2", Args(), {});
    ASSERT_TRUE(ov2.WaitSaid("first paint"));
    ASSERT_TRUE(ov2.WaitSaid("1001 sent to the engine"));
    const std::string maps = ReadFile("/proc/" + std::to_string(ov2.Pid()) + "/maps");
    ASSERT_NE(maps.find("libovplatform.so"), std::string::npos);
    for (const char* loadedLater : {"libovkeyring.so", "libsecret-1.so", "libgio-2.0.so", "libovhtml.so",
                                    "libQt6WebEngineCore.so", "/imageformats/"})
        EXPECT_EQ(maps.find(loadedLater), std::string::npos) << loadedLater;
}

TEST_F(StartChain, ALoggedInEngineLeadsToTheRequestsInOrderAndItsPacketsArriveWhole)
{
    StageTestEngine();
    Ov2 ov2(folder, "ov2", Args(), {{"OVTE_HELLO_BYTES", "10000"}, {"OVTE_RELAY_BYTES", "100000"}});
    ASSERT_TRUE(WaitUiKind(4000)) << ov2.Log();
    const auto packets = UiPackets();
    // 3021, the category request 3014, 8007 and, 4 s later, 4000, in this order after the
    // engine's login.
    auto at = [&](int kind, std::size_t from = 0) { return Find(packets, kind, from); };
    const std::size_t index = at(3021);
    ASSERT_LT(index, packets.size());
    EXPECT_EQ(RelayServer::Tag(packets[index].text, "UPCODES"), "001|301");
    const std::size_t category = at(3014, index);
    const std::size_t consent = at(8007, category);
    const std::size_t notice = at(4000, consent);
    ASSERT_LT(notice, packets.size()) << ov2.Log();
    EXPECT_EQ(RelayServer::Tag(packets[category].text, "IDX"), "3009");
    // A second's pause and three seconds on the window timer (coarse timers may fire up to 5 %
    // early).
    EXPECT_GE(packets[notice].atMs - packets[index].atMs, 3800);
    // The 10,000-byte answer came in three pieces and made one packet: one engine-ready step.
    const auto kinds = UiKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 3021), 1);
    EXPECT_EQ(ov2.Count("engine packet 1001"), 1u);
    // The engine's balance answer to the link's question is handled on the link's thread.
    EXPECT_TRUE(ov2.WaitSaid("list 101 changed")) << ov2.Log();
    // The 8003 texts: 100,000 bytes by 2144 unchanged, and a short one by 2027.
    std::string expected = "<PKT><GBN>8003</GBN><MBRNO>1234</MBRNO><DATA>";
    while (expected.size() + 16 < 100000)
        expected += static_cast<char>('A' + expected.size() % 26);
    expected += "</DATA></PKT>";
    bool big = false, small = false;
    for (const auto& r : packets) {
        big = big || r.text == expected;
        small = small || r.text == "<PKT><GBN>8003</GBN><SHORT>1</SHORT></PKT>";
    }
    EXPECT_TRUE(big);
    EXPECT_TRUE(small);
}

TEST_F(StartChain, ClosingReportsStopAlsoWhenTheUserStaysAndEndsTheEngineInBoundedTime)
{
    StageTestEngine();
    // The engine asks the user interface to close twice: first the user stays (cancel), then
    // leaves with the engine (yes).
    Ov2 ov2(folder, "ov2", Args(), {{"OVTE_CLOSES", "2"}, {"OV2_TEST_ANSWERS", "2,6"}});
    // The engine, found before it first asks: its second question, 2 s after the first, ends it
    // with OV2, and a loaded machine may tell the first STOP late.
    std::vector<ovp::PublishedWindow> engines;
    ASSERT_TRUE(
        WaitUntil([&] { return !(engines = ovp::EnumPublishedWindows(ov::link::kEngineFrameClass, {})).empty(); }, 30s))
        << ov2.Log();
    ASSERT_EQ(engines.size(), 1u);
    const pid_t engine = static_cast<pid_t>(engines.front().hwnd.pid());
    ASSERT_TRUE(WaitUiKind(8006, 1)) << ov2.Log();
    // The user stayed: OV2 runs on, or has ended only after the engine asked again.
    std::this_thread::sleep_for(500ms);
    const bool running = ov2.Running();
    EXPECT_TRUE(running || ov2.Count("OV2 asks:") == 2) << "OV2 ended though the user stayed\n" << ov2.Log();
    ASSERT_TRUE(WaitUiKind(8006, 2)) << ov2.Log();
    for (const auto& r : UiPackets())
        if (RelayServer::Kind(r.text) == 8006) {
            EXPECT_EQ(RelayServer::Tag(r.text, "STAT"), "STOP");
            EXPECT_EQ(RelayServer::Tag(r.text, "MBRNO"), std::to_string(kMember));
        }
    ASSERT_TRUE(ov2.WaitEnded(30s));
    EXPECT_TRUE(ovp::WaitForProcess(engine, 5s));
    EXPECT_EQ(ov2.Count("OV2 asks:"), 2u);
    // The exit popup carries the day's profit and its rate from the engine's balance answer.
    EXPECT_TRUE(ov2.Said("<PROFIT>-12345</PROFIT><PROFITRT>-0.25</PROFITRT>")) << ov2.Log();
}

TEST_F(StartChain, TheMainWindowAfterTheChainStandsAsTheLayoutTableSays)
{
    StageTestEngine();
    Xvfb x;
    ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
    const fs::path shot = ScreenshotFile("ov2-main-window.png");
    Ov2 ov2(folder, "ov2", Args(),
            {{"QT_QPA_PLATFORM", "xcb"},
             {"DISPLAY", x.Display()},
             {"OV2_SCREENSHOT", QString::fromStdString(shot.string())}});
    // The whole chain runs first (the engine's start and login, the lists); a loaded machine with
    // the checked build takes well over the usual 30 s for it.
    ASSERT_TRUE(ov2.WaitSaid("screenshot saved", 120s)) << ov2.Log();

    // The main window after the chain, probed where the layout table puts the panes.
    QImage image(QString::fromStdString(shot.string()));
    // The frame's 4-pixel sizing border stands around the 1,274 x 920 view.
    constexpr int border = 4;
    ASSERT_EQ(image.size(), QSize(1274 + 2 * border, 920 + 2 * border));
    struct Probe {
        const char* what;
        int x, y;
        QColor colour;
    };
    const QColor title(238, 227, 197), dark(64, 64, 64);
    const Probe probes[] = {
        {"order book's ask rows (the book's own window)", 100, 72, QColor(238, 249, 255)},
        {"gap left of the order entry", 350, 300, dark},
        {"order entry's tab strip (its 매도 tab)", 500, 72, QColor(196, 211, 227)},
        {"chart pane's current tab, the stock tile's (order entry ends at 462)", 372, 465, QColor(255, 248, 222)},
        {"chart pane's stock-chart tab, not current", 392, 465, QColor(239, 230, 214)},
        {"memo pane's closed tab (chart ends at 662)", 500, 672, QColor(239, 230, 214)},
        {"gap left of the stock list", 633, 300, dark},
        {"stock list's top band", 900, 72, QColor(201, 192, 172)},
        {"splitter bar at 480", 900, 481, dark},
        {"balance pane's tab bar, an unchosen tab left of its label (from 483)", 929, 496, QColor(214, 205, 190)},
        {"band gap under the band", 900, 60, dark},
        {"order book body", 100, 500, QColor(255, 255, 255)},
        {"index pane's field in the status band", 100, 910, QColor(206, 206, 206)},
        {"caption strip", 300, 12, dark},
    };
    for (const auto& p : probes)
        EXPECT_EQ(image.pixelColor(p.x + border, p.y + border), p.colour) << p.what;
    for (const QPoint at : {QPoint(1, 500), QPoint(640, 2), QPoint(1280, 500), QPoint(640, 926)})
        EXPECT_EQ(image.pixelColor(at), dark) << "the border at " << at.x() << "," << at.y();
}

TEST_F(StartChain, ARefusedRelayLoginEndsTheProgramWithItsText)
{
    StageRealEngine();
    Ov2 ov2(folder, "ov2", Args(999), {});  // no fixtures for 999: the relay refuses
    ASSERT_TRUE(ov2.WaitEnded(40s)) << ov2.Log();
    EXPECT_TRUE(ov2.Said("OV2 asks: LOGIN 실패"));
    EXPECT_FALSE(ov2.Said("engine attached"));
}

// Yes ends the first with its engine: no engine is left trading without its user interface, and
// the second runs an engine of its own.
TEST_F(StartChain, ASecondInstanceAnsweredNoEndsAndYesEndsTheFirst)
{
    StageTestEngine();
    Ov2 first(folder, "first", Args(), {});
    ASSERT_TRUE(first.WaitSaid("main window shown"));
    ASSERT_TRUE(first.WaitSaid("engine attached")) << first.Log();
    const auto engineOf = [] {
        const auto engines =
            ovp::EnumPublishedWindows(ov::link::kEngineFrameClass, ov::link::EngineFrameTitle(kMember));
        return engines.size() == 1 ? static_cast<pid_t>(engines.front().hwnd.pid()) : pid_t(0);
    };
    const pid_t engine = engineOf();
    ASSERT_GT(engine, 0);
    Ov2 no(folder, "no", Args(), {{"OV2_TEST_ANSWERS", "7"}});
    ASSERT_TRUE(no.WaitEnded(30s));
    EXPECT_TRUE(no.Said("OV2 asks: 오르반트레이더가 이미실행중입니다.! 기존실행을 강제 종료하시겠습니까?"));
    EXPECT_FALSE(no.Said("main window shown"));
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(ovp::IsProcessAlive(engine));
    Ov2 yes(folder, "yes", Args(), {{"OV2_TEST_ANSWERS", "6"}});
    EXPECT_TRUE(first.WaitEnded(30s));
    EXPECT_TRUE(ovp::WaitForProcess(engine, 10s)) << "the first's engine outlived it\n" << yes.Log();
    EXPECT_TRUE(yes.WaitSaid("main window shown"));
    ASSERT_TRUE(yes.WaitSaid("engine attached")) << yes.Log();
    const pid_t next = engineOf();
    ASSERT_GT(next, 0);
    EXPECT_NE(next, engine);
    EXPECT_EQ(ParentOf(next), yes.Pid());
    EXPECT_TRUE(yes.Running());
}

}  // namespace
