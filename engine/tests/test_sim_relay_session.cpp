// The engine's relay session against the simulated relay server, in-process with an injected
// clock: the logon, the 10-second keep-alive, a silent connection, a frame written in pieces, the
// kinds the relay may not send, the cap on unframed input, the broker's server time on every third
// keep-alive, and a relay server that cannot be reached for a while.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>

#include <unistd.h>

#include <QTcpServer>
#include "common/tests/RelayStreamTables.h"
#include "engine/app/CMainFrame.h"
#include "engine/app/COVE1App.h"
#include "engine/tests/DispatchTestSupport.h"
#include "engine/tests/SimTestSupport.h"

#include "platform/clock/Clock.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/testing/ScriptedTrayService.h"
#include "platform/text/Codepage.h"
#include "sim/relay/RelayServer.h"

namespace ove {
namespace {

using namespace std::chrono_literals;

int CountKind(const std::vector<RelayServer::Received>& packets, int kind)
{
    int n = 0;
    for (const auto& p : packets)
        n += RelayServer::Kind(p.text) == kind;
    return n;
}

class RelaySession : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::PrivateRuntimeFolder("relay-session");
        test::EnsureQtApp();
    }
    void SetUp() override
    {
        ovp::SetClockForTesting(&clock);
        ovp::SetTrayServiceForTesting(&tray);
        folder = test::FreshFolder("relay-session");
        EngineArgs args;
        args.host = "127.0.0.1";
        args.port = relay.Port();
        args.memberSeq = 1234;
        app = std::make_unique<COVE1App>(args, folder, nullptr);
        frame = std::make_unique<CMainFrame>(*app, noUi, &broker);
        frame->onDispatch = [this](const ov::EnginePacket& p) { dispatched.push_back(p.GetText()); };
        ASSERT_TRUE(frame->CreateFrame());
    }
    void TearDown() override
    {
        frame.reset();
        app.reset();
        ovp::SetClockForTesting(nullptr);
        ovp::SetTrayServiceForTesting(nullptr);
        std::filesystem::remove_all(folder);
    }
    bool Relayed(int kind, int count)
    {
        return test::PumpUntil([&] { return CountKind(relay.Packets(), kind) >= count; }, 5s);
    }
    int Dispatched(int kind)
    {
        int n = 0;
        for (const auto& t : dispatched)
            n += ov::ToInt(ov::EnginePacket(t).GetGBN()) == kind;
        return n;
    }

    ovp::ManualClock clock;
    ovp::ScriptedTrayService tray;
    RelayServer relay{RelayOptions{}};
    test::NoUi noUi;
    test::FakeBroker broker;  // the broker library is not part of the relay session
    std::filesystem::path folder;
    std::unique_ptr<COVE1App> app;
    std::unique_ptr<CMainFrame> frame;
    std::vector<std::string> dispatched;
};

TEST_F(RelaySession, LogsOnAndKeepsAliveEveryTenSeconds)
{
    clock.advance(100ms);
    ASSERT_TRUE(Relayed(5001, 1));
    const auto logon = relay.Packets().front();
    EXPECT_EQ(logon.text, "<PKT><GBN>5001</GBN><OVSEQ>1234</OVSEQ><SF>OVE1</SF></PKT>");
    ASSERT_TRUE(test::PumpUntil([&] { return Dispatched(5001) == 1; }, 5s));  // the logon reply

    for (int tick = 1; tick <= 3; ++tick) {
        clock.advance(9900ms);
        test::PumpUntil([] { return false; }, 50ms);
        EXPECT_EQ(CountKind(relay.Packets(), 900000), tick - 1) << "before tick " << tick;
        clock.advance(100ms);
        ASSERT_TRUE(Relayed(900000, tick));
        EXPECT_EQ(frame->KeepAliveTicks(), tick);
    }
    EXPECT_EQ(CountKind(relay.Packets(), 5001), 1);
    EXPECT_EQ(relay.Packets().back().text, "<PKT><GBN>900000</GBN></PKT>");
}

