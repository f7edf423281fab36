// The engine link against the real OVE1 (and ovsim's relay server in-process): the engine started
// by absolute path with its arguments and the token only in its environment, a packet arriving as
// its CP949 bytes, a process that claims the engine's title never attached, a restarted user
// interface attaching to the running engine, the engine killed while logged in restarted once with
// the restart flag, and the missing program.
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <fstream>
#include <sstream>

#include <signal.h>

#include "common/link/WindowNames.h"
#include "engine/tests/SimTestSupport.h"
#include "engine/tests/UiEndpoint.h"
#include "platform/clock/Clock.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/process/ProcessControl.h"
#include "platform/testing/MachineZone.h"
#include "platform/text/Codepage.h"
#include "sim/relay/RelayServer.h"
#include "ui/core/link/CEngineLink.h"

namespace ovui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using ove::test::UiEndpoint;

class RecordingHost : public CEngineLink::Host {
public:
    void Log(int level, const std::u16string& text) override
    {
        Note("log " + std::to_string(level) + " " + ovp::Utf16ToUtf8(text));
    }
    void ShowMissingProgram() override { Note("missing"); }
    void ShowEngineNotStarted() override { Note("not started"); }
    void EngineAttached() override { Note("attached"); }
    void EngineLost() override { Note("lost"); }
    void OrderNotSent(const ov::Packet& p) override { Note("order not sent " + ovp::Utf16ToUtf8(p.GetTag("SHCODE"))); }
    void Pause(std::chrono::milliseconds) override { std::this_thread::sleep_for(100ms); }

    std::vector<std::string> Events()
    {
        std::lock_guard l(lock_);
        return events_;
    }

private:
    void Note(std::string e)
    {
        std::lock_guard l(lock_);
        events_.push_back(std::move(e));
    }
    std::mutex lock_;
    std::vector<std::string> events_;
};

// /proc/<pid>/cmdline as its arguments.
std::vector<std::string> CommandLineOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<std::string> out;
    std::string all = s.str(), cur;
    for (char c : all) {
        if (c == '\0') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    return out;
}

