// ovsim's replay-data page: one recorded trading day of one stock, the order book tick by tick
// (DATA) and the trades (CDATA), each encoded for the decoder library, as the replay player
// downloads it from "/hoga_data.aspx?shcode=…&market=…&ymd=…&htime=080000". The day is a walk
// from its base price within its limits (for a past day those of the market's history, as the
// relay's reference data for the day has them), the same for the same seed, code and day. Delay
// and failure switches are the web server's faults (path prefix "/hoga_data.aspx").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/market/MarketModel.h"
#include "sim/web/WebServer.h"

class ReplayPages {
public:
    static constexpr const char* kPath = "/hoga_data.aspx";

    ReplayPages(std::uint64_t seed, int stocks);

    // The decoded texts of a day: DATA lines and CDATA lines. Empty for an unknown stock.
    struct Day {
        std::string data, cdata;
        int ticks = 0;
    };
    // `today` YYYYMMDD: a day before it starts from the history's close of the day before.
    Day DayOf(const std::string& code, int ymd, int today) const;
    // The page for a request; 404 for an unknown stock or a malformed query.
    WebServer::Reply Answer(const WebServer::Request& request) const;

    // A replay request names its market and day; the training's day ticks use the same path with
    // other keys.
    static bool IsReplayQuery(const WebServer::Request& request);
    // Serves the replay page of the market's stock master on `web`.
    static void Install(WebServer& web, const MarketConfig& market);

private:
    std::uint64_t seed_;
    std::vector<MarketStock> master_;
};
