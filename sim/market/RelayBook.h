// The relay server's side of the order book of a stock made current: the day's recent trades
// that the snapshot (3003) carries in CMAP, the order book's bid / ask samples of the day that
// follow a snapshot asked with PXR 1 (3015), and the side texts it sends with the snapshot and
// every market second: the expected auction (YK), the after-hours totals (JHO) and UHO. It learns
// the day from the market's trades as they are played. Thread-safe.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "sim/market/MarketModel.h"

class RelayBook {
public:
    static constexpr std::size_t kRecentTrades = 60;  // more than a book lists: it keeps the latest
    static constexpr std::size_t kSamples = 400;      // one a market minute

    void OnTrade(const MarketQuote& q);
    // The trades of the stock played so far, newest first, one quote list a line.
    std::string RecentTrades(const std::string& code) const;
    // 3015: SHCODE and DATA "YYYYMMDDHHMMSS|bid total|ask total" a line, oldest first.
    std::string SamplePacket(const std::string& code, int today) const;
    // 3003 with the day's trades and the side texts.
    std::string Snapshot(const MarketStock& s, const MarketQuote& q) const;

    // "time|expected price|expected volume|sign|change|rate"; the market's expected price is its
    // last trade.
    static std::string ExpectedText(const MarketQuote& q);
    // "|time|after-hours ask total|bid total|ask change|bid change".
    static std::string AfterHoursText(const MarketQuote& q);
    static std::string UhoText(const MarketQuote& q);
    // 2002 with RES (YK, JHO, UHO), STKCD and the text as DATA.
    static std::string SidePacket(const std::string& res, const MarketQuote& q);

private:
    struct Day {
        std::deque<std::string> trades;  // newest first
        std::deque<std::string> samples;
        int lastMinute = -1;
    };
    mutable std::mutex lock_;
    std::map<std::string, Day> days_;
};