class EngineLink : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ove::test::PrivateRuntimeFolder("ui-link"); }

    void SetUp() override
    {
        folder = ove::test::FreshFolder(std::string("ui-link-") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ove::test::StageEngine(folder);
        relay = std::make_unique<::RelayServer>(
            ::RelayOptions{.dataFolder = fs::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/relay"});
        ::setenv("OVE1_TEST_ANSWERS", "", 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");  // no secret service: nothing may wait for one
    }
    void TearDown() override
    {
        // Only the engines these tests started (other tests run engines of their own meanwhile).
        for (pid_t pid : started)
            if (ovp::IsProcessAlive(pid)) {
                ovp::TerminateProcess(pid);
                ovp::WaitForProcess(pid, 5s);
            }
        relay.reset();
        fs::remove_all(folder);
    }
    CEngineLink::Settings Settings() const
    {
        return {.programFolder = folder,
                .relayHost = "127.0.0.1",
                .relayPort = relay->Port(),
                .memberSeq = 1234,
                .maxPauses = 300};
    }
    // Sends 1001 with a Korean tag and waits for the engine's answer at the endpoint.
    bool RoundTrip(CEngineLink& link, UiEndpoint& ui)
    {
        const std::size_t before = ui.Pieces().size();
        ov::Packet p(ov::kind::kHello);
        p.AddTagInt64("OVSEQ", 1234);
        p.AddTag("NOTE", u"똠방각하 50%");
        if (link.SendPacket(p) != 0)
            return false;
        if (!ui.WaitPieces(before + 1))
            return false;
        const auto piece = ui.Pieces()[before];
        // The engine answered with the packet it received: our CP949 text came through byte-exact.
        return piece.code == 2027 &&
               piece.bytes.find("<NOTE>\x8C\x63\xB9\xE6\xB0\xA2\xC7\xCF 50\xA3\xA5</NOTE>") != std::string::npos;
    }

    // Engines running for this test: their frames in the test's private runtime folder.
    std::size_t RunningEngines() const
    {
        return ovp::EnumPublishedWindows(ov::link::kEngineFrameClass, ov::link::EngineFrameTitle(1234)).size();
    }
    void Started(const CEngineLink& link) { started.push_back(link.EnginePid()); }

    fs::path folder;
    std::unique_ptr<::RelayServer> relay;
    std::vector<pid_t> started;
};

TEST_F(EngineLink, StartsByAbsolutePathWithTheTokenOnlyInTheEnvironment)
{
    UiEndpoint ui;
    // A window of another process (here: this test) claiming the engine's title first.
    ovp::Window impostor;
    impostor.Create(ov::link::EngineFrameTitle(1234), ov::link::kEngineFrameClass);
    ASSERT_TRUE(ovp::PublishWindow(impostor));

    RecordingHost host;
    CEngineLink link(Settings(), host);
    link.SetMainWindow(ui.hwnd());
    ASSERT_EQ(link.LaunchEngine(0), 0);
    Started(link);
    EXPECT_EQ(host.Events(), std::vector<std::string>{"attached"});
    const pid_t pid = link.EnginePid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(link.EngineWindow().pid(), static_cast<std::uint32_t>(pid));
    EXPECT_NE(link.EngineWindow(), impostor.handle());

    const auto argv = CommandLineOf(pid);
    const std::vector<std::string> expected{(folder / "OVE1").string(), "127.0.0.1", std::to_string(relay->Port()),
                                            "1234", "0"};
    EXPECT_EQ(argv, expected);

    EXPECT_TRUE(RoundTrip(link, ui));
    // Started or attached, the link starts nothing new while its engine runs.
    EXPECT_EQ(link.LaunchEngine(0), 0);
    EXPECT_EQ(link.EnginePid(), pid);
    impostor.Destroy();
}

TEST_F(EngineLink, ARestartedUserInterfaceAttachesToTheRunningEngine)
{
    UiEndpoint ui;
    pid_t pid = 0;
    {
        RecordingHost host;
        CEngineLink first(Settings(), host);
        first.SetMainWindow(ui.hwnd());
        ASSERT_EQ(first.LaunchEngine(0), 0);
        Started(first);
        pid = first.EnginePid();
    }
    // The first user interface is gone; its engine runs on. A new one finds exactly that engine.
    UiEndpoint ui2;
    RecordingHost host;
    CEngineLink second(Settings(), host);
    second.SetMainWindow(ui2.hwnd());
    ASSERT_EQ(second.LaunchEngine(0), 0);
    EXPECT_EQ(second.EnginePid(), pid);
    EXPECT_EQ(RunningEngines(), 1u);
    EXPECT_TRUE(RoundTrip(second, ui2));
}

TEST_F(EngineLink, AnEngineThatDiedWhileLoggedInIsRestartedOnceWithTheRestartFlag)
{
    UiEndpoint ui;
    RecordingHost host;
    CEngineLink link(Settings(), host);
    link.SetMainWindow(ui.hwnd());
    ASSERT_EQ(link.LaunchEngine(0), 0);
    Started(link);
    const pid_t first = link.EnginePid();
    link.SetLogin(1);
    // Not watched (as while the program closes it): the next send finds it gone.
    link.ExpectEngineEnd();
    ASSERT_TRUE(ovp::TerminateProcess(first));
    ASSERT_TRUE(ovp::WaitForProcess(first, 5s));
    ASSERT_TRUE(ove::test::PumpUntil([&] { return !ovp::IsWindow(link.EngineWindow()); }, 10s));

    const std::size_t before = ui.Pieces().size();
    ov::Packet order(ov::kind::kOrderCommand);
    order.AddTagInt64("IDX", 1);
    order.AddTag("SHCODE", u"005930");
    EXPECT_EQ(link.SendPacket(order), 0);  // taken by the sending thread, which finds the engine gone
    ASSERT_TRUE(link.WaitSent(60s));       // the order itself is not sent again

    const pid_t second = link.EnginePid();
    Started(link);
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(CommandLineOf(second).back(), "1");
    const auto events = host.Events();
    const std::vector<std::string> expected{"attached",
                                            "log 0 증권사 접속 프로그램이 종료되었습다. 다시연결을 시도 합니다.",
                                            "attached", "order not sent 005930"};
    EXPECT_EQ(events, expected);
    // The new engine got the login question and answered it.
    ASSERT_TRUE(ui.WaitPieces(before + 1));
    EXPECT_NE(ui.Pieces()[before].bytes.find("<GBN>1001</GBN>"), std::string::npos);
    EXPECT_EQ(RunningEngines(), 1u);
}

// An engine killed outright, logged in or still logging in, is noticed by its end alone: no send,
// no timer (the clock stands still), and it is told and started again at once.
TEST_F(EngineLink, AKilledEngineIsToldAndRestartedAtOnce)
{
    ovp::ManualClock clock;
    ovp::SetClockForTesting(&clock);
    for (int login : {1, 0}) {
        SCOPED_TRACE(login ? "logged in" : "before its login");
        UiEndpoint ui;
        RecordingHost host;
        CEngineLink link(Settings(), host);
        link.SetMainWindow(ui.hwnd());
        ASSERT_EQ(link.LaunchEngine(0), 0);
        Started(link);
        const pid_t first = link.EnginePid();
        link.SetLogin(login);
        const std::size_t before = ui.Pieces().size();
        ASSERT_EQ(::kill(first, SIGKILL), 0);
        ASSERT_TRUE(ove::test::PumpUntil(
            [&] { return host.Events().size() >= 3 && link.EnginePid() != first && link.EnginePid() > 0; }, 60s));
        const pid_t second = link.EnginePid();
        Started(link);
        EXPECT_EQ(CommandLineOf(second).back(), "1");
        const std::vector<std::string> expected{
            "attached", "log 0 증권사 접속 프로그램이 종료되었습다. 다시연결을 시도 합니다.", "attached"};
        EXPECT_EQ(host.Events(), expected);
        // The new engine got the login question and answered it.
        ASSERT_TRUE(ui.WaitPieces(before + 1));
        EXPECT_NE(ui.Pieces()[before].bytes.find("<GBN>1001</GBN>"), std::string::npos);
        EXPECT_EQ(RunningEngines(), 1u);
        // An end asked for is no loss: nothing is restarted.
        link.ExpectEngineEnd();
        ASSERT_TRUE(ovp::TerminateProcess(second));
        ASSERT_TRUE(ovp::WaitForProcess(second, 5s));
        ove::test::PumpUntil([] { return false; }, 300ms);
        EXPECT_EQ(host.Events().size(), expected.size());
        EXPECT_EQ(link.EnginePid(), second);
    }
    ovp::SetClockForTesting(nullptr);
}

// The engine starts afresh near 07:30 Korea's time once that Korean day, on a machine of any
// zone and whatever the relay's DT says of the time or the date (it only triggers the check); the
// engine's broker loss (1004 FATAL 99999) restarts it exactly once, and the balance request goes to
// the new one.
TEST_F(EngineLink, TheDailyRestartAndTheBrokerLossRestartTheEngineOnce)
{
    UiEndpoint ui;
    RecordingHost host;
    CEngineLink link(Settings(), host);
    link.SetMainWindow(ui.hwnd());
    ASSERT_EQ(link.LaunchEngine(0), 0);
    Started(link);
    pid_t engine = link.EnginePid();

    // A keep-alive answer with DT `dt` while Korea's clock reads `korea` (yyyy mm dd hh mi ss).
    auto keepAlive = [&](std::u16string dt, std::array<int, 6> korea) {
        std::tm t{};
        t.tm_year = korea[0] - 1900;
        t.tm_mon = korea[1] - 1;
        t.tm_mday = korea[2];
        t.tm_hour = korea[3];
        t.tm_min = korea[4];
        t.tm_sec = korea[5];
        ovp::ManualClock clock(0, ovp::KoreaEpoch(t));
        ovp::SetClockForTesting(&clock);
        link.ProcessPacket(ov::Packet(u"<PKT><GBN>900000</GBN><DT>" + dt + u"</DT></PKT>"));
        ovp::SetClockForTesting(nullptr);
    };
    struct Case {
        std::u16string dt;
        std::array<int, 6> korea;
        bool restart;
    };
    const Case cases[] = {
        {u"20261214073005", {2026, 12, 14, 7, 30, 5}, true},
        {u"20261214073015", {2026, 12, 14, 7, 30, 15}, false},  // the same minute
        {u"20261215073015", {2026, 12, 14, 7, 30, 25}, false},  // the relay claims another day
        {u"20261216073000", {2026, 12, 14, 7, 31, 12}, false},  // and again
        {u"20261215073000", {2026, 12, 15, 9, 0, 0}, false},    // the relay's 07:30, not ours
        {u"20261216093000", {2026, 12, 16, 7, 30, 40}, true},   // our 07:30 of a new day
        {u"20261216093010", {2026, 12, 16, 7, 30, 50}, false},
        {u"20261217143000", {2026, 12, 17, 14, 30, 0}, false},  // 07:30 in central Europe
        {u"20261218073000", {2026, 12, 17, 16, 30, 0}, false},  // 07:30 on a UTC machine
    };
    // Each zone on days of its own: a restart is once a day.
    int days = 0;
    for (const char* zone : ovp::test::kMachineZones) {
        ovp::test::MachineZone machine(zone);
        for (Case c : cases) {
            c.korea[2] += days;
            SCOPED_TRACE(std::string(zone) + " " + ovp::Utf16ToUtf8(c.dt) + " day " + std::to_string(c.korea[2]));
            keepAlive(c.dt, c.korea);
            const pid_t now = link.EnginePid();
            if (c.restart) {
                Started(link);
                ASSERT_GT(now, 0);
                EXPECT_NE(now, engine);
                EXPECT_FALSE(ovp::IsProcessAlive(engine));
                EXPECT_EQ(CommandLineOf(now).back(), "1");
            } else {
                EXPECT_EQ(now, engine);
            }
            engine = link.EnginePid();
        }
        days += 4;
    }
    const pid_t second = engine;

    // (At night the five-minute wait goes through the host's pause, short here.)
    link.SetLogin(1);
    link.ProcessPacket(
        ov::Packet(u"<PKT><GBN>1004</GBN><FATAL>1</FATAL><R_CODE>99999</R_CODE><R_MSG>끊김</R_MSG></PKT>"));
    const pid_t third = link.EnginePid();
    Started(link);
    EXPECT_NE(third, second);
    EXPECT_FALSE(ovp::IsProcessAlive(second));
    EXPECT_EQ(RunningEngines(), 1u);
    // Attached to the new engine, which the balance request went to.
    EXPECT_TRUE(ovp::IsWindow(link.EngineWindow()));
    EXPECT_EQ(link.EngineWindow().pid(), static_cast<std::uint32_t>(third));
}

// The engine this link knows lives on without a window (starting, or its window gone): it is
// waited for, then ended before another is started; there are never two engines at once.
TEST_F(EngineLink, AKnownEngineWithoutAWindowIsEndedBeforeAnotherStarts)
{
    UiEndpoint ui;
    RecordingHost host;
    CEngineLink::Settings settings = Settings();
    settings.maxPauses = 100;  // 10 s here: the silent one is waited for as long, a fresh one starts within it
    CEngineLink link(settings, host);
    link.SetMainWindow(ui.hwnd());
    std::error_code ec;
    const pid_t silent = ovp::StartProgram("/bin/sleep", {"600"}, {}, &ec);
    ASSERT_GT(silent, 0) << ec.message();
    started.push_back(silent);
    link.AttachForTesting({}, silent);
    ASSERT_EQ(link.LaunchEngine(0), 0);
    Started(link);
    EXPECT_NE(link.EnginePid(), silent);
    EXPECT_FALSE(ovp::IsProcessAlive(silent));
    EXPECT_EQ(RunningEngines(), 1u);
}

TEST_F(EngineLink, WithoutTheEngineNothingIsSent)
{
    fs::remove(folder / "OVE1");
    UiEndpoint ui;
    RecordingHost host;
    CEngineLink link(Settings(), host);
    link.SetMainWindow(ui.hwnd());
    EXPECT_EQ(link.LaunchEngine(0), -1);
    ov::Packet order(ov::kind::kOrderCommand);
    order.AddTag("SHCODE", u"000660");
    EXPECT_EQ(link.SendPacket(order), 0);  // not logged in: dropped, and the user told
    ov::Packet query(ov::kind::kQuery);
    EXPECT_EQ(link.SendPacket(query), 0);
    ASSERT_TRUE(link.WaitSent(10s));
    const std::vector<std::string> expected{"missing", "order not sent 000660"};
    EXPECT_EQ(host.Events(), expected);
    EXPECT_EQ(RunningEngines(), 0u);
}

}  // namespace
}  // namespace ovui
