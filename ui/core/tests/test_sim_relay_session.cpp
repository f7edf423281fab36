// The relay session against ovsim's relay server: the login on connect, the keep-alive every 10
// seconds on the platform clock, a dropped link logged and logged in again, a Korean packet as its
// UTF-8 bytes, pushed packets delivered, and a frame past the receive cap closing the connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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

}  // namespace
}  // namespace ovui
