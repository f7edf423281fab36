// The broker's address taking every connection and closing it at once for a minute (the broker
// down behind it): as when its connects are refused, the engine that lost the session makes way
// for one engine, which waits with the login it had and tries again less often, told once; OV2
// starts no other and ends none; once the broker serves again that engine logs in.
#include "tests/e2e/RelayOutage.h"

namespace {

using namespace e2e;
using namespace e2e::outage;

TEST_F(RelayOutage, ABrokerThatAcceptsAndDropsAMinuteLeavesOneEngineWhichLogsInOnceItServes)
{
    ov2Clock = DaytimeClock();
    auto ov2 = StartLoggedIn();
    OneEngineWaitsOutTheBrokerAMinute(*ov2, [&](bool away) { broker->SetAcceptAndClose(away); });
}

}  // namespace
