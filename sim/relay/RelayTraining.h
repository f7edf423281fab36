// The training's day list (6501) at the simulated relay: TP 1 picks a stock at random and trains
// it from sixty trading days ago, TP 0 trains the SHCODE asked from ST to ED. The answer carries
// the stock's name, market and fund flag, ST, and DATA: the market's past day bars in ascending
// order ("date|time|open|high|low|close|volume|rate" a line), from 120 trading days before ST (the
// chart the user looks at first) up to ED, yesterday at the latest. An unknown stock is answered
// with an empty DATA. The day bars are the market's seeded history, the same as its day charts.
#pragma once

#include <cstdint>
#include <string>

#include "sim/market/MarketHistory.h"

class MarketModel;
class RelayServer;

class RelayTraining {
public:
    RelayTraining(RelayServer& relay, const MarketModel& model);
    ~RelayTraining();
    RelayTraining(const RelayTraining&) = delete;
    RelayTraining& operator=(const RelayTraining&) = delete;

    // The answer to a 6501 request on `today`.
    std::string Answer(const std::string& request, int today);

private:
    RelayServer& relay_;
    const MarketModel& model_;
    int handler_ = 0;
    std::uint64_t picks_ = 0;
};
