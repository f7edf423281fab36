// A market played at the relay server with one user-interface session logged in (the stock
// master received): the set-up of the tests that ask the market's relay for data. Its members end
// in the order that keeps the feed from pushing into a relay that is gone.
#pragma once

#include <algorithm>
#include <memory>

#include "RelayTestClient.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketRelay.h"
#include "sim/relay/RelayServer.h"

struct MarketSession {
    MarketSession(std::uint64_t seed, int stocks, int rate)
    {
        MarketConfig c;
        c.seed = seed;
        c.stocks = stocks;
        c.rate = rate;
        feed = std::make_unique<MarketFeed>(c);
        relay = std::make_unique<RelayServer>(RelayOptions{});
        market = std::make_unique<MarketRelay>(*relay, *feed);
        client = std::make_unique<RelayTestClient>(relay->Port());
        client->Send("<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>1234</OVSEQ><MOBILE>2</MOBILE></PKT>");
        loggedIn = client->WaitFor([](auto& ps) {
            return std::any_of(ps.begin(), ps.end(), [](auto& p) { return RelayServer::Kind(p) == 3002; });
        });
    }
    ~MarketSession()
    {
        feed->Stop();
        client.reset();
        market.reset();
        relay.reset();
    }

    std::unique_ptr<MarketFeed> feed;
    std::unique_ptr<RelayServer> relay;
    std::unique_ptr<MarketRelay> market;
    std::unique_ptr<RelayTestClient> client;
    bool loggedIn = false;
};
