// One market at both peers: the broker library registered for a stock's trade feed and a relay
// session registered for the same stock receive the same trades with the same prices and times;
// a KOSDAQ stock comes on K3_, a stock nobody registered not at all. The order desk's account
// records reach the library in the exchange's order.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "RelayTestClient.h"
#include "brokerapi/tests/BrokerE2eSupport.h"
#include "sim/broker/SimOrderDesk.h"
#include "sim/broker/SimScriptPlayer.h"
#include "sim/market/MarketBroker.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketRelay.h"
#include "sim/market/MarketWire.h"
#include "sim/relay/RelayServer.h"

using namespace vexa;
using namespace vexa::test;

namespace {

// Two hundred stocks of seed 21 trading `rate` times a second.
MarketConfig Market(int rate)
{
    MarketConfig c;
    c.seed = 21;
    c.stocks = 200;
    c.rate = rate;
    return c;
}

// The new-order block of 005930: the stock from 34, the quantity from 45, the price from 61, the
// side at 74, the price type from 75.
std::string NewOrder(int qty, int price, char side, const std::string& hocode)
{
    std::string order(94, ' ');
    order.replace(33, 7, "A005930");
    order.replace(45, 16, std::string(16 - std::to_string(qty).size(), '0') + std::to_string(qty));
    order.replace(61, 10, std::string(10 - std::to_string(price).size(), '0') + std::to_string(price));
    order[74] = side;
    order.replace(75, 2, hocode);
    return order;
}

class MarketAtBothPeers : public BrokerRequests {
protected:
    bool LogsIn() const override { return false; }
};

TEST_F(MarketAtBothPeers, TheRelayAndTheBrokerFeedCarryTheSameTrades)
{
    MarketFeed market(Market(10));
    std::vector<MarketQuote> trades;
    market.AddListener([&](const MarketEvent& e) {
        if (e.kind == MarketEvent::Kind::Trade)
            trades.push_back(e.quote);
    });
    MarketBroker atBroker(*script_, sim_, market);
    RelayServer relay(RelayOptions{});
    MarketRelay atRelay(relay, market);

    // A KOSDAQ stock that trades often enough, besides 005930.
    std::string kosdaq;
    double weight = 0;
    for (const MarketStock& s : market.Model().Stocks())
        if (s.market == 2 && s.weight > weight) {
            kosdaq = s.code;
            weight = s.weight;
        }
    ASSERT_FALSE(kosdaq.empty());

    std::vector<std::string> records;  // the records as the caller window received them
    caller.onMessage = [&](const Msg& m) {
        if (m.msg != 1028)
            return;
        const auto* b = reinterpret_cast<const RealDataBlock*>(m.l);
        records.push_back(std::string(b->code) + std::string(b->data, std::size_t(b->dataLength)));
    };
    ASSERT_EQ(feed_->AdviseRealData(caller.handle(), "S3_", "005930", 6), 1);
    ASSERT_EQ(feed_->AdviseRealData(caller.handle(), "K3_", kosdaq.c_str(), 6), 1);
    ASSERT_TRUE(PumpUntil([&] { return script_->Registered().count({"K3_", kosdaq}) == 1; }));
    ASSERT_EQ(script_->Registered().count({"S3_", "005930"}), 1u);

    RelayTestClient ui(relay.Port());
    ui.Send("<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>1234</OVSEQ><MOBILE>2</MOBILE></PKT>");
    ui.Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE></P_SHOCODE></PKT>");
    ASSERT_TRUE(ui.WaitFor([](auto& ps) {
        return std::any_of(ps.begin(), ps.end(), [](auto& p) { return RelayServer::Kind(p) == 3003; });
    }));

    ASSERT_EQ(market.Advance(2000), 2000);
    std::map<std::string, int> traded;
    for (const auto& t : trades)
        ++traded[t.code];
    ASSERT_GT(traded["005930"], 5);
    ASSERT_GT(traded[kosdaq], 5);
    ASSERT_TRUE(PumpUntil([&] { return int(records.size()) == traded["005930"] + traded[kosdaq]; }));
    ASSERT_TRUE(ui.WaitFor([&](auto& ps) {
        int n = 0;
        for (auto& p : ps)
            n += RelayServer::Tag(p, "RES").value_or("") == "CPRC";
        return n == traded["005930"];
    }));
    caller.onMessage = nullptr;

    // The broker's records, in order, are the market's trades of the two stocks.
    std::vector<std::string> relayQuotes;
    for (const auto& p : ui.Packets())
        if (RelayServer::Tag(p, "RES").value_or("") == "CPRC")
            relayQuotes.push_back(RelayServer::Tag(p, "DATA").value_or(""));
    std::size_t r = 0, q = 0;
    for (const auto& t : trades) {
        if (t.code != "005930" && t.code != kosdaq)
            continue;
        ASSERT_LT(r, records.size());
        const std::string& rec = records[r++];
        SCOPED_TRACE(rec);
        EXPECT_EQ(rec.substr(0, 3), t.code == kosdaq ? "K3_" : "S3_");
        const std::string data = rec.substr(3);
        ASSERT_EQ(data.size(), marketwire::kTradeRecordSize);
        EXPECT_EQ(data.substr(216, 6), t.code);
        EXPECT_EQ(std::stoi(data.substr(0, 6)), t.time);
        EXPECT_EQ(std::stoi(data.substr(25, 8)), t.price);
        EXPECT_EQ(std::stoll(data.substr(93, 12)), t.volume);
        if (t.code != "005930")
            continue;
        // The same trade at the relay: its time (field 0) and price (field 4).
        ASSERT_LT(q, relayQuotes.size());
        const std::string& quote = relayQuotes[q++];
        std::vector<std::string> f;
        for (std::size_t at = 0, bar; (bar = quote.find('|', at)) != std::string::npos; at = bar + 1)
            f.push_back(quote.substr(at, bar - at));
        ASSERT_GE(f.size(), 5u);
        EXPECT_EQ(std::stoi(f[0]), std::stoi(data.substr(0, 6)));
        EXPECT_EQ(std::stoi(f[4]), std::stoi(data.substr(25, 8)));
    }
    EXPECT_EQ(r, records.size());
    EXPECT_EQ(q, relayQuotes.size());
    market.Stop();
}

// A fill asked for right after the order, before the desk's thread has sent the acceptance, still
// comes after the acceptance: a client never hears of a fill of an order not yet accepted.
TEST_F(MarketAtBothPeers, AnOrderFilledAtOnceIsAcceptedBeforeItsFill)
{
    SimOrderDesk desk(*script_, sim_);
    std::vector<std::string> records;  // feed and order number, as the caller window received them
    caller.onMessage = [&](const Msg& m) {
        if (m.msg != 1028)
            return;
        const auto* b = reinterpret_cast<const RealDataBlock*>(m.l);
        const std::string feed(b->code, ::strnlen(b->code, sizeof b->code));
        const std::string data(b->data, std::size_t(b->dataLength));
        const std::size_t at = feed == "SC0" ? 247 : 362;
        records.push_back(feed + " " + (data.size() >= at + 10 ? std::to_string(std::stoi(data.substr(at, 10))) : ""));
    };
    for (const char* feed : {"SC0", "SC1"})
        ASSERT_EQ(feed_->AdviseRealData(caller.handle(), feed, "", 0), 1);
    ASSERT_TRUE(PumpUntil([&] {
        return script_->Registered().count({"SC0", ""}) && script_->Registered().count({"SC1", ""});
    }));

    const std::string order = NewOrder(10, 70000, '2', "00");
    std::vector<std::string> want;
    for (int no = 1001; no <= 1003; ++no) {
        SimTrRequest req;
        req.body = order;
        std::string message, data;
        ASSERT_TRUE(script_->onNewOrder(req, message, data));
        ASSERT_EQ(data.substr(193, 10), "000000" + std::to_string(no));
        ASSERT_TRUE(desk.FillOrder(no));
        want.push_back("SC0 " + std::to_string(no));
        want.push_back("SC1 " + std::to_string(no));
    }
    EXPECT_TRUE(PumpUntil([&] { return records.size() >= want.size(); }));
    PumpUntil([] { return false; }, 100ms);  // no acceptance follows late
    caller.onMessage = nullptr;
    EXPECT_EQ(records, want);
}

// A script's quotes are trades of the one market: nothing plays until the broker's client watches
// the stock ("watch"), then every scripted price reaches the relay's session and the broker's
// feed alike, the walk leaves the stock to the script while it plays, and afterwards the stock
// trades again like any other. A market sell fills at the bid the book showed.
TEST_F(MarketAtBothPeers, AScriptedMoveIsATradeOfTheOneMarketOnceTheStockIsWatched)
{
    MarketFeed market(Market(200));
    SimOrderDesk desk(*script_, sim_);
    desk.Trade(market);
    desk.SetFillDelay(1);
    MarketBroker atBroker(*script_, sim_, market);
    RelayServer relay(RelayOptions{});
    MarketRelay atRelay(relay, market);
    RelayTestClient ui(relay.Port());
    ui.Send("<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>1234</OVSEQ><MOBILE>2</MOBILE></PKT>");
    ui.Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE></P_SHOCODE></PKT>");
    ASSERT_TRUE(ui.WaitFor([](auto& ps) {
        return std::any_of(ps.begin(), ps.end(), [](auto& p) { return RelayServer::Kind(p) == 3003; });
    }));

    const std::filesystem::path day =
        std::filesystem::temp_directory_path() / ("sim-watch-day-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(day) << "hold 005930 35 72000\nwatch 005930\n0 quote 005930 71500 ask=71600 bid=71500\n"
                          "300 quote 005930 69700 ask=69800 bid=69700 bidqty=20\n"
                          "2500 quote 005930 69800 ask=69800 bid=69700\n";
    SimScriptPlayer player(desk, *script_);
    ASSERT_TRUE(player.Play(day));
    std::filesystem::remove(day);
    market.Start();
    PumpUntil([] { return false; }, 500ms);
    EXPECT_FALSE(player.Played()) << "the script waits for the stock to be watched";
    EXPECT_EQ(desk.Fills().size(), 0u);

    std::vector<int> fed;  // the prices of the broker's trade records of 005930
    caller.onMessage = [&](const Msg& m) {
        if (m.msg != 1028)
            return;
        const auto* b = reinterpret_cast<const RealDataBlock*>(m.l);
        const std::string data(b->data, std::size_t(b->dataLength));
        if (std::string(b->code, 3) == "S3_" && data.size() >= marketwire::kTradeRecordSize &&
            data.substr(216, 6) == "005930")
            fed.push_back(std::stoi(data.substr(25, 8)));
    };
    ASSERT_EQ(feed_->AdviseRealData(caller.handle(), "S3_", "005930", 6), 1);
    // The walk's trades reach the client from its registration on; the script's from its start.
    ASSERT_TRUE(PumpUntil([&] { return std::find(fed.begin(), fed.end(), 69700) != fed.end(); }, 10s));

    // A market sell of the held shares takes the bid the book shows: 20 at 69,700, the rest below.
    SimTrRequest req;
    req.body = NewOrder(35, 0, '1', "03");
    std::string message, data;
    ASSERT_TRUE(script_->onNewOrder(req, message, data));
    ASSERT_TRUE(PumpUntil([&] {
        std::int64_t filled = 0;
        for (const auto& f : desk.Fills())
            filled += f.qty;
        return filled == 35;
    }));
    const auto fills = desk.Fills();
    EXPECT_EQ(fills[0].qty, 20);
    EXPECT_EQ(fills[0].price, 69700);
    for (const auto& f : fills)
        EXPECT_LT(f.price, 69700 + 1);

    // While the script played only its prices traded, at the broker's feed and at the relay.
    ASSERT_TRUE(PumpUntil([&] { return player.Played(); }, 10s));
    const auto scripted = [](const std::vector<int>& prices) {
        const auto at = std::find(prices.begin(), prices.end(), 69700);
        return at == prices.begin() || prices.end() - at < 2 ? std::vector<int>() : std::vector<int>(at - 1, at + 2);
    };
    ASSERT_TRUE(PumpUntil([&] { return !scripted(fed).empty(); }));
    EXPECT_EQ(scripted(fed), (std::vector<int>{71500, 69700, 69800}));
    const auto shown = [&] {
        std::vector<int> prices;
        for (const auto& p : ui.Packets())
            if (RelayServer::Tag(p, "RES").value_or("") == "CPRC") {
                const std::string d = RelayServer::Tag(p, "DATA").value_or("");
                std::vector<std::string> f;
                for (std::size_t at = 0, bar; (bar = d.find('|', at)) != std::string::npos; at = bar + 1)
                    f.push_back(d.substr(at, bar - at));
                prices.push_back(f.size() > 4 ? std::stoi(f[4]) : 0);
            }
        return prices;
    };
    // The relay's session reads on its own: its quotes may come a little after the broker's feed.
    ASSERT_TRUE(PumpUntil([&] { return !scripted(shown()).empty(); }));
    EXPECT_EQ(scripted(shown()), (std::vector<int>{71500, 69700, 69800}));

    // Let go, the stock trades like any other.
    const std::size_t before = fed.size();
    EXPECT_TRUE(PumpUntil([&] { return fed.size() > before + 3; }, 10s));
    caller.onMessage = nullptr;
    market.Stop();
}

}  // namespace
