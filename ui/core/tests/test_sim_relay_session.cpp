// The relay session against ovsim's relay server: the login on connect, the keep-alive every 10
// seconds on the platform clock, a dropped link logged and logged in again, a Korean packet as its
// UTF-8 bytes, pushed packets delivered, and a frame past the receive cap closing the connection;
// a fast feed read on the socket's own thread reaches the GUI thread whole, in order and a read at a
// time, and a drop under it is still seen; a receiver waiting in an event loop of its own within a
// hand-over does not hold back the workers it handed packets to.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include <QEventLoop>
#include <QTimer>

#include "common/packet/PacketWorker.h"
#include "platform/clock/Clock.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "sim/relay/RelayServer.h"
#include "ui/core/relay/CRelaySession.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;

class SessionHost : public CRelaySession::Host {
public:
    void Log(int level, const std::u16string& text) override
    {
        logs.push_back(std::to_string(level) + " " + ovp::Utf16ToUtf8(text));
    }
    void ClearIncoming() override { ++clears; }
    bool EngineLoggedIn() override { return engineLoggedIn; }
    bool HubLoggedIn() override { return false; }
    void Deliver(std::unique_ptr<ov::Packet> p) override { delivered.push_back(p->GetText()); }
    std::vector<std::string> logs;
    std::vector<std::u16string> delivered;
    int clears = 0;
    bool engineLoggedIn = false;
};

const char kLogin[] = "<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>1234</OVSEQ><MOBILE>2</MOBILE></PKT>";

std::vector<std::string> Texts(const ::RelayServer& relay, int session)
{
    std::vector<std::string> out;
    for (const auto& r : relay.Packets())
        if (r.session == session)
            out.push_back(r.text);
    return out;
}

class RelaySession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovp::test::OffscreenApp();
        ovp::SetClockForTesting(&clock);
        relay = std::make_unique<::RelayServer>(
            ::RelayOptions{.dataFolder = std::filesystem::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/relay"});
    }
    void TearDown() override
    {
        relay.reset();
        ovp::SetClockForTesting(nullptr);
    }
    bool Until(const std::function<bool()>& done) { return ovp::test::ServeUntil(done, 10s); }
    std::size_t KeepAlives(int session)
    {
        std::size_t n = 0;
        for (const auto& t : Texts(*relay, session))
            n += t == "<PKT><GBN>900000</GBN></PKT>";
        return n;
    }

    ovp::ManualClock clock{1000};
    std::unique_ptr<::RelayServer> relay;
    SessionHost host;
};

TEST_F(RelaySession, LoginKeepAliveAndReconnect)
{
    CRelaySession session("127.0.0.1", relay->Port(), 1234, host);
    session.Start();
    ASSERT_TRUE(Until([&] { return !Texts(*relay, 1).empty(); }));
    EXPECT_EQ(Texts(*relay, 1).front(), kLogin);
    EXPECT_EQ(host.clears, 1);
    EXPECT_EQ(host.logs.front(), "4 오르반트레이더에 로그인 합니다.");
    // The server's login answer arrives.
    ASSERT_TRUE(Until([&] { return !host.delivered.empty(); }));
    EXPECT_EQ(ov::Packet(host.delivered.front()).GetGBN(), ov::kind::kRelayLogin);

    // One keep-alive per 10 seconds of the clock, none before.
    clock.advance(9999ms);
    ovp::test::ServeFor(50ms);
    EXPECT_EQ(KeepAlives(1), 0u);
    clock.advance(1ms);
    ASSERT_TRUE(Until([&] { return KeepAlives(1) == 1; }));
    // Its answer arrives before the next tick (a keep-alive without one ends the connection).
    ASSERT_TRUE(Until([&] {
        return std::count_if(host.delivered.begin(), host.delivered.end(),
                             [](const auto& t) { return ov::Packet(t).GetGBN() == ov::kind::kKeepAlive; }) == 1;
    }));
    clock.advance(10s);
    ASSERT_TRUE(Until([&] { return KeepAlives(1) == 2; }));

    // A Korean packet leaves as its UTF-8 bytes; the full-width '％' the packet holds is '%' on
    // the wire again.
    ov::Packet memo(ov::kind::kMemo);
    memo.AddTag("SHCODE", u"005930");
    memo.AddTag("MEMO", u"똠방각하 5%");
    EXPECT_GT(session.SendPacket(memo), 0);
    ASSERT_TRUE(Until([&] { return Texts(*relay, 1).size() >= 4; }));
    EXPECT_EQ(Texts(*relay, 1)[3], "<PKT><GBN>3026</GBN><SHCODE>005930</SHCODE><MEMO>똠방각하 5%</MEMO></PKT>");

    // The link drops: at the next tick one log line, a second later a new connection and login.
    relay->CloseSessions();
    ASSERT_TRUE(Until([&] { return !session.IsConnected(); }));
    clock.advance(10s);
    ASSERT_TRUE(Until([&] { return host.logs.size() >= 2; }));
    EXPECT_EQ(host.logs[1], "0 오르반트레이더와의 접속이 끊겼습니다. 1초후 재접속합니다.");
    clock.advance(1s);
    ASSERT_TRUE(Until([&] { return !Texts(*relay, 2).empty(); }));
    EXPECT_EQ(Texts(*relay, 2).front(), kLogin);
    EXPECT_EQ(host.clears, 2);
}

