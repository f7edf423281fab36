// The relay server away for a while with every real program: the engine keeps its broker session
// and its holding's stop-loss rule, tries the relay again less often the longer it lasts, without a
// box or a close, says so once in OV2's log strip, and logs on again by itself when the relay is
// back. The stop sells inside the outage, and the relay hears of that sale once, after it answers
// the logon. An engine that ends while the relay is away is started again by OV2 and waits for the
// relay with the login it had. Nothing tells the user the program must close or be reinstalled.
// Once OV2 has logged in at the relay again, the stock it shows follows the market again.
#include "tests/e2e/RelayOutage.h"

namespace {

using namespace e2e;
using namespace e2e::outage;

TEST_F(RelayOutage, TheStopSellsInsideAMinuteWithoutTheRelayWhichHearsOfTheSaleOnceBack)
{
    auto ov2 = StartLoggedIn(Screen::Shown);
    const pid_t engine = EnginePid();
    const std::size_t logons = EngineLogons();

    relay->SetFaults(RelayFaults{.gone = true});
    const auto gone = Clock::now();
    ASSERT_TRUE(ov2->WaitSaid(kEngineAway, 40s)) << ov2->Log();
    // The stop sells while the relay is away.
    TheStopSells(*ov2);
    // A minute away (scaled), and at least three of the engine's tries refused meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return Clock::now() - gone >= Scaled(60s) && ov2->Count(kEngineRetry) >= 3; }, 120s))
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
    TheShownStockFollowsTheMarketAfterTheLogin(*ov2);
}

// The relay takes every connection and drops it at once, for ninety seconds: the engine says once
// that it is away and once that it is back, and tries less often the longer it lasts.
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
