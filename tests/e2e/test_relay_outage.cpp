// The relay server away for a while with every real program: the engine keeps its broker session
// and its holding's stop-loss rule, tries the relay again less often the longer it lasts, without a
// box or a close, says so once in OV2's log strip, and logs on again by itself when the relay is
// back. The stop sells inside the outage, and the relay hears of that sale once, after it answers
// the logon. A relay that takes each connection and drops it is told once each way. An engine that
// ends while the relay is away is started again by OV2 and waits for the relay with the login it
// had. The broker away for a minute leaves one engine, which logs in once it returns. Nothing tells
// the user the program must close or be reinstalled.
#include <gtest/gtest.h>

#include <signal.h>

#include "tests/e2e/LoggedInChain.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

constexpr const char* kEngineAway = "[99970]오르반트레이더 서버와 연결할 수 없습니다.";
constexpr const char* kEngineBack = "[99971]오르반트레이더 서버에 다시 연결되었습니다.";
constexpr const char* kEngineRetry = "OVE1: relay server not reached; next try in";
constexpr const char* kReported = "log 2 오르반트레이더를 시작합니다.";
constexpr const char* kSold = "[매도체결] 삼성전자";
constexpr const char* kEngineUp = "OVE1: running as member 1234";
constexpr const char* kBrokerLost = "증권사와의 연결이 끊겼습니다.! 잠시후 재접속 시도 합니다.";
constexpr const char* kBrokerFailed = "증권사와의 연결에 실패 했습니다";
constexpr const char* kBrokerNotReached = "OVE1: broker's server not reached";

class RelayOutage : public LoggedInChain {
protected:
    // The demo's holding of 삼성전자 (35 shares at 72,000) with its stored rule: stop at -3 %.
    void PrepareBroker() override { OpenDesk(false).Hold("005930", 35, 72000); }

    // The engine's process, from its published window; 0 when none is up.
    static pid_t EnginePid()
    {
        for (const auto& w : ovp::EnumPublishedWindows(ov::link::kEngineFrameClass, {}))
            return static_cast<pid_t>(w.hwnd.pid());
        return 0;
    }
    // The engine's logons at the relay (kind 5001), one per session.
    std::size_t EngineLogons() const
    {
        std::size_t n = 0;
        for (const auto& r : relay->Packets())
            n += RelayServer::Kind(r.text) == 5001;
        return n;
    }
    // The engine's packets at the relay that tell of the stop's sale of 삼성전자: the order (1006
    // with STEP CUT), the fill (5005) and the rule's end (1006 with FIN), with the session each
    // came on.
    struct SaleReports {
        std::vector<int> cut, fill, fin;
    };
    SaleReports SaleReportsAtRelay() const
    {
        SaleReports out;
        for (const auto& r : relay->Packets()) {
            const int kind = RelayServer::Kind(r.text);
            if (kind == 5005)
                out.fill.push_back(r.session);
            else if (kind == 1006 && RelayServer::Tag(r.text, "SHCODE") == "005930") {
                if (RelayServer::Tag(r.text, "STEP") == "CUT")
                    out.cut.push_back(r.session);
                if (RelayServer::Tag(r.text, "FIN") == "1")
                    out.fin.push_back(r.session);
            }
        }
        return out;
    }
    // The relay's packets as text, for a failure's message.
    std::string RelayTexts() const
    {
        std::string out;
        for (const auto& r : relay->Packets())
            out += std::to_string(r.session) + ": " + r.text + "\n";
        return out;
    }
    // A trade at 69,500 (below 72,000 -3 %) is sent until the engine sells; the desk fills it.
    void TheStopSells(Ov2& ov2)
    {
        bool delivered = false;
        ASSERT_TRUE(WaitUntil(
            [&] {
                delivered = desk->SendQuote({.code = "005930", .price = 69500}) || delivered;
                return WaitUntil([&] { return !Sells().empty(); }, 2s);
            },
            60s))
            << "quote delivered: " << delivered << ", orders: " << desk->Orders().size() << "\n"
            << ov2.Log();
        desk->FillAll();
        EXPECT_TRUE(ov2.WaitSaid(kSold, 30s)) << ov2.Log();
        const auto sells = Sells();
        ASSERT_EQ(sells.size(), 1u);
        EXPECT_EQ(sells[0].qty, 35);
    }
    std::vector<SimOrderDesk::Order> Sells() const
    {
        std::vector<SimOrderDesk::Order> out;
        for (const auto& o : desk->Orders())
            if (o.side == '1' && o.code == "005930")
                out.push_back(o);
        return out;
    }
    // Nothing told the user the engine failed, the program must close or be reinstalled.
    static void ExpectNoFalseAlarm(const Ov2& ov2)
    {
        for (const char* alarm :
             {"서버접속 실패", "다시설치", "증권사 접속에 실패하였습니다", "the engine did not come up"})
            EXPECT_FALSE(ov2.Said(alarm)) << alarm << "\n" << ov2.Log();
    }
    // OV2 up with the engine logged in at the broker and on at the relay with its rules; the
    // market stands still, so only the test's quote can reach the stop line.
    std::unique_ptr<Ov2> StartLoggedIn()
    {
        feed->Stop();
        auto ov2 = StartOv2();
        EXPECT_TRUE(ov2->WaitSaid(kReported, 90s)) << ov2->Log();
        EXPECT_TRUE(WaitUntil([&] { return EngineLogons() >= 1 && EnginePid() > 0; }, 30s)) << ov2->Log();
        return ov2;
    }
    // The relay is back: the engine logs on again by itself, says so, and a trade below the stop
    // line sells the holding once.
    void RelayBackAndTheStopSells(Ov2& ov2, std::size_t logonsBefore)
    {
        relay->SetFaults(RelayFaults{});
        ASSERT_TRUE(WaitUntil([&] { return EngineLogons() > logonsBefore; }, 40s)) << ov2.Log();
        ASSERT_TRUE(ov2.WaitSaid(kEngineBack, 30s)) << ov2.Log();
        // The logon's answer gave the engine its rules back (its registration of the feed may
        // come a moment later).
        TheStopSells(ov2);
    }
};

