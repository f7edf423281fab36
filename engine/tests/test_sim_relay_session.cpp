// The engine's relay session against the simulated relay server, in-process with an injected
// clock: the logon, the 10-second keep-alive, a silent connection, a frame written in pieces, the
// kinds the relay may not send, the cap on unframed input, the broker's server time on every third
// keep-alive, a relay server that cannot be reached for a while (tried less often, told once each
// way), and the reports of an outage kept until the relay answers a logon, across an engine's end.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <QTcpServer>
#include "common/tests/RelayStreamTables.h"
#include "engine/app/CMainFrame.h"
#include "engine/app/COVE1App.h"
#include "engine/tests/DispatchTestSupport.h"
#include "engine/tests/RecordingUi.h"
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

class StandInUiWindow final : public ovp::Window {};

std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
        ASSERT_NO_FATAL_FAILURE(StartEngine());
    }
    // An engine of member 1234 in the test's folder, reaching for the test's relay server (and
    // for `ui`, when given, as its user interface).
    void StartEngine(UiTransport* ui = nullptr)
    {
        frame.reset();
        app.reset();
        EngineArgs args;
        args.host = "127.0.0.1";
        args.port = relay.Port();
        args.memberSeq = 1234;
        app = std::make_unique<COVE1App>(args, folder, nullptr);
        frame = std::make_unique<CMainFrame>(*app, ui ? *ui : static_cast<UiTransport&>(noUi), &broker);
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
    // Keep-alive ticks, each followed by a moment for the sockets, until `done` or `ticks` ran.
    bool TickUntil(const std::function<bool()>& done, int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            clock.advance(10s);
            if (test::PumpUntil(done, 300ms))
                return true;
        }
        return false;
    }
    // Logged on, then the relay goes, and the engine has `reports` to tell it: they are kept.
    void KeepInAnOutage(const std::vector<std::string>& reports)
    {
        clock.advance(100ms);
        ASSERT_TRUE(test::PumpUntil([&] { return frame->Relay().IsLoggedOn(); }, 5s));
        relay.SetFaults(RelayFaults{.gone = true});
        ASSERT_TRUE(test::PumpUntil([&] { return !frame->Relay().IsConnected(); }, 5s));
        for (const auto& r : reports)
            frame->Core().SendToRelay(ov::EnginePacket(r));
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
    // The first connect and three more ticks fail: no box, no close, the ticks try again.
    clock.advance(100ms);
    for (int tick = 0; tick < 3; ++tick) {
        test::PumpUntil([&] { return false; }, 200ms);
        clock.advance(10s);
    }
    test::PumpUntil([&] { return false; }, 200ms);
    EXPECT_EQ(dialogs.boxes, 0);
    EXPECT_FALSE(ovp::EnumPublishedWindows(CMainFrame::kClassName, CMainFrame::Title(1234)).empty());
    EXPECT_FALSE(frame->Relay().IsConnected());
    // The relay server comes (back) on its port: a try within the longest pause logs on.
    RelayServer back(RelayOptions{.port = static_cast<std::uint16_t>(deadPort)});
    EXPECT_TRUE(TickUntil([&] { return CountKind(back.Packets(), 5001) == 1; }, 6));
    EXPECT_TRUE(test::PumpUntil([&] { return frame->Relay().IsLoggedOn(); }, 5s));
    frame.reset();
    ovp::SetDialogServiceForTesting(nullptr);
    EXPECT_EQ(dialogs.boxes, 0);
}

// What the engine tells the relay about a stop's sale: the rule's cut, the fill and the rule's end.
const std::vector<std::string> kSaleReports = {
    "<PKT><GBN>1006</GBN><IDX>6</IDX><SHCODE>005930</SHCODE><CUT>1</CUT></PKT>",
    "<PKT><GBN>5005</GBN><SHCODE>005930</SHCODE><QTY>35</QTY><PRC>69700</PRC></PKT>",
    "<PKT><GBN>1006</GBN><IDX>7</IDX><SHCODE>005930</SHCODE><FIN>1</FIN></PKT>",
};

// The reports as the relay received them, with the session each came on.
std::vector<std::pair<int, std::string>> ReportsAt(const RelayServer& relay)
{
    std::vector<std::pair<int, std::string>> out;
    for (const auto& p : relay.Packets())
        if (RelayServer::Kind(p.text) == 1006 || RelayServer::Kind(p.text) == 5005)
            out.emplace_back(p.session, p.text);
    return out;
}

