// The relay server away for a while with every real program: the engine keeps its broker session
// and its holding's stop-loss rule, tries the relay again every 10 s without a box or a close,
// says so in OV2's log strip, and logs on again by itself when the relay is back; the stop then
// sells. An engine that ends while the relay is away is started again by OV2 and waits for the
// relay with the login it had. Nothing tells the user the program must close or be reinstalled.
#include <gtest/gtest.h>

#include <signal.h>

#include "tests/e2e/LoggedInChain.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

constexpr const char* kEngineAway = "[99970]오르반트레이더 서버와 연결할 수 없습니다.";
constexpr const char* kEngineBack = "[99971]오르반트레이더 서버에 다시 연결되었습니다.";
constexpr const char* kEngineRetry = "OVE1: relay server not reached; next try in 10 s";
constexpr const char* kReported = "log 2 오르반트레이더를 시작합니다.";
constexpr const char* kSold = "[매도체결] 삼성전자";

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
        // The logon's answer gave the engine its rules back; a trade at 69,500 (below 72,000 -3 %)
        // is sent until the engine sells (its registration of the feed may come a moment later).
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
};

TEST_F(RelayOutage, TheEngineWaitsOutAMinuteWithoutTheRelayAndItsStopStillSells)
{
    auto ov2 = StartLoggedIn();
    const pid_t engine = EnginePid();
    const std::size_t logons = EngineLogons();

    relay->SetFaults(RelayFaults{.gone = true});
    const auto gone = Clock::now();
    ASSERT_TRUE(ov2->WaitSaid(kEngineAway, 40s)) << ov2->Log();
    // A minute away, and at least three of the engine's tries refused meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return Clock::now() - gone >= 60s && ov2->Count(kEngineRetry) >= 3; }, 120s))
        << ov2->Log();
    EXPECT_EQ(EnginePid(), engine) << "the engine did not stay";
    EXPECT_TRUE(ovp::IsProcessAlive(engine));
    EXPECT_TRUE(ov2->Running());
    EXPECT_EQ(ov2->Count(kEngineAway), 1u) << ov2->Log();
    EXPECT_TRUE(Sells().empty());

    RelayBackAndTheStopSells(*ov2, logons);
    EXPECT_EQ(EnginePid(), engine);
    EXPECT_EQ(ov2->Count(kEngineBack), 1u) << ov2->Log();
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