TEST_F(RelaySession, FrameInThreeChunksIsDispatchedOnceAndOrderKindsAreDropped)
{
    clock.advance(100ms);
    ASSERT_TRUE(Relayed(5001, 1));
    ASSERT_TRUE(test::PumpUntil([&] { return Dispatched(5001) == 1; }, 5s));

    relay.SetFaults(RelayFaults{.chunks = 3, .junkBeforeFrame = true});
    ASSERT_EQ(
        relay.Push(1234, "<PKT><GBN>5002</GBN><PROC>1</PROC><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>"), 1);
    ASSERT_TRUE(test::PumpUntil([&] { return Dispatched(5002) == 1; }, 5s));

    relay.SetFaults(RelayFaults{});
    for (const char* kind : {"1006", "998", "1003", "1001"})
        relay.Push(1234, std::string("<PKT><GBN>") + kind + "</GBN><IDX>1</IDX><SHCODE>005930</SHCODE></PKT>");
    relay.Push(1234, "<PKT><GBN>900000</GBN><DT>20261214090000</DT></PKT>");  // a marker behind them
    ASSERT_TRUE(test::PumpUntil([&] { return Dispatched(900000) == 1; }, 5s));
    for (int kind : {1006, 998, 1003, 1001})
        EXPECT_EQ(Dispatched(kind), 0) << kind;
    EXPECT_EQ(Dispatched(5002), 1);

    // A relay that sends such kinds without end gets a few lines in the log, not one per packet.
    std::fflush(stderr);
    char logName[] = "/tmp/relay-drops-XXXXXX";
    const int log = ::mkstemp(logName);
    ASSERT_GE(log, 0);
    const int savedErr = ::dup(2);
    ::dup2(log, 2);
    for (int n = 0; n < 300; ++n)
        relay.Push(1234, "<PKT><GBN>1006</GBN><IDX>1</IDX></PKT>");
    relay.Push(1234, "<PKT><GBN>900000</GBN><DT>20261214090001</DT></PKT>");
    const bool marker = test::PumpUntil([&] { return Dispatched(900000) == 2; }, 10s);
    std::fflush(stderr);
    ::dup2(savedErr, 2);
    ::close(savedErr);
    std::ifstream in(logName);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        lines += line.find("relay packet of kind 1006 dropped") != std::string::npos;
    ::close(log);
    ::unlink(logName);
    ASSERT_TRUE(marker);
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 10);
    EXPECT_EQ(ov::EnginePacket(dispatched[1]).GetTag("HNAME"), "\xBB\xEF\xBC\xBA\xC0\xFC\xC0\xDA");  // CP949
}

TEST_F(RelaySession, ReconnectsOnTheNextTickAfterThePeerCloses)
{
    clock.advance(100ms);
    ASSERT_TRUE(Relayed(5001, 1));
    relay.CloseSessions();
    ASSERT_TRUE(test::PumpUntil([&] { return !frame->Relay().IsConnected(); }, 5s));
    clock.advance(10s);
    ASSERT_TRUE(Relayed(5001, 2));  // a new session logs on again
    EXPECT_EQ(CountKind(relay.Packets(), 900000), 0);
}

TEST_F(RelaySession, ASilentConnectionIsDroppedWithinAKeepAlivePeriodAndReconnected)
{
    clock.advance(100ms);
    ASSERT_TRUE(Relayed(5001, 1));
    ASSERT_TRUE(test::PumpUntil([&] { return Dispatched(5001) == 1; }, 5s));  // the logon reply
    relay.SetFaults(RelayFaults{.silent = true});  // the connection stays open, nothing comes back

    clock.advance(10s);  // a keep-alive goes out and gets no answer
    ASSERT_TRUE(Relayed(900000, 1));
    EXPECT_TRUE(frame->Relay().IsConnected());
    clock.advance(10s);  // a whole period without a byte: dropped, and a new session logs on
    ASSERT_TRUE(Relayed(5001, 2));
    EXPECT_EQ(CountKind(relay.Packets(), 900000), 1);
    EXPECT_EQ(relay.Packets().back().session, 2);

    // A server that answers again keeps the new session: keep-alives go out, no further logon.
    relay.SetFaults(RelayFaults{});
    ASSERT_TRUE(test::PumpUntil([&] { return frame->Relay().IsConnected(); }, 5s));
    for (int tick = 1; tick <= 3; ++tick) {
        clock.advance(10s);
        ASSERT_TRUE(Relayed(900000, 1 + tick));
        test::PumpUntil([&] { return Dispatched(900000) == tick; }, 5s);
    }
    EXPECT_EQ(CountKind(relay.Packets(), 5001), 2);
}

TEST_F(RelaySession, ServerTimeIsAskedOnEveryThirdKeepAliveWhileTheBrokerIsConnected)
{
    clock.advance(100ms);
    ASSERT_TRUE(Relayed(5001, 1));
    ASSERT_TRUE(test::PumpUntil([&] { return Dispatched(5001) == 1; }, 5s));
    const int asked[] = {0, 0, 1, 1, 1, 2};
    for (int tick = 1; tick <= 6; ++tick) {
        clock.advance(10s);
        ASSERT_TRUE(Relayed(900000, tick));
        ASSERT_TRUE(test::PumpUntil([&] { return Dispatched(900000) == tick; }, 5s));  // its answer
        EXPECT_EQ(Dispatched(999), asked[tick - 1]) << "tick " << tick;
    }
    int t0167 = 0;
    for (const auto& r : broker.requests)
        t0167 += r.tr == "t0167";
    EXPECT_EQ(t0167, 2);
    // Without a broker connection the counter still grows, and nothing is asked.
    broker.connected = false;
    for (int tick = 7; tick <= 9; ++tick) {
        clock.advance(10s);
        ASSERT_TRUE(Relayed(900000, tick));
        ASSERT_TRUE(test::PumpUntil([&] { return Dispatched(900000) == tick; }, 5s));
    }
    EXPECT_EQ(frame->KeepAliveTicks(), 9);
    EXPECT_EQ(Dispatched(999), 2);
}

