// The training's day list (6501) at the simulated relay: TP 1 picks a stock at random and trains
// it from sixty trading days ago, TP 0 trains the SHCODE asked from ST to ED. The answer carries
// the stock's name, market and fund flag, ST, and DATA: the market's past day bars in ascending
// order ("date|time|open|high|low|close|volume|rate" a line), from 120 trading days before ST (the
// chart the user looks at first) up to ED, yesterday at the latest. An unknown stock is answered
// with an empty DATA. The day bars are the market's seeded history, the same as its day charts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MarketModel;
class RelayServer;

namespace simtraining {

struct DayBar {
    int date = 0;
    int open = 0, high = 0, low = 0, close = 0;
    std::int64_t volume = 0;
    int prevClose = 0;
};

// The stock's last `count` trading days before `today` (YYYYMMDD), oldest first; empty for an
// unknown code.
std::vector<DayBar> PastDays(const MarketModel& model, const std::string& code, int today, int count);
// Today as YYYYMMDD, local time.
int Today();
// The stock of the market whose last `count` days before `today` most often reach the previous
// close again (a training that buys at a close then replays nearly every day): for tests that
// walk day after day.
std::string LivelyStock(const MarketModel& model, int today, int count);

}  // namespace simtraining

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