TEST_F(RelaySession, PushedPacketsAndTheReceiveCap)
{
    CRelaySession session("127.0.0.1", relay->Port(), 1234, host, 1024);
    const auto ofKind = [&](int kind) {
        std::vector<std::u16string> out;
        for (const auto& t : host.delivered)
            if (ov::ToInt(ov::Packet(t).GetGBN()) == kind)
                out.push_back(t);
        return out;
    };
    session.Start();
    ASSERT_TRUE(Until([&] { return relay->Sessions() == 1 && !ofKind(1).empty(); }));
    ASSERT_EQ(relay->Push(1234, "<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><DATA>1|2</DATA></PKT>"), 1);
    ASSERT_TRUE(Until([&] { return !ofKind(2002).empty(); }));
    EXPECT_EQ(ofKind(2002)[0], u"<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><DATA>1|2</DATA></PKT>");

    // A frame longer than the cap: the connection is dropped rather than the buffer grown.
    relay->Push(1234, "<PKT><GBN>3013</GBN><DATA>" + std::string(4000, 'x') + "</DATA></PKT>");
    ASSERT_TRUE(Until([&] { return !session.IsConnected(); }));
    EXPECT_TRUE(ofKind(3013).empty());
    clock.advance(10s);
    ASSERT_TRUE(Until([&] { return host.logs.size() >= 2; }));
    clock.advance(1s);
    ASSERT_TRUE(Until([&] { return !Texts(*relay, 2).empty(); }));
}

TEST_F(RelaySession, ARelayThatFallsSilentIsLeftAndLoggedInAgain)
{
    // The connection stays open but the server answers nothing, not even the keep-alive: after a
    // whole keep-alive period without a byte the session drops it, tells the user and logs in anew.
    CRelaySession session("127.0.0.1", relay->Port(), 1234, host);
    session.Start();
    ASSERT_TRUE(Until([&] { return !host.delivered.empty(); }));  // the login answer
    relay->SetFaults(RelayFaults{.silent = true});
    // Bytes the server sent before it fell silent may still arrive during the first period; the
    // connection is dropped at the latest one whole period after them.
    for (std::size_t tick = 1; tick <= 3 && host.logs.size() < 2; ++tick) {
        clock.advance(10s);
        Until([&] { return KeepAlives(1) == tick || host.logs.size() >= 2; });
        ovp::test::ServeFor(100ms);
    }
    ASSERT_GE(KeepAlives(1), 1u);
    ASSERT_TRUE(Until([&] { return host.logs.size() >= 2; }));
    EXPECT_EQ(host.logs[1], "0 오르반트레이더와의 접속이 끊겼습니다. 1초후 재접속합니다.");
    EXPECT_FALSE(session.IsConnected());
    relay->SetFaults(RelayFaults{});
    clock.advance(1s);
    ASSERT_TRUE(Until([&] { return !Texts(*relay, 2).empty(); }));
    EXPECT_EQ(Texts(*relay, 2).front(), kLogin);
    ASSERT_TRUE(Until([&] { return session.IsConnected() && host.delivered.size() >= 2; }));
}

