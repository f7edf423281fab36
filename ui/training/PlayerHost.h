#pragma once
// What the replay player asks of the program besides what its charts ask: the data hub's trading
// days and the replay-data server's address. The program implements it over its hub, relay
// socket and settings; tests pass their own. GUI thread, except DecodeData (the parse thread).
#include <vector>

#include <QString>

#include "ui/charts/ChartHost.h"

namespace ovui::training {

class PlayerHost : public charts::ChartHost {
public:
    // YYYYMMDD, newest first.
    virtual std::vector<int> TradingDays() const = 0;
    // "http://host:port" of the replay-data server.
    virtual QString ReplayServer() const = 0;
};

}  // namespace ovui::training