TEST_F(RelaySession, ReportsOfAnOutageGoOnceInOrderAfterTheRelayAnswersTheLogon)
{
    clock.advance(100ms);
    ASSERT_TRUE(Relayed(5001, 1));
    ASSERT_TRUE(test::PumpUntil([&] { return frame->Relay().IsLoggedOn(); }, 5s));
    relay.SetFaults(RelayFaults{.gone = true});
    ASSERT_TRUE(test::PumpUntil([&] { return !frame->Relay().IsConnected(); }, 5s));
    for (const auto& r : kSaleReports)
        frame->Core().SendToRelay(ov::EnginePacket(r));
    EXPECT_EQ(frame->Relay().Kept(), kSaleReports.size());

    // The relay takes connections again but answers nothing: the logon goes unanswered and the
    // reports stay kept.
    relay.SetFaults(RelayFaults{.silent = true});
    ASSERT_TRUE(TickUntil([&] { return CountKind(relay.Packets(), 5001) == 2; }, 6));
    TickUntil([] { return false; }, 1);
    EXPECT_TRUE(ReportsAt(relay).empty());
    EXPECT_EQ(frame->Relay().Kept(), kSaleReports.size());

    // Answering again (the silent session is dropped and a new one logs on): the three, once,
    // in order, on the session whose logon was answered; then a new report goes straight out.
    relay.SetFaults(RelayFaults{});
    ASSERT_TRUE(TickUntil([&] { return ReportsAt(relay).size() >= kSaleReports.size(); }, 12));
    TickUntil([] { return false; }, 1);
    const auto got = ReportsAt(relay);
    ASSERT_EQ(got.size(), kSaleReports.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].second, kSaleReports[i]);
        EXPECT_EQ(got[i].first, relay.Packets().back().session);
    }
    EXPECT_EQ(frame->Relay().Kept(), 0u);
    frame->Core().SendToRelay(ov::EnginePacket(kSaleReports[1]));
    EXPECT_TRUE(test::PumpUntil([&] { return ReportsAt(relay).size() == kSaleReports.size() + 1; }, 5s));
}

