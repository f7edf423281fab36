// The relay packets' dispatch (the routing table's receivers, copies where a packet goes to
// several) and the live-broadcast side against the OVELive stand-in: 8004 START starts it by
// absolute path with "1 2 5 <member> 1" and its 2145 is taken only from that process; a refused
// consent sends 8006 STOP; 8004 STOP ends it; 8007 stores the consent; the supervision restarts a
// consented program that went away.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/link/CopyDataCodes.h"
#include "engine/tests/UiEndpoint.h"
#include "platform/process/ProcessControl.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "ui/core/live/CLiveLink.h"
#include "ui/core/relay/RelayDispatch.h"

namespace ovui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Stands in for the receivers. The overrides append to one list, so a test sees the order across
// receivers as well as who got what. Just the receiver and the packet's kind are noted, and the
// packet itself dies when the override returns. A test sets view, player and codes before a
// delivery to choose the route.
class Targets : public RelayDispatch::Targets {
public:
    void ToHub(std::unique_ptr<ov::Packet> p) override { got.push_back("hub " + Kind(*p)); }
    void ToView(std::unique_ptr<ov::Packet> p) override { got.push_back("view " + Kind(*p)); }
    void ToLink(std::unique_ptr<ov::Packet> p) override { got.push_back("link " + Kind(*p)); }
    void ToPlayer(std::unique_ptr<ov::Packet> p) override { got.push_back("player " + Kind(*p)); }
    bool ViewExists() const override { return view; }
    bool PlayerExists() const override { return player; }
    std::shared_ptr<const std::u16string> LinkCodes() const override { return codes; }
    static std::string Kind(const ov::Packet& p) { return std::to_string(ov::ToInt(p.GetGBN())); }
    std::vector<std::string> got;
    bool view = true;
    bool player = false;
    // Holds 005930 but not 035720; the two CPRC cases of the routing test differ in the link's
    // share because of it.
    std::shared_ptr<const std::u16string> codes = std::make_shared<const std::u16string>(u"005930|000660|");
};

// Notes the window actions and the relay sends in one list, so a test can check which steps a live
// packet took and in what order. The consent field is the user's answer, set before the packet is
// delivered.
class Live : public RelayDispatch::Live {
public:
    void RestoreNotTopmost() override { got.push_back("restore"); }
    bool AskConsent() override
    {
        got.push_back("ask");
        return consent;
    }
    void BringToFrontTopmost() override { got.push_back("topmost"); }
    void MoveChildWindows() override { got.push_back("move"); }
    void StopBroadcast() override { got.push_back("stop"); }
    // Keeps the whole text, not just the kind, so that the member number and the event number of
    // an answer are compared too.
    int SendToRelay(const ov::Packet& p) override
    {
        got.push_back("relay " + ovp::Utf16ToUtf8(p.GetText()));
        return 1;
    }
    std::vector<std::string> got;
    bool consent = true;
};

ov::Packet P(const char16_t* text)
{
    return ov::Packet(std::u16string(u"<PKT>") + text + u"</PKT>");
}

TEST(RelayDispatch, RoutesToEachReceiverAndStoresTheConsent)
{
    Targets targets;
    Live live;
    // The folder does not exist and no program is needed: none of the packets in this test is an
    // 8004.
    CLiveLink program("/nonexistent", 1234);
    RelayDispatch dispatch(targets, live, program, 1234);
    struct Case {
        const char16_t* packet;
        bool view, player;
        std::vector<std::string> got;
    };
    // The expected lists are in delivery order: view, then link, then hub. A CPRC quote for 005930
    // is in the link's codes and reaches all three; one for 035720 is not, and with no view either
    // it reaches the hub alone. A 3001 without a player goes nowhere.
    const Case cases[] = {
        {u"<GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD>", true, false, {"view 2002", "link 2002", "hub 2002"}},
        {u"<GBN>2002</GBN><RES>CPRC</RES><STKCD>035720</STKCD>", false, false, {"hub 2002"}},
        {u"<GBN>2002</GBN><RES>hoga</RES><STKCD>005930</STKCD>", true, false, {"view 2002"}},
        {u"<GBN>3001</GBN>", true, true, {"player 3001"}},
        {u"<GBN>3001</GBN>", true, false, {}},
        {u"<GBN>3025</GBN>", true, false, {"link 3025"}},
        {u"<GBN>3003</GBN>", true, false, {"view 3003"}},
        {u"<GBN>1</GBN>", true, false, {"hub 1"}},
    };
    for (const auto& c : cases) {
        // One Targets serves the whole table, so what the case before left must go first.
        targets.got.clear();
        targets.view = c.view;
        targets.player = c.player;
        // The list is read straight after the call: the receivers are called before Deliver
        // returns.
        dispatch.Deliver(std::make_unique<ov::Packet>(P(c.packet)));
        EXPECT_EQ(targets.got, c.got) << ovp::Utf16ToUtf8(c.packet);
    }

    dispatch.Deliver(std::make_unique<ov::Packet>(P(u"<GBN>8007</GBN><EVT_SEQ>31</EVT_SEQ><AGREE>Y</AGREE>")));
    EXPECT_EQ(dispatch.State().eventSeq, 31);
    EXPECT_EQ(dispatch.State().agree, u"Y");
    EXPECT_EQ(dispatch.State().disagree, u"");
    // The list was not cleared since the test began, so a single "move" also shows that none of
    // the routed packets above touched the live side.
    EXPECT_EQ(live.got, (std::vector<std::string>{"move"}));
}

