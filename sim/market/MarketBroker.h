// The simulated market at the broker's real-time connection: every trade of a stock registered
// for its trade feed (S3_ for KOSPI, K3_ for KOSDAQ, keyed by the six-digit code) goes out as one
// real-time record, with the same prices the relay server sends for that trade. Stop the feed
// before the broker pair, its script or this object ends.
#pragma once

#include "sim/market/MarketFeed.h"

class SimBrokerScript;
class SimBrokerServer;

class MarketBroker {
public:
    MarketBroker(SimBrokerScript& script, SimBrokerServer& server, MarketFeed& feed);

    // The real-time payload for a trade: its record when the script holds a registration for
    // the stock's feed, else empty.
    std::string PayloadFor(const MarketQuote& trade) const;

private:
    SimBrokerScript& script_;
    SimBrokerServer& server_;
    MarketFeed& feed_;
};
