// In the broker's night maintenance OV2 waits five minutes after a broker loss before it starts an
// engine.
#include "tests/e2e/RelayOutage.h"

namespace {

using namespace e2e;
using namespace e2e::outage;

// The broker lost in its night maintenance (OV2's clock at 04:10): the loss is told with the wait,
// and for the first fifth of it looked at no engine runs, though the one that told the loss ends
// by itself a second later (an engine started at once would find the broker's servers down).
TEST_F(RelayOutage, AtNightABrokerLossIsWaitedOutBeforeAnEngineStarts)
{
    ov2Clock = ClockReading(4, 10);
    auto ov2 = StartLoggedIn();
    const std::size_t enginesUp = ov2->Count(kEngineUp);
    // The session up whole (feeds registered, frame put away): a loss before that is a failed try,
    // waited for with the login, not the loss of a session.
    ASSERT_TRUE(ov2->WaitSaid(kEngineHidden, 30s)) << ov2->Log();

    broker->SetAway(true);
    ASSERT_TRUE(ov2->WaitSaid(kBrokerLost, 90s)) << ov2->Log();
    EXPECT_TRUE(ov2->WaitSaid(kNightWait, 10s)) << ov2->Log();
    std::this_thread::sleep_for(Scaled(60s));
    EXPECT_EQ(EnginePid(), 0) << ov2->Log();
    EXPECT_EQ(ov2->Count(kEngineUp), enginesUp) << ov2->Log();
    EXPECT_TRUE(ov2->Running());
}

}  // namespace