// A file that cannot be opened gives an empty string, which then fails the searches for the log's
// lines.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One run in stages that build on each other: the program started for event 77 must still be there
// when event 78 is refused, and is the one that STOP then ends. Supervision comes last because it
// needs the program gone.
TEST(LiveBroadcast, StartConsentStopAndSupervisionWithTheProgram)
{
    ovp::test::OffscreenApp();
    const fs::path log = fs::temp_directory_path() / ("ui-live-" + std::to_string(::getpid()) + ".log");
    // A log left under the same process number could satisfy the searches at the end.
    fs::remove(log);
    ::setenv("OVELIVE_LOG", log.c_str(), 1);
    // Created before the START, because the program's first report is read from it below as piece
    // 0.
    ove::test::UiEndpoint ui;
    Targets targets;
    Live live;
    CLiveLink program(std::getenv("OV_BIN_DIR"), 1234);
    RelayDispatch dispatch(targets, live, program, 1234);

    dispatch.Deliver(
        std::make_unique<ov::Packet>(P(u"<GBN>8004</GBN><STAT>START</STAT><EVT_SEQ>77</EVT_SEQ><CONFIRM>0</CONFIRM>")));
    // CONFIRM 0 asks nothing. With CONFIRM 1, further down, "ask" comes right after "restore".
    EXPECT_EQ(live.got, (std::vector<std::string>{"restore", "topmost", "move"}));
    EXPECT_EQ(dispatch.State().eventSeq, 77);
    EXPECT_EQ(dispatch.State().running, 1);
    ASSERT_GT(program.Pid(), 0);
    // The process number is known as soon as Deliver returns, but the program counts as running
    // only later, hence the wait.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return program.IsRunning(); }, 20s));
    EXPECT_EQ(program.Window().pid(), static_cast<std::uint32_t>(program.Pid()));

    // Its report of a started broadcast counts only from its own process.
    ASSERT_TRUE(ui.WaitPieces(1));
    const auto piece = ui.Pieces()[0];
    const auto started = program.Started(program.Window(), piece.code, piece.bytes);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->GetTagInt64("WW", 0), 300);
    EXPECT_EQ(started->GetTagInt64("HH", 0), 200);
    // The same code and bytes as the accepted report, with this test's window as the sender: the
    // sender alone makes the difference.
    EXPECT_FALSE(program.Started(ui.hwnd(), piece.code, piece.bytes));
    EXPECT_FALSE(program.Stopped(ui.hwnd(), ov::link::kCopyLiveStopped));
    // Taking the report does not end the process; it still receives the two notices that follow.
    EXPECT_TRUE(program.Stopped(program.Window(), ov::link::kCopyLiveStopped));
    // These two calls leave "copydata 2148" and "copydata 2151" in the program's log, in this
    // order, which the search at the end relies on.
    EXPECT_TRUE(program.NotifyFrameMoved());
    EXPECT_TRUE(program.NotifyBalanceShown());

    // Asked, and refused: 8006 STOP, the running program is left as it was.
    live.got.clear();
    live.consent = false;
    const pid_t first = program.Pid();
    dispatch.Deliver(
        std::make_unique<ov::Packet>(P(u"<GBN>8004</GBN><STAT>START</STAT><EVT_SEQ>78</EVT_SEQ><CONFIRM>1</CONFIRM>")));
    // After the refusal neither "topmost" nor "move" follows. The answer names the refused event,
    // 78, and not the 77 that is running.
    EXPECT_EQ(live.got,
              (std::vector<std::string>{
                  "restore", "ask",
                  "relay <PKT><GBN>8006</GBN><MBRNO>1234</MBRNO><EVT_SEQ>78</EVT_SEQ><STAT>STOP</STAT></PKT>"}));
    EXPECT_EQ(program.Pid(), first);

    // STOP: the program this link started is ended.
    live.got.clear();
    dispatch.Deliver(std::make_unique<ov::Packet>(P(u"<GBN>8004</GBN><STAT>STOP</STAT>")));
    EXPECT_EQ(live.got, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(dispatch.State().running, 0);
    // Checked without a wait: the process has ended by the time Deliver returns.
    EXPECT_FALSE(program.IsRunning());
    EXPECT_FALSE(ovp::IsProcessAlive(first));

    // Supervision: without consent nothing; with it, started again for no broadcast.
    EXPECT_FALSE(program.Supervise(u"N"));
    // True means that it started the program. The wait after it lets the next call meet a running
    // one, for which false is expected.
    EXPECT_TRUE(program.Supervise(u"Y"));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return program.IsRunning(); }, 20s));
    EXPECT_FALSE(program.Supervise(u"Y"));  // running: nothing
    // Ended before the log is read, so that nothing is still writing to it.
    program.End();
    EXPECT_FALSE(program.IsRunning());
    const std::string lines = ReadAll(log);
    // One search over four lines, so they must follow each other with nothing between. The last
    // argument tells the starts apart: 1 for the relay's START, 0 for the supervision's.
    EXPECT_NE(lines.find("argv 1 2 5 1234 1\nstarted\ncopydata 2148\ncopydata 2151\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("argv 1 2 5 1234 0\n"), std::string::npos) << lines;
    fs::remove(log);
}

}  // namespace
}  // namespace ovui