// Message boxes counted and answered at once.
class CountedBoxes final : public ovp::DialogService {
public:
    int boxes = 0;
    int messageBox(QWidget*, const QString&, const QString&, ovp::UINT) override
    {
        ++boxes;
        return ovp::IDOK;
    }
    std::optional<QString> getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    int runModal(QWidget&) override { return ovp::IDCANCEL; }
    void endModal(QWidget&, int) override {}
};

TEST_F(RelaySession, AnUnreachableRelayServerIsWaitedForAndTheEngineStays)
{
    // A port nothing listens on (yet).
    int deadPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        deadPort = probe.serverPort();
    }
    frame.reset();
    EngineArgs args;
    args.host = "127.0.0.1";
    args.port = deadPort;
    args.memberSeq = 1234;
    app = std::make_unique<COVE1App>(args, folder, nullptr);
    CountedBoxes dialogs;
    ovp::SetDialogServiceForTesting(&dialogs);
    frame = std::make_unique<CMainFrame>(*app, noUi, &broker);
    ASSERT_TRUE(frame->CreateFrame());
    // The first connect and three more ticks fail: no box, no close, each tick tries again.
    clock.advance(100ms);
    for (int tick = 0; tick < 3; ++tick) {
        test::PumpUntil([&] { return false; }, 200ms);
        clock.advance(10s);
    }
    test::PumpUntil([&] { return false; }, 200ms);
    EXPECT_EQ(dialogs.boxes, 0);
    EXPECT_FALSE(ovp::EnumPublishedWindows(CMainFrame::kClassName, CMainFrame::Title(1234)).empty());
    EXPECT_FALSE(frame->Relay().IsConnected());
    // The relay server comes (back) on its port: the next tick logs on.
    RelayServer back(RelayOptions{.port = static_cast<std::uint16_t>(deadPort)});
    clock.advance(10s);
    EXPECT_TRUE(test::PumpUntil([&] { return CountKind(back.Packets(), 5001) == 1; }, 5s));
    EXPECT_TRUE(frame->Relay().IsConnected());
    frame.reset();
    ovp::SetDialogServiceForTesting(nullptr);
    EXPECT_EQ(dialogs.boxes, 0);
}

// The engine's session on the shared relay transport passes the same framing and overflow tables
// as the transport's other users (common/tests).
TEST(RelaySocket, PassesTheSharedFramingAndOverflowTables)
{
    constexpr std::size_t kLimit = 1024;
    std::vector<std::string> texts;
    COSocket socket(
        7, [&](std::unique_ptr<ov::EnginePacket> p) { texts.push_back(ovp::Cp949ToUtf8(p->GetText())); }, [] {},
        kLimit);
    const ov::test::RelayUser user{
        .reset =
            [&] {
                socket.Close();
                texts.clear();
            },
        .feed = [&](const std::string& bytes) { return socket.Transport().Receive(bytes.data(), bytes.size()); },
        .take = [&] { return std::exchange(texts, {}); },
    };
    ov::test::RunFramingTable(user);
    ov::test::RunOverflowTable(user, kLimit);
}

TEST(RelaySocket, UnframedInputPastTheCapDropsTheConnection)
{
    test::EnsureQtApp();
    RelayServer relay{RelayOptions{}};
    std::vector<int> dispatched;
    COSocket socket(
        7, [&](std::unique_ptr<ov::EnginePacket> p) { dispatched.push_back(ov::ToInt(p->GetGBN())); }, [] {}, 1024);
    socket.ConnectServer("127.0.0.1", relay.Port());
    // The logon reply first: the server writes it on the session's thread, and a push written
    // before it would swallow it in the flood. (Reply and flood in one read or in two are both in
    // the overflow table above.)
    ASSERT_TRUE(test::PumpUntil([&] { return dispatched.size() == 1; }, 5s));
    relay.Push(7, "<PKT><GBN>900000</GBN><DT>" + std::string(2000, '1') + "</DT></PKT>");
    ASSERT_TRUE(test::PumpUntil([&] { return !socket.IsConnected(); }, 5s));
    EXPECT_EQ(dispatched, (std::vector<int>{5001}));  // nothing of the flood
    EXPECT_TRUE(test::PumpUntil([&] { return relay.Sessions() == 0; }, 5s));

    // The next connect logs on again and starts from an empty buffer: nothing of the dropped
    // stream is glued to the first packet of the new session.
    socket.ConnectServer("127.0.0.1", relay.Port());
    // Again the logon reply first, for the same reason as above.
    ASSERT_TRUE(test::PumpUntil(
        [&] { return relay.Packets().size() == 2 && socket.IsConnected() && dispatched.size() == 2; }, 5s));
    EXPECT_EQ(relay.Packets().back().text, "<PKT><GBN>5001</GBN><OVSEQ>7</OVSEQ><SF>OVE1</SF></PKT>");
    ASSERT_EQ(relay.Push(7, "<PKT><GBN>900000</GBN><DT>20261214090000</DT></PKT>"), 1);
    EXPECT_TRUE(test::PumpUntil([&] { return dispatched.size() == 3; }, 5s));
    EXPECT_EQ(dispatched, (std::vector<int>{5001, 5001, 900000}));  // each session's logon reply, then the push
}

}  // namespace
}  // namespace ove
