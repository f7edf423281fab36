// The broker away for a minute leaves one engine, which logs in once it returns, its failed
// connects told once.
#include "tests/e2e/RelayOutage.h"

namespace {

using namespace e2e;
using namespace e2e::outage;

// The broker's server away for a minute (its connections closed, connects refused): the engine
// that lost it makes way for one engine, which waits with the login it had and tries again less
// often; OV2 starts no other and ends none; once the server is back that engine logs in.
TEST_F(RelayOutage, TheBrokerAwayAMinuteLeavesOneEngineWhichLogsInOnceItIsBack)
{
    ov2Clock = DaytimeClock();
    auto ov2 = StartLoggedIn();
    OneEngineWaitsOutTheBrokerAMinute(*ov2, [&](bool away) { broker->SetAway(away); });
}

}  // namespace
