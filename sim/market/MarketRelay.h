// The simulated market at the relay server. After a user-interface login it sends the stock
// master (3002); it answers the stock made current (3003) with its snapshot (with the day's recent
// trades and the side texts of sim/market/RelayBook.h; with PXR 1 the day's book samples, 3015,
// follow), the balance pane's codes (3025) with their quotes and a category request (3014) with its
// list, each stock with the price at which the market caught it in that category (PRC). It pushes quotes
// (2002 CPRC) of the codes a session registered for (the current stock, the balance pane's codes,
// the watch-list group of 3009, the category list of 3014 and the codes of 3024), the order book
// (2002 HOGA) of the current stock, and every second of market time the indexes of 3021's UPCODES
// (2002 JISU) and the current stock's expected auction, after-hours and UHO texts (2002 YK, JHO,
// UHO). Stop the feed before the relay server or this object ends. Further kinds are answered by
// parts in files of their own (MarketCharts: 3011) through the relay's kind table.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sim/market/MarketCharts.h"
#include "sim/market/MarketFeed.h"

class MarketCharts;
class RelayHost;

class MarketRelay {
public:
    MarketRelay(RelayHost& relay, MarketFeed& feed);
    ~MarketRelay();

    // The chart answers (3011) and their fault switch.
    MarketCharts& Charts();

    // The codes whose quotes go to the session, for tests.
    std::set<std::string> Codes(int session) const;

    // The stocks of a category list that the market chooses itself, best first: 3004 (and the
    // past-time list 3016) the biggest risers, 3005 the busiest of those within 1 % of their
    // close, 3006 the largest traded value, 3007 the biggest fallers, 3008 the newest listings
    // (the end of the master); of one market (1, 2; 0 all), only those bought more than sold
    // when `strong`. Other categories (3009, 3010, 3020) list the codes the request names.
    static std::vector<int> CategoryStocks(const MarketModel& model, int category, int market, bool strong);
    static std::vector<int> CategoryStocks(const std::vector<MarketStock>& stocks,
                                           const std::vector<MarketQuote>& quotes, int category, int market,
                                           bool strong);
    static constexpr int kCategorySize = 30;

private:
    struct Interest {
        std::string current;  // 3003: quotes and order book
        std::set<std::string> balance, group, category, indexes;
    };
    struct State;
    std::shared_ptr<State> state_;
    // The parts, each in a file of its own, answering their kinds through the relay's table.
    std::unique_ptr<MarketCharts> charts_;
};