TEST_F(RelaySession, ReportsKeptWhenTheEngineEndsGoOutFromTheNextEngine)
{
    ASSERT_NO_FATAL_FAILURE(KeepInAnOutage(kSaleReports));
    const auto file = RelayOutbox::FileFor(folder, 1234);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The engine ends during the outage; the next one, once on, sends what the first kept.
    frame.reset();
    app.reset();
    relay.SetFaults(RelayFaults{});
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    clock.advance(100ms);
    ASSERT_TRUE(test::PumpUntil([&] { return ReportsAt(relay).size() >= kSaleReports.size(); }, 5s));
    std::vector<std::string> texts;
    for (const auto& r : ReportsAt(relay))
        texts.push_back(r.second);
    EXPECT_EQ(texts, kSaleReports);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The logon is answered and the kept reports are handed to the socket, but the connection goes
// before the socket has written them: they stay kept, in the file too, and go once and in order
// after the next logon.
TEST_F(RelaySession, ReportsOfAConnectionThatGoesBeforeTheyAreWrittenWaitForTheNextLogon)
{
    ASSERT_NO_FATAL_FAILURE(KeepInAnOutage(kSaleReports));
    const auto file = RelayOutbox::FileFor(folder, 1234);

    // The answer to the next logon is handled, and within it, before the event loop writes what
    // it queued, the connection goes.
    bool cut = false;
    frame->onDispatch = [&](const ov::EnginePacket& p) {
        dispatched.push_back(p.GetText());
        if (!cut && p.GetGBN() == ov::kind::kEngineLogon) {
            cut = true;
            frame->Relay().Close();
        }
    };
    relay.SetFaults(RelayFaults{});
    ASSERT_TRUE(TickUntil([&] { return cut; }, 12));
    test::PumpUntil([] { return false; }, 300ms);
    EXPECT_TRUE(ReportsAt(relay).empty());
    EXPECT_EQ(frame->Relay().Kept(), kSaleReports.size());
    EXPECT_TRUE(std::filesystem::exists(file));

    // The next logon's answer: the three, once, in order; then none is kept.
    ASSERT_TRUE(TickUntil([&] { return ReportsAt(relay).size() >= kSaleReports.size(); }, 12));
    TickUntil([] { return false; }, 1);
    std::vector<std::string> texts;
    for (const auto& r : ReportsAt(relay))
        texts.push_back(r.second);
    EXPECT_EQ(texts, kSaleReports);
    EXPECT_EQ(frame->Relay().Kept(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A damaged outbox file found at the start is told to the user interface once, when it says hello.
TEST_F(RelaySession, ADamagedOutboxFileIsToldOnce)
{
    frame.reset();
    app.reset();
    const auto file = RelayOutbox::FileFor(folder, 1234);
    std::ofstream(file, std::ios::binary) << kSaleReports[0] << '\0' << "junk" << '\0';
    StandInUiWindow ui;
    ASSERT_TRUE(ui.Create("ui"));
    test::RecordingUi endpoint;
    endpoint.window = ui.handle();
    ASSERT_NO_FATAL_FAILURE(StartEngine(&endpoint));
    auto told = [&] {
        std::vector<std::string> out;
        for (const auto& p : endpoint.Packets(1004))
            if (p.GetTag("R_CODE") == "99972")
                out.push_back(ovp::Cp949ToUtf8(p.GetTag("R_MSG")));
        return out;
    };
    for (int hello = 0; hello < 2; ++hello)
        frame->DispatchPacket(std::make_unique<ov::EnginePacket>("<PKT><GBN>1001</GBN></PKT>"), ui.handle());
    ASSERT_TRUE(test::PumpUntil([&] { return !told().empty(); }, 5s));
    test::PumpUntil([] { return false; }, 200ms);
    const auto notices = told();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("오르반트레이더 서버에 보낼 기록 파일이 손상되어 "), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("읽을 수 있는 기록 1건은 다시 보냅니다."), std::string::npos) << notices[0];
    EXPECT_EQ(frame->Relay().Kept(), 1u);
    frame.reset();
    ui.Destroy();
}

TEST_F(RelaySession, ARelayThatAcceptsAndDropsIsToldOnceEachWayAndTriedLessOften)
{
    StandInUiWindow ui;
    ASSERT_TRUE(ui.Create("ui"));
    test::RecordingUi endpoint;
    endpoint.window = ui.handle();
    frame.reset();
    frame = std::make_unique<CMainFrame>(*app, endpoint, &broker);
    ASSERT_TRUE(frame->CreateFrame());
    frame->DispatchPacket(std::make_unique<ov::EnginePacket>("<PKT><GBN>1001</GBN></PKT>"), ui.handle());
    auto told = [&](const char* code) {
        int n = 0;
        for (const auto& p : endpoint.Packets(1004))
            n += p.GetTag("R_CODE") == code;
        return n;
    };
    clock.advance(100ms);
    ASSERT_TRUE(test::PumpUntil([&] { return frame->Relay().IsLoggedOn(); }, 5s));

    // Ninety seconds of a relay that takes each connection and closes it at once: tries after 10,
    // 20, 40 and 60 s of waiting, one word that it is away and none that it is back.
    relay.SetFaults(RelayFaults{.refuse = true});
    relay.CloseSessions();
    ASSERT_TRUE(test::PumpUntil([&] { return told("99970") == 1; }, 5s));
    std::vector<int> tries;
    for (int tick = 0; tick < 9; ++tick) {
        TickUntil([] { return false; }, 1);
        tries.push_back(relay.Refused());
    }
    EXPECT_EQ(tries, (std::vector<int>{1, 2, 2, 3, 3, 3, 3, 4, 4}));
    EXPECT_EQ(told("99970"), 1);
    EXPECT_EQ(told("99971"), 0);

    // Back: the next try's logon is answered, and that is said once.
    relay.SetFaults(RelayFaults{});
    ASSERT_TRUE(TickUntil([&] { return frame->Relay().IsLoggedOn(); }, 6));
    ASSERT_TRUE(test::PumpUntil([&] { return told("99971") == 1; }, 5s));
    TickUntil([] { return false; }, 2);
    EXPECT_EQ(told("99970"), 1);
    EXPECT_EQ(told("99971"), 1);
    frame.reset();
    ui.Destroy();
}

// The outbox's file as a later engine reads it: whole packet texts in order, at most its limit of
// the newest (the oldest going first, named as the limit's drop, not as damage). A file that is
// damaged or no regular file of ours (cut, junk, a folder, a fifo, a link, which is not followed)
// is moved aside as it was, the whole reports it held are kept in a file anew, and the user is told
// once: the next engine finds nothing to tell.
TEST(RelayOutboxFile, ReadsBackWholePacketsKeepsDamageAsideAndStaysBounded)
{
    const std::string a = "<PKT><GBN>5005</GBN><QTY>1</QTY></PKT>", b = "<PKT><GBN>1006</GBN><IDX>7</IDX></PKT>";
    auto numbered = [](std::size_t i) { return "<PKT><GBN>5005</GBN><N>" + std::to_string(i) + "</N></PKT>"; };
    std::string overLimit;
    for (std::size_t i = 0; i <= RelayOutbox::kLimit; ++i)
        overLimit += numbered(i) + '\0';
    enum class Place { File, Folder, Fifo, Link };
    const struct {
        const char* name;
        Place place;
        std::string bytes;  // the file's, or the linked file's
        std::vector<std::string> kept;
        bool aside;
    } cases[] = {
        {"whole", Place::File, a + '\0' + b + '\0', {a, b}, false},
        {"empty", Place::File, "", {}, false},
        {"cut at the end", Place::File, a + '\0' + b.substr(0, 10), {a}, true},
        {"junk between", Place::File, a + '\0' + "junk" + '\0' + b + '\0', {a, b}, true},
        {"only junk", Place::File, std::string("\x01\x02junk", 6), {}, true},
        {"a folder", Place::Folder, "", {}, true},
        {"a fifo", Place::Fifo, "", {}, true},
        {"a link to a file of packets", Place::Link, a + '\0', {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = test::FreshFolder("relay-outbox");
        const auto file = RelayOutbox::FileFor(folder, 7);
        const auto elsewhere = folder / "elsewhere";
        switch (c.place) {
        case Place::File:
            std::ofstream(file, std::ios::binary) << c.bytes;
            break;
        case Place::Folder:
            std::filesystem::create_directory(file);
            break;
        case Place::Fifo:
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            break;
        case Place::Link:
            std::ofstream(elsewhere, std::ios::binary) << c.bytes;
            std::filesystem::create_symlink(elsewhere, file);
            break;
        }
        std::vector<std::filesystem::path> asides;
        std::string told;
        {
            RelayOutbox box(file);
            EXPECT_EQ(std::vector<std::string>(box.Kept().begin(), box.Kept().end()), c.kept);
            told = box.TakeDamage();
            EXPECT_EQ(box.TakeDamage(), "");  // once
            for (const auto& e : std::filesystem::directory_iterator(folder))
                if (e.path().filename().string().starts_with(file.filename().string() + ".unreadable-"))
                    asides.push_back(e.path());
            ASSERT_EQ(asides.size(), c.aside ? 1u : 0u);
            EXPECT_EQ(told.empty(), !c.aside);
            if (c.aside) {
                EXPECT_NE(told.find(asides[0].string() + " 로 옮겨 두었습니다."), std::string::npos) << told;
                if (c.place == Place::File) {
                    EXPECT_EQ(ReadAll(asides[0]), c.bytes);  // as it was
                }
                if (c.place == Place::Link) {
                    EXPECT_TRUE(std::filesystem::is_symlink(asides[0]));
                }
            }
            // What is kept is a regular file of its own (or none), and grows as reports come.
            box.Keep(b);
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
        if (c.place == Place::Link) {
            EXPECT_EQ(ReadAll(elsewhere), c.bytes);  // never followed, never written
        }
        RelayOutbox again(file);
        std::vector<std::string> expected = c.kept;
        expected.push_back(b);
        EXPECT_EQ(std::vector<std::string>(again.Kept().begin(), again.Kept().end()), expected);
        EXPECT_EQ(again.TakeDamage(), "");  // nothing more to tell
        again.Drop(again.Size());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file)));
        std::filesystem::remove_all(folder);
    }

    // Past the limit the oldest go, as the limit's drop: the file is rewritten, nothing is aside.
    const auto folder = test::FreshFolder("relay-outbox");
    const auto file = RelayOutbox::FileFor(folder, 7);
    std::ofstream(file, std::ios::binary) << overLimit;
    {
        RelayOutbox box(file);
        ASSERT_EQ(box.Size(), RelayOutbox::kLimit);
        EXPECT_EQ(box.Kept().front(), numbered(1));  // the oldest went first
        EXPECT_EQ(box.TakeDamage(), "");
        EXPECT_FALSE(box.Keep(numbered(RelayOutbox::kLimit + 1)));
        EXPECT_EQ(box.Kept().front(), numbered(2));
    }
    RelayOutbox again(file);
    ASSERT_EQ(again.Size(), RelayOutbox::kLimit);
    EXPECT_EQ(again.Kept().front(), numbered(2));
    EXPECT_EQ(again.Kept().back(), numbered(RelayOutbox::kLimit + 1));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    std::filesystem::remove_all(folder);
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
