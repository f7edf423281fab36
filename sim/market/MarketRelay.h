// The simulated market at the relay server: after a user-interface login it sends the stock
// master (3002); it answers the stock made current (3003) with its snapshot and the balance
// pane's codes (3025) with their quotes; and it pushes quotes (2002 CPRC) of the codes a session
// registered for (the current stock, the balance pane's codes, the watch-list group sent with
// 3009, the category codes of 3024), the order book (2002 HOGA) of the current stock, and the
// indexes of 3021's UPCODES (2002 JISU) every second of market time. Stop the feed before the
// relay server or this object ends.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "sim/market/MarketFeed.h"

class RelayServer;

class MarketRelay {
public:
    MarketRelay(RelayServer& relay, MarketFeed& feed);
    ~MarketRelay();

    // The codes whose quotes go to the session, for tests.
    std::set<std::string> Codes(int session) const;

private:
    struct Interest {
        std::string current;  // 3003: quotes and order book
        std::set<std::string> balance, group, category, indexes;
    };
    struct State;
    std::shared_ptr<State> state_;
};
