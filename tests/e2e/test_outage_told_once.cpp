// Outages told once: a relay that takes each connection and drops it is told once each way (the
// broker's outages: test_broker_away.cpp, test_night_broker_loss.cpp).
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

}  // namespace
