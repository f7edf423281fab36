// The simulated market at the broker's real-time connection: every trade of a stock registered
// for its trade feed (S3_ for KOSPI, K3_ for KOSDAQ, keyed by the six-digit code) goes out as one
// real-time record, with the same prices the relay server sends for that trade. Stop the feed
// before the broker pair, its script or this object ends.
#pragma once

#include "sim/market/MarketFeed.h"

class BrokerFeed;
class BrokerFrames;

class MarketBroker {
public:
    MarketBroker(BrokerFeed& script, BrokerFrames& server, MarketFeed& feed);

    // The real-time payload for a trade: its record when the script holds a registration for
    // the stock's feed, else empty.
    std::string PayloadFor(const MarketQuote& trade) const;

private:
    BrokerFeed& script_;
    BrokerFrames& server_;
    MarketFeed& feed_;
};
