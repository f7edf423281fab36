// The market's past trading days as the training plays them: the day bars of the market's seeded
// history (the same as its day charts), oldest first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MarketModel;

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
