// The market's chart data at the relay server: a 3011 for a stock of the market is answered
// with its day bars up to today's trade, whatever period it asked. A part of the market at the
// relay (MarketRelay holds it); it answers from construction to destruction.
#pragma once

#include <memory>

class MarketFeed;
class RelayServer;

class MarketCharts {
public:
    MarketCharts(RelayServer& relay, MarketFeed& feed);
    ~MarketCharts();
    MarketCharts(const MarketCharts&) = delete;
    MarketCharts& operator=(const MarketCharts&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_;
    int handler_ = 0;
};