TEST_F(RelayOutage, TheStopSellsInsideAMinuteWithoutTheRelayWhichHearsOfTheSaleOnceBack)
{
    auto ov2 = StartLoggedIn();
    const pid_t engine = EnginePid();
    const std::size_t logons = EngineLogons();

    relay->SetFaults(RelayFaults{.gone = true});
    const auto gone = Clock::now();
    ASSERT_TRUE(ov2->WaitSaid(kEngineAway, 40s)) << ov2->Log();
    // The stop sells while the relay is away.
    TheStopSells(*ov2);
    // A minute away, and at least three of the engine's tries refused meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return Clock::now() - gone >= 60s && ov2->Count(kEngineRetry) >= 3; }, 120s))
        << ov2->Log();
    EXPECT_EQ(EnginePid(), engine) << "the engine did not stay";
    EXPECT_TRUE(ovp::IsProcessAlive(engine));
    EXPECT_TRUE(ov2->Running());
    EXPECT_EQ(ov2->Count(kEngineAway), 1u) << ov2->Log();
    EXPECT_TRUE(SaleReportsAtRelay().fill.empty());

    // Back: the engine logs on by itself, says so once, and the relay hears of the sale once,
    // on the session whose logon it answered.
    relay->SetFaults(RelayFaults{});
    ASSERT_TRUE(WaitUntil([&] { return EngineLogons() > logons; }, 70s)) << ov2->Log();
    ASSERT_TRUE(ov2->WaitSaid(kEngineBack, 30s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto r = SaleReportsAtRelay();
            return !r.cut.empty() && !r.fill.empty() && !r.fin.empty();
        },
        30s))
        << RelayTexts();
    std::this_thread::sleep_for(5s);  // a second copy would follow at once
    const auto reports = SaleReportsAtRelay();
    const int session = EnginePackets().empty() ? 0 : EnginePackets().front().session;
    for (const auto* sent : {&reports.cut, &reports.fill, &reports.fin}) {
        ASSERT_EQ(sent->size(), 1u) << RelayTexts();
        EXPECT_EQ(sent->front(), session) << RelayTexts();
    }
    EXPECT_EQ(EnginePid(), engine);
    EXPECT_EQ(ov2->Count(kEngineBack), 1u) << ov2->Log();
    EXPECT_EQ(ov2->Count(kEngineAway), 1u) << ov2->Log();
    EXPECT_TRUE(ov2->Running());
    ExpectNoFalseAlarm(*ov2);
}

