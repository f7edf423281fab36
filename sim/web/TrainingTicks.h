// The training's day ticks at the simulated web server: "/hoga_data.aspx?shcode=…&tp=c&ymd=…"
// answers a packet whose CDATA holds the day's records encoded as the decoder library undoes them:
// "\r\n" lines of '^' fields (0 time HHMMSS, 4 price, 21 best ask, 22 best bid, 23 record type "00",
// now and then a "01" the training skips), one a minute from 09:00 to 15:30, walking from the
// day's open through its high and low (in a seeded order) to its close. A day the market has no
// bar for, or another query, is answered 404. The page's delay and faults are the web server's
// switches limited to this path (--hoga-delay-ms, --hoga-fault 404|short).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sim/web/WebServer.h"

class MarketModel;
class SimOptions;

class TrainingTicks {
public:
    static constexpr const char* kPath = "/hoga_data.aspx";

    TrainingTicks(WebServer& web, const MarketModel& model);
    // The page answers 404 from here on.
    ~TrainingTicks();
    TrainingTicks(const TrainingTicks&) = delete;
    TrainingTicks& operator=(const TrainingTicks&) = delete;

    // The day's records as plain text; empty when the market has no such day for the stock.
    static std::string DayText(const MarketModel& model, const std::string& code, int ymd, int today);
    // The web server's faults for this page from --hoga-delay-ms and --hoga-fault; none when neither
    // is given, `error` set when malformed.
    static std::optional<WebFaults> FaultsFrom(SimOptions& options, std::string& error);

private:
    struct State;
    std::shared_ptr<State> state_;
};
