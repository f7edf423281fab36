// ovsim's relay answers for the replay player: a stock-information request (3001) is answered
// with the stock's memo text (SOC) and followed by the stock's reference data (3018: base price,
// limits, PER, PBR, ROE, fund flag, previous volume), from the market's stock master; for a past
// day (YMD) the base price and the previous volume are those of the day before it in the market's
// history and the limits are +-30 % of that base, as the replayed day trades them. The day's
// charts (3011, day and minute) are the market's own answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/market/MarketModel.h"

class RelayServer;

class RelayReplay {
public:
    RelayReplay(RelayServer& relay, const MarketConfig& market);
    ~RelayReplay();
    RelayReplay(const RelayReplay&) = delete;
    RelayReplay& operator=(const RelayReplay&) = delete;

    // The two answers to a 3001 request on `today` (YYYYMMDD; without it, the clock's), in the
    // order sent; none for an unknown stock.
    static std::vector<std::string> Answers(const std::string& request, const std::vector<MarketStock>& master,
                                            int today);
    static std::vector<std::string> Answers(const std::string& request, const std::vector<MarketStock>& master);

private:
    RelayServer& relay_;
    std::vector<MarketStock> master_;
    int handler_ = 0;
};