// The relay takes every connection and drops it at once, for ninety seconds: the engine says once
// that it is away and once that it is back, and tries less often the longer it lasts.
TEST_F(RelayOutage, ARelayThatAcceptsAndDropsIsToldOnceEachWay)
{
    auto ov2 = StartLoggedIn();
    const pid_t engine = EnginePid();
    const std::size_t logons = EngineLogons();

    relay->SetFaults(RelayFaults{.refuse = true});
    relay->CloseSessions();
    ASSERT_TRUE(ov2->WaitSaid(kEngineAway, 40s)) << ov2->Log();
    std::this_thread::sleep_for(90s);
    EXPECT_EQ(ov2->Count(kEngineAway), 1u) << ov2->Log();
    EXPECT_FALSE(ov2->Said(kEngineBack)) << ov2->Log();
    // Tried after 10, 20, 40 and 60 s of waiting (OV2's own session is dropped the same way).
    EXPECT_LE(relay->Refused(), 5 + 2 * 12) << ov2->Log();

    relay->SetFaults(RelayFaults{});
    ASSERT_TRUE(WaitUntil([&] { return EngineLogons() > logons; }, 70s)) << ov2->Log();
    ASSERT_TRUE(ov2->WaitSaid(kEngineBack, 30s)) << ov2->Log();
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(ov2->Count(kEngineAway), 1u) << ov2->Log();
    EXPECT_EQ(ov2->Count(kEngineBack), 1u) << ov2->Log();
    EXPECT_EQ(EnginePid(), engine);
    ExpectNoFalseAlarm(*ov2);
}

// The broker's server away for a minute (its connections closed, connects refused): the engine
// that lost it makes way for one engine, which waits with the login it had and tries again less
// often; OV2 starts no other and ends none; once the server is back that engine logs in.
TEST_F(RelayOutage, TheBrokerAwayAMinuteLeavesOneEngineWhichLogsInOnceItIsBack)
{
    auto ov2 = StartLoggedIn();
    const pid_t first = EnginePid();
    const std::size_t enginesUp = ov2->Count(kEngineUp);

    broker->SetAway(true);
    const auto gone = Clock::now();
    ASSERT_TRUE(ov2->WaitSaid(kBrokerLost, 90s)) << ov2->Log();
    pid_t second = 0;
    ASSERT_TRUE(WaitUntil([&] { return (second = EnginePid()) > 0 && second != first; }, 60s)) << ov2->Log();
    ASSERT_TRUE(ov2->WaitSaid(kBrokerNotReached, 60s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil([&] { return Clock::now() - gone >= 60s; }, 70s));
    EXPECT_EQ(EnginePid(), second) << ov2->Log();
    EXPECT_EQ(ov2->Count(kEngineUp), enginesUp + 1) << ov2->Log();
    EXPECT_EQ(ov2->Count(kBrokerFailed), 1u) << ov2->Log();
    EXPECT_EQ(ov2->Count(kBrokerLost), 1u) << ov2->Log();

    broker->SetAway(false);
    ASSERT_TRUE(WaitUntil([&] { return ov2->Count(kReported) >= 2; }, 90s)) << ov2->Log();
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(EnginePid(), second) << ov2->Log();
    EXPECT_TRUE(ovp::IsProcessAlive(second));
    EXPECT_EQ(ov2->Count(kEngineUp), enginesUp + 1) << ov2->Log();
    EXPECT_EQ(ov2->Count(kReported), 2u) << ov2->Log();
    EXPECT_TRUE(ov2->Running());
    ExpectNoFalseAlarm(*ov2);
}

TEST_F(RelayOutage, AnEngineRestartedWhileTheRelayIsAwayLogsInAndWaitsForIt)
{
    auto ov2 = StartLoggedIn();
    const pid_t first = EnginePid();
    const std::size_t logons = EngineLogons();

    relay->SetFaults(RelayFaults{.gone = true});
    ASSERT_TRUE(ov2->WaitSaid(kEngineAway, 40s)) << ov2->Log();
    // The engine ends as a crash ends it: OV2 starts it again at once, and the new one logs in
    // at the broker with the login the first had (its restart copy), no page to fill.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(ov2->WaitSaid("증권사 접속 프로그램이 종료되었습다. 다시연결을 시도 합니다.", 30s)) << ov2->Log();
    pid_t second = 0;
    ASSERT_TRUE(WaitUntil([&] { return (second = EnginePid()) > 0 && second != first; }, 60s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil([&] { return ov2->Count(kReported) >= 2; }, 90s)) << ov2->Log();
    // It waits for the relay: two more of its tries refused, and it is still there.
    const std::size_t tries = ov2->Count(kEngineRetry);
    ASSERT_TRUE(WaitUntil([&] { return ov2->Count(kEngineRetry) >= tries + 2; }, 60s)) << ov2->Log();
    EXPECT_EQ(EnginePid(), second);
    EXPECT_TRUE(ov2->Running());

    RelayBackAndTheStopSells(*ov2, logons);
    EXPECT_EQ(EnginePid(), second);
    ExpectNoFalseAlarm(*ov2);
}

}  // namespace