TEST_F(RelaySession, AFastFeedReachesTheGuiWholeInOrderAndAReadAtATime)
{
    // Each case feeds numbered trades from a thread of its own: paced as a busy market (a few a
    // millisecond), or all at once as a burst. Every one arrives, in the order sent; the GUI thread
    // is handed them a read at a time, not woken per packet; a drop under the feed is seen.
    struct Case {
        const char* name;
        int packets;
        int perMs;  // 0: all at once
    };
    for (const Case c : {Case{"2,000 a second", 1000, 2}, Case{"8,000 a second", 2000, 8}, Case{"a burst", 3000, 0}}) {
        SCOPED_TRACE(c.name);
        relay = std::make_unique<::RelayServer>(::RelayOptions{});
        std::vector<long> seqs;
        int connects = 0;
        COVSocket socket(
            [&](std::unique_ptr<ov::Packet> p) {
                if (p->GetGBN() == ov::kind::kQuote)
                    seqs.push_back(static_cast<long>(p->GetTagInt64("SEQ", -1)));
            },
            [&] { ++connects; });
        socket.Connect("127.0.0.1", relay->Port());
        ASSERT_TRUE(Until([&] { return connects == 1 && relay->Sessions() == 1; }));
        const auto start = std::chrono::steady_clock::now();
        std::size_t bytes = 0;
        std::thread feed([&] {
            for (int i = 0; i < c.packets; ++i) {
                const std::string text = "<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><SEQ>" +
                                         std::to_string(i) + "</SEQ><DATA>93000|2|400|1.2|70000</DATA></PKT>";
                bytes += text.size();
                relay->Push(0, text);
                if (c.perMs > 0 && i % c.perMs == c.perMs - 1)
                    std::this_thread::sleep_for(1ms);
            }
        });
        const bool all = Until([&] { return seqs.size() >= std::size_t(c.packets); });
        feed.join();
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(all) << seqs.size() << " of " << c.packets;
        ASSERT_EQ(seqs.size(), std::size_t(c.packets));
        for (int i = 0; i < c.packets; ++i)
            ASSERT_EQ(seqs[std::size_t(i)], i);
        // Woken per packet, the GUI thread would be handed most of them one by one. A paced feed
        // is handed over about once per hand-over period it lasted (a slow machine stretches the
        // feed and the bound with it), plus once per bulk read, which is followed without the
        // pause (a loaded machine lets the feed pile up into such reads); a burst is read as fast
        // as it comes, many at a time.
        const auto periods = std::uint64_t(took / COVSocket::kHandOver);
        const auto bulkReads = std::uint64_t(bytes / COVSocket::kBulkRead);
        EXPECT_LE(socket.HandOvers(), c.perMs > 0 ? 2 * periods + bulkReads + 10 : std::uint64_t(c.packets / 4))
            << periods << " periods, " << bulkReads << " bulk reads";
        EXPECT_EQ(socket.Delivered(), std::uint64_t(c.packets));
        EXPECT_TRUE(socket.IsConnected());
        relay->CloseSessions();
        EXPECT_TRUE(Until([&] { return !socket.IsConnected(); }));
    }
}

TEST_F(RelaySession, AReceiverWaitingInANestedLoopDoesNotHoldItsWorkersBack)
{
    // The first trade is handed to a worker, and its receiver then waits in an event loop of its
    // own (as a question it asks would) until the worker has it: the worker's wake-up, held for the
    // rest of the hand-over, comes before the loop sleeps, not when the receiver returns.
    relay = std::make_unique<::RelayServer>(::RelayOptions{});
    std::atomic<int> handled{0};
    ov::PacketWorker worker([&](const ov::Packet&) { ++handled; });
    worker.Start();
    int connects = 0, received = 0;
    bool reachedWhileWaiting = false;
    COVSocket socket(
        [&](std::unique_ptr<ov::Packet> p) {
            if (p->GetGBN() != ov::kind::kQuote)
                return;
            worker.Push(std::move(p));
            if (++received > 1)
                return;
            QEventLoop loop;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (handled >= 1) {
                    reachedWhileWaiting = true;
                    loop.quit();
                }
            });
            look.start(5);
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        },
        [&] { ++connects; });
    socket.Connect("127.0.0.1", relay->Port());
    ASSERT_TRUE(Until([&] { return connects == 1 && relay->Sessions() == 1; }));
    for (int i = 0; i < 3; ++i)
        relay->Push(0, "<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><SEQ>" + std::to_string(i) +
                           "</SEQ><DATA>93000|2|400|1.2|70000</DATA></PKT>");
    ASSERT_TRUE(Until([&] { return handled == 3; }));
    EXPECT_TRUE(reachedWhileWaiting);
    relay->CloseSessions();
    EXPECT_TRUE(Until([&] { return !socket.IsConnected(); }));
}

}  // namespace
}  // namespace ovui
