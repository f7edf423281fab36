// Outages told once: a relay that takes each connection and drops it is told once each way; the
// broker away for a minute leaves one engine, which logs in once it returns; in the broker's
// night maintenance OV2 waits five minutes before it starts one.
#include "tests/e2e/RelayOutage.h"

namespace {

using namespace e2e;
using namespace e2e::outage;

TEST_F(RelayOutage, ARelayThatAcceptsAndDropsIsToldOnceEachWay)
{
    auto ov2 = StartLoggedIn();
    const pid_t engine = EnginePid();
    const std::size_t logons = EngineLogons();

    relay->SetFaults(RelayFaults{.refuse = true});
    relay->CloseSessions();
    ASSERT_TRUE(ov2->WaitSaid(kEngineAway, 40s)) << ov2->Log();
    std::this_thread::sleep_for(Scaled(90s));
    EXPECT_EQ(ov2->Count(kEngineAway), 1u) << ov2->Log();
    EXPECT_FALSE(ov2->Said(kEngineBack)) << ov2->Log();
    // Tried after 10, 20, 40 and 60 s of waiting, scaled (OV2's own session is dropped the same
    // way).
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
    ov2Clock = DaytimeClock();
    auto ov2 = StartLoggedIn();
    OneEngineWaitsOutTheBrokerAMinute(*ov2, [&](bool away) { broker->SetAway(away); });
}

// The broker lost in its night maintenance (OV2's clock at 04:10): the loss is told with the wait,
// and for the first fifth of it looked at no engine runs, though the one that told the loss ends
// by itself a second later (an engine started at once would find the broker's servers down).
TEST_F(RelayOutage, AtNightABrokerLossIsWaitedOutBeforeAnEngineStarts)
{
    ov2Clock = ClockReading(4, 10);
    auto ov2 = StartLoggedIn();
    const std::size_t enginesUp = ov2->Count(kEngineUp);

    broker->SetAway(true);
    ASSERT_TRUE(ov2->WaitSaid(kBrokerLost, 90s)) << ov2->Log();
    EXPECT_TRUE(ov2->WaitSaid(kNightWait, 10s)) << ov2->Log();
    std::this_thread::sleep_for(Scaled(60s));
    EXPECT_EQ(EnginePid(), 0) << ov2->Log();
    EXPECT_EQ(ov2->Count(kEngineUp), enginesUp) << ov2->Log();
    EXPECT_TRUE(ov2->Running());
}

}  // namespace
