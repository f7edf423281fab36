// The relay server playing the market to clients over loopback: the stock master after the
// login, the snapshot of the stock made current, and then the quotes, order books and indexes of
// what each session registered for, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "RelayTag.h"
#include "RelayTestClient.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketRelay.h"
#include "sim/market/MarketWire.h"
#include "sim/relay/RelayServer.h"
#include "stand-ins/OVCommDEC/DecCodec.h"

using namespace std::chrono_literals;

namespace {

int Count(const std::vector<std::string>& packets, const std::string& res, const std::string& code = {})
{
    int n = 0;
    for (const auto& p : packets)
        n += RelayServer::Kind(p) == 2002 && Tag(p, "RES") == res &&
             (code.empty() || Tag(p, "STKCD") == code || Tag(p, "UPCODE") == code);
    return n;
}

// The snapshot's price map by price: (bid quantity, ask quantity); every line's time is `time`.
std::map<int, std::pair<int, int>> PriceMap(const std::string& text, int time)
{
    std::map<int, std::pair<int, int>> out;
    for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
        int t = 0, price = 0, bid = 0, ask = 0;
        EXPECT_EQ(std::sscanf(text.c_str() + at, "%d|%d|%d|%d", &t, &price, &bid, &ask), 4);
        EXPECT_EQ(t, time);
        out[price] = {bid, ask};
    }
    return out;
}

class MarketAtRelay : public ::testing::Test {
protected:
    void SetUp() override
    {
        MarketConfig c;
        c.seed = 7;
        c.stocks = 300;
        c.rate = 10;
        feed_ = std::make_unique<MarketFeed>(c);
        feed_->AddListener([this](const MarketEvent& e) {
            if (e.kind == MarketEvent::Kind::Trade)
                trades_.push_back(e.quote);
        });
        relay_ = std::make_unique<RelayServer>(RelayOptions{});
        market_ = std::make_unique<MarketRelay>(*relay_, *feed_);
    }
    void TearDown() override
    {
        feed_->Stop();
        market_.reset();
        relay_.reset();
    }
    // A user-interface session logged in, with the stock master received.
    std::unique_ptr<RelayTestClient> LoggedIn()
    {
        auto c = std::make_unique<RelayTestClient>(relay_->Port());
        EXPECT_TRUE(c->Connected());
        c->Send("<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>1234</OVSEQ><MOBILE>2</MOBILE></PKT>");
        EXPECT_TRUE(c->WaitFor([](auto& ps) {
            return std::any_of(ps.begin(), ps.end(), [](auto& p) { return RelayServer::Kind(p) == 3002; });
        }));
        return c;
    }
    // Sends a packet and gives what came for it, up to and with the first packet of kind `until`.
    static std::vector<std::string> Ask(RelayTestClient& c, const std::string& text, int until)
    {
        const std::size_t before = c.Packets().size();
        c.Send(text);
        EXPECT_TRUE(c.WaitFor([&](auto& ps) {
            return std::any_of(ps.begin() + std::ptrdiff_t(before), ps.end(),
                               [&](auto& p) { return RelayServer::Kind(p) == until; });
        }));
        const auto ps = c.Packets();
        return std::vector<std::string>(ps.begin() + std::ptrdiff_t(before), ps.end());
    }

    std::unique_ptr<MarketFeed> feed_;
    std::unique_ptr<RelayServer> relay_;
    std::unique_ptr<MarketRelay> market_;
    std::vector<MarketQuote> trades_;  // the feed's thread only (Advance on the test thread)
};

TEST_F(MarketAtRelay, TheLoginBringsTheStockMasterAndTheCurrentStockItsSnapshot)
{
    auto c = LoggedIn();
    const auto packets = c->Packets();
    ASSERT_EQ(RelayServer::Kind(packets[0]), 1);
    EXPECT_EQ(Tag(packets[0], "RTN"), "OK");
    const auto master =
        std::find_if(packets.begin(), packets.end(), [](auto& p) { return RelayServer::Kind(p) == 3002; });
    const std::string lines = ovdec::Decode(Tag(*master, "DATA")).value_or("");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 300);
    EXPECT_NE(lines.find("<SHCODE>035720</SHCODE><HNAME>카카오</HNAME>"), std::string::npos);

    feed_->Advance(500);
    c->Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE></P_SHOCODE><MARKET>1</MARKET><SOC>1</SOC>"
            "<PXR>1</PXR></PKT>");
    // The snapshot, then (PXR 1) the day's book samples.
    ASSERT_TRUE(c->WaitFor([](auto& ps) { return RelayServer::Kind(ps.back()) == 3015; }));
    const auto answered = c->Packets();
    const std::string snap = answered[answered.size() - 2];
    const MarketQuote now = feed_->Model().Quote(feed_->Model().Find("005930"));
    EXPECT_EQ(Tag(snap, "SHCODE"), "005930");
    EXPECT_EQ(Tag(snap, "HNAME"), "삼성전자");
    EXPECT_EQ(Tag(snap, "CPKT"), marketwire::QuoteText(now));
    EXPECT_EQ(Tag(snap, "HPKT"), marketwire::LevelText(now));
    // The tile's mini chart: 50 days, newest first, today's from the last trade.
    const std::string days = Tag(snap, "DAY50");
    EXPECT_EQ(std::count(days.begin(), days.end(), '\n'), 50);
    int date = 0, open = 0, high = 0, low = 0, close = 0;
    long long volume = 0;
    ASSERT_EQ(std::sscanf(days.c_str(), "%d|%d|%d|%d|%d|%lld", &date, &open, &high, &low, &close, &volume), 6);
    EXPECT_EQ(std::vector<long long>({open, high, low, close, volume}),
              std::vector<long long>({now.open, now.high, now.low, now.price, now.volume}));
    // The price map: every price of the grid from the lower to the upper limit, each with both
    // quantities, the book's levels with the book's.
    const MarketStock& samsung = feed_->Model().Stocks()[std::size_t(now.stock)];
    const auto map = PriceMap(Tag(snap, "HMAP"), now.time);
    std::vector<int> grid;
    for (int p = samsung.lowerLimit; p <= samsung.upperLimit; p += samsung.TickUp(p))
        grid.push_back(p);
    std::vector<int> prices;
    for (const auto& [price, qty] : map) {
        prices.push_back(price);
        EXPECT_GT(qty.first, 0) << price;
        EXPECT_GT(qty.second, 0) << price;
    }
    EXPECT_EQ(prices, grid);
    for (std::size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(map.at(now.askPrices[k]).second, now.askQty[k]);
        EXPECT_EQ(map.at(now.bidPrices[k]).first, now.bidQty[k]);
    }

    // A code the market does not list gets no snapshot and no quotes. The session answers its
    // packets in order, so the keep-alive's answer comes after the 3003 took effect.
    const auto keepAlive = [&](int n) {
        c->Send("<PKT><GBN>900000</GBN></PKT>");
        return c->WaitFor([n](auto& ps) {
            return std::count_if(ps.begin(), ps.end(), [](auto& p) { return RelayServer::Kind(p) == 900000; }) == n;
        });
    };
    c->Send("<PKT><GBN>3003</GBN><SHCODE>999999</SHCODE><P_SHOCODE>005930</P_SHOCODE></PKT>");
    ASSERT_TRUE(keepAlive(1));
    feed_->Advance(300);
    ASSERT_TRUE(keepAlive(2));
    const auto after = c->Packets();
    EXPECT_EQ(Count(after, "CPRC"), 0);
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](auto& p) { return RelayServer::Kind(p) == 3003; }), 1);
}

TEST_F(MarketAtRelay, EachSessionGetsTheQuotesOfTheCodesItRegisteredAndNothingElse)
{
    auto a = LoggedIn();
    auto b = LoggedIn();
    // a: the current stock 005930; b: its balance pane holds 000660 and 035720, and the indexes.
    a->Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE></P_SHOCODE></PKT>");
    b->Send("<PKT><GBN>3025</GBN><SHCODES>000660|035720|</SHCODES></PKT>");
    b->Send("<PKT><GBN>3021</GBN><UPCODES>001|301</UPCODES></PKT>");
    ASSERT_TRUE(a->WaitFor([](auto& ps) { return RelayServer::Kind(ps.back()) == 3003; }));
    ASSERT_TRUE(b->WaitFor([](auto& ps) { return Count(ps, "JISU") == 2; }));
    ASSERT_TRUE(b->WaitFor([](auto& ps) {
        return std::any_of(ps.begin(), ps.end(), [](auto& p) { return RelayServer::Kind(p) == 3025; });
    }));
    EXPECT_EQ(market_->Codes(1), (std::set<std::string>{"005930"}));

    ASSERT_EQ(feed_->Advance(3000), 3000);  // five minutes of market time
    std::map<std::string, int> traded;
    for (const auto& t : trades_)
        ++traded[t.code];
    ASSERT_GT(traded["005930"], 10);
    ASSERT_GT(traded["000660"], 10);

    ASSERT_TRUE(a->WaitFor([&](auto& ps) { return Count(ps, "CPRC") == traded["005930"]; }));
    ASSERT_TRUE(b->WaitFor([&](auto& ps) {
        return Count(ps, "CPRC") == traded["000660"] + traded["035720"] && Count(ps, "JISU") == 2 + 2 * 300;
    }));
    const auto pa = a->Packets(), pb = b->Packets();
    EXPECT_EQ(Count(pa, "CPRC", "005930"), traded["005930"]);
    EXPECT_EQ(Count(pa, "HOGA", "005930"), traded["005930"]);  // the order book of the current stock
    EXPECT_EQ(Count(pa, "JISU"), 0);
    EXPECT_EQ(Count(pb, "HOGA"), 0);
    EXPECT_EQ(Count(pb, "CPRC", "000660"), traded["000660"]);

    // The quotes are the trades, in order, with the figures the market had.
    std::vector<std::string> sent, want;
    for (const auto& p : pa)
        if (Count({p}, "CPRC"))
            sent.push_back(Tag(p, "DATA"));
    for (const auto& t : trades_)
        if (t.code == "005930")
            want.push_back(marketwire::QuoteText(t));
    EXPECT_EQ(sent, want);

    // Making another stock current moves a's quotes to it.
    a->Send("<PKT><GBN>3003</GBN><SHCODE>000660</SHCODE><P_SHOCODE>005930</P_SHOCODE></PKT>");
    ASSERT_TRUE(a->WaitFor([](auto& ps) { return RelayServer::Kind(ps.back()) == 3003; }));
    trades_.clear();
    const int before = Count(a->Packets(), "CPRC");
    feed_->Advance(1000);
    traded.clear();
    for (const auto& t : trades_)
        ++traded[t.code];
    ASSERT_TRUE(a->WaitFor([&](auto& ps) { return Count(ps, "CPRC") == before + traded["000660"]; }));
    EXPECT_EQ(Count(a->Packets(), "CPRC", "005930"), int(want.size()));
}

// ovsim's own stepping thread: quotes arrive with nobody stepping by hand.
TEST_F(MarketAtRelay, TheRunningFeedPushesQuotesOfItsOwnAccord)
{
    auto a = LoggedIn();
    a->Send("<PKT><GBN>3021</GBN><UPCODES>001|301</UPCODES></PKT>");
    ASSERT_TRUE(a->WaitFor([](auto& ps) { return Count(ps, "JISU") == 2; }));
    feed_->Start();
    // Ten trades a second: an index update every market second.
    EXPECT_TRUE(a->WaitFor([](auto& ps) { return Count(ps, "JISU", "001") >= 3; }, 20s));
    feed_->Stop();
}

// A category request is answered with one packet per stock of the list, then its end; the
// session then gets the quotes of the listed stocks.
TEST_F(MarketAtRelay, ACategoryRequestListsItsStocksAndTheirQuotesFollow)
{
    auto c = LoggedIn();
    ASSERT_EQ(feed_->Advance(3000), 3000);
    c->Send("<PKT><GBN>3014</GBN><P_SHCODES></P_SHCODES><IDX>3004</IDX><MARKET>2</MARKET><CHK>0</CHK></PKT>");
    ASSERT_TRUE(c->WaitFor([](auto& ps) { return RelayServer::Kind(ps.back()) == 3014; }));
    std::vector<std::string> list;
    for (const auto& p : c->Packets())
        if (RelayServer::Kind(p) == 3004)
            list.push_back(p);
    ASSERT_EQ(int(list.size()), MarketRelay::kCategorySize);
    const std::string end = c->Packets().back();
    EXPECT_EQ(Tag(end, "END"), std::to_string(list.size()));
    ASSERT_EQ(Tag(end, "DT").size(), 14u);
    EXPECT_EQ(Tag(end, "DT").substr(8), "090500");  // 3,000 trades at 10 a second
    double lastRate = 1e9;
    std::set<std::string> codes;
    for (const auto& p : list) {
        EXPECT_EQ(Tag(p, "MARKET"), "2");
        const std::string cpkt = Tag(p, "CPKT");
        EXPECT_EQ(cpkt.substr(cpkt.size() - 6), Tag(p, "SHCODE"));
        std::vector<std::string> f;
        for (std::size_t at = 0, bar; (bar = cpkt.find('|', at)) != std::string::npos; at = bar + 1)
            f.push_back(cpkt.substr(at, bar - at));
        const double rate = std::stod(f[3]);
        EXPECT_GT(rate, 0);
        EXPECT_LE(rate, lastRate);  // the biggest risers first
        lastRate = rate;
        codes.insert(Tag(p, "SHCODE"));
    }
    EXPECT_EQ(market_->Codes(1), codes);

    trades_.clear();
    const int before = Count(c->Packets(), "CPRC");
    feed_->Advance(2000);
    int listed = 0;
    for (const auto& t : trades_)
        listed += codes.count(t.code) > 0;
    ASSERT_GT(listed, 0);
    EXPECT_TRUE(c->WaitFor([&](auto& ps) { return Count(ps, "CPRC") == before + listed; }));

    // A watch-list group's list is the codes it names, in the market or not.
    c->Send("<PKT><GBN>3014</GBN><P_SHCODES></P_SHCODES><IDX>3009</IDX><SHCODES>005930,999999,000660,</SHCODES></PKT>");
    ASSERT_TRUE(c->WaitFor([](auto& ps) {
        return std::count_if(ps.begin(), ps.end(), [](auto& p) { return RelayServer::Kind(p) == 3014; }) == 2;
    }));
    EXPECT_EQ(Tag(c->Packets().back(), "END"), "2");
    EXPECT_EQ(market_->Codes(1), (std::set<std::string>{"000660", "005930"}));
}

// Every list that puts stocks in tiles carries what a tile draws, as the rest of the relay tells it
// of the stock: the snapshot's 50 days (DAY50) and the strip (PXR_YMD), the last ten days'
// reverse-chart values, newest first, which the list's refresh (3024) sends again.
TEST_F(MarketAtRelay, EveryStockOfATileListCarriesItsDaysAndItsStrip)
{
    auto c = LoggedIn();
    ASSERT_EQ(feed_->Advance(3000), 3000);
    const auto ask = [&](const std::string& text, int until) { return Ask(*c, text, until); };
    const struct {
        const char* name;
        int category;
        std::string tags;
    } lists[] = {
        {"박스권", 3005, "<MARKET>0</MARKET><CHK>0</CHK>"},
        {"재료종목", 3006, "<MARKET>1</MARKET><CHK>0</CHK>"},
        {"신규상장", 3008, "<MARKET>0</MARKET><CHK>0</CHK>"},
        {"현재역상", 3007, "<MARKET>2</MARKET><CHK>0</CHK>"},
        {"알람종목", 3010, "<SHCODES>005930|000660|</SHCODES>"},
        {"관심종목", 3009, "<SHCODES>035720,069500,</SHCODES>"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        std::map<std::string, std::string> strips;
        std::string codes;
        for (const std::string& p : ask("<PKT><GBN>3014</GBN><P_SHCODES></P_SHCODES><IDX>" +
                                            std::to_string(list.category) + "</IDX>" + list.tags + "</PKT>",
                                        3014)) {
            if (RelayServer::Kind(p) != list.category)
                continue;
            const std::string code = Tag(p, "SHCODE");
            SCOPED_TRACE(code);
            const auto snapshot = ask("<PKT><GBN>3003</GBN><SHCODE>" + code + "</SHCODE></PKT>", 3003);
            const std::string days = Tag(p, "DAY50");
            EXPECT_EQ(days, Tag(snapshot.back(), "DAY50"));
            EXPECT_EQ(std::count(days.begin(), days.end(), '\n'), 50);
            // The strip: the reverse chart's newest ten values.
            std::string pxr;
            for (const std::string& a : ask("<PKT><GBN>3011</GBN><STKCD>" + code +
                                                "</STKCD><TM>PXR</TM><CHART_ID>7</CHART_ID><CNT>10</CNT></PKT>",
                                            3011)) {
                const std::string bars = ovdec::Decode(Tag(a, "DATA")).value_or("");
                for (std::size_t at = 0, nl; (nl = bars.find('\n', at)) != std::string::npos; at = nl + 1) {
                    const std::size_t value = bars.find('|', at) + 1;
                    pxr += (pxr.empty() ? "" : ",") + bars.substr(value, bars.find('|', value) - value);
                }
            }
            EXPECT_EQ(Tag(p, "PXR_YMD"), pxr);
            EXPECT_EQ(std::count(pxr.begin(), pxr.end(), ','), 9);
            strips[code] = Tag(p, "PXR_YMD");
            codes += code + "|";
        }
        ASSERT_EQ(strips.size(), list.category >= 3009 ? 2u : std::size_t(MarketRelay::kCategorySize));
        const auto refresh = ask("<PKT><GBN>3024</GBN><SHCODES>" + codes + "</SHCODES></PKT>", 3024);
        std::string expected;
        for (const auto& [code, strip] : strips)
            expected += code + "|" + strip + "\n";
        EXPECT_EQ(Tag(refresh.back(), "DATA"), expected);
    }
}

// Each stock of a list the market chooses carries the price at which the market caught it there
// (PRC): a price the stock really traded at today, on its grid, between the day's low and high, and
// the same price again on every later answer.
TEST_F(MarketAtRelay, EveryCaughtStockCarriesAPriceItTradedAtWhenItEnteredTheList)
{
    auto c = LoggedIn();
    std::map<std::string, std::set<int>> traded;  // code -> the prices it traded at
    const auto play = [&](int steps) {
        ASSERT_EQ(feed_->Advance(steps), steps);
        for (const MarketQuote& t : trades_)
            traded[t.code].insert(t.price);
        trades_.clear();
    };
    // The list's rows: code -> (PRC, CPKT fields).
    const auto ask = [&](int category, const std::string& tags) {
        std::map<std::string, std::pair<int, std::vector<std::string>>> rows;
        for (const std::string& p : Ask(*c,
                                        "<PKT><GBN>3014</GBN><P_SHCODES></P_SHCODES><IDX>" + std::to_string(category) +
                                            "</IDX>" + tags + "</PKT>",
                                        3014)) {
            if (RelayServer::Kind(p) != category)
                continue;
            std::vector<std::string> f;
            const std::string cpkt = Tag(p, "CPKT") + "|";
            for (std::size_t at = 0, bar; (bar = cpkt.find('|', at)) != std::string::npos; at = bar + 1)
                f.push_back(cpkt.substr(at, bar - at));
            rows[Tag(p, "SHCODE")] = {std::atoi(Tag(p, "PRC").c_str()), f};
        }
        EXPECT_FALSE(rows.empty());
        return rows;
    };
    const struct {
        const char* name;
        int category;
        std::string tags;
    } lists[] = {
        {"급등주", 3004, "<MARKET>0</MARKET><CHK>0</CHK>"},
        {"박스권", 3005, "<MARKET>0</MARKET><CHK>0</CHK>"},
        {"재료종목", 3006, "<MARKET>1</MARKET><CHK>0</CHK>"},
        {"급등주 코스닥 매수우위", 3004, "<MARKET>2</MARKET><CHK>1</CHK>"},
    };
    std::map<std::string, std::map<std::string, int>> first;  // list -> code -> PRC of the first answer
    for (int round = 0; round < 2; ++round) {
        play(round == 0 ? 3000 : 6000);  // five minutes, then ten more
        for (const auto& list : lists) {
            SCOPED_TRACE(std::string(list.name) + " round " + std::to_string(round));
            for (const auto& [code, row] : ask(list.category, list.tags)) {
                SCOPED_TRACE(code);
                const auto& [prc, f] = row;
                const MarketStock& s = feed_->Model().Stocks()[std::size_t(feed_->Model().Find(code))];
                ASSERT_GT(prc, 0);
                EXPECT_TRUE(s.OnTick(prc));
                EXPECT_GE(prc, std::stoi(f[10]));  // the day's low
                EXPECT_LE(prc, std::stoi(f[8]));   // and high
                EXPECT_TRUE(traded[code].count(prc));
                if (const auto kept = first[list.name].find(code); kept != first[list.name].end())
                    EXPECT_EQ(prc, kept->second);  // caught once, for the day
                else if (round == 0)
                    first[list.name][code] = prc;
            }
        }
    }
}

// The lists the market chooses: each stock meets the category's rule, best first, of the market asked.
TEST(MarketCategories, EachListKeepsItsRuleAndOrder)
{
    MarketConfig config;
    config.seed = 12;
    config.stocks = 600;
    MarketFeed feed(config);
    feed.Advance(20000);
    const MarketModel& m = feed.Model();
    const auto quotes = m.Quotes();
    const struct {
        int category, market;
        bool strong;
        std::function<bool(const MarketQuote&)> rule;
        std::function<double(const MarketQuote&)> key;  // falls along the list
    } cases[] = {
        {3004, 0, false, [](auto& q) { return q.changeRate > 0; }, [](auto& q) { return q.changeRate; }},
        {3016, 1, false, [](auto& q) { return q.changeRate > 0; }, [](auto& q) { return q.changeRate; }},
        {3005, 0, false, [](auto& q) { return std::fabs(q.changeRate) < 1; }, [](auto& q) { return double(q.volume); }},
        {3006, 2, false, [](auto& q) { return q.step >= 0; }, [](auto& q) { return double(q.tradeValue); }},
        {3007, 0, false, [](auto& q) { return q.changeRate < 0; }, [](auto& q) { return -q.changeRate; }},
        {3004, 0, true, [](auto& q) { return q.changeRate > 0 && q.buyVolume > q.sellVolume; },
         [](auto& q) { return q.changeRate; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + " market " + std::to_string(c.market));
        const auto list = MarketRelay::CategoryStocks(m, c.category, c.market, c.strong);
        ASSERT_EQ(int(list.size()), MarketRelay::kCategorySize);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const MarketQuote& q = quotes[std::size_t(list[i])];
            EXPECT_TRUE(c.rule(q)) << q.code;
            EXPECT_TRUE(c.market == 0 || m.Stocks()[std::size_t(q.stock)].market == c.market);
            if (i) {
                EXPECT_LE(c.key(q), c.key(quotes[std::size_t(list[i - 1])]));
            }
        }
        // Nothing left out ranks above the last one listed.
        const double last = c.key(quotes[std::size_t(list.back())]);
        for (const MarketQuote& q : quotes)
            if (q.step >= 0 && c.rule(q) && (c.market == 0 || m.Stocks()[std::size_t(q.stock)].market == c.market) &&
                std::find(list.begin(), list.end(), q.stock) == list.end()) {
                EXPECT_LE(c.key(q), last) << q.code;
            }
    }
    // The newest listings are the end of the master, funds left out.
    const auto newest = MarketRelay::CategoryStocks(m, 3008, 0, false);
    ASSERT_EQ(int(newest.size()), MarketRelay::kCategorySize);
    for (std::size_t i = 1; i < newest.size(); ++i)
        EXPECT_LT(newest[i], newest[i - 1]);
    for (int s : newest)
        EXPECT_EQ(m.Stocks()[std::size_t(s)].etf, 0);
}

// A chart request: day bars newest first, today's from the last trade, the day before closing
// at the stock's previous close, each bar whole (high and low around open and close, prices on
// the tick grid); the same bars again for the same request.
TEST_F(MarketAtRelay, AChartRequestIsAnsweredWithDayBarsEndingAtTheLastTrade)
{
    auto c = LoggedIn();
    feed_->Advance(300);
    const MarketModel& m = feed_->Model();
    const int stock = m.Find("005930");
    const MarketStock& s = m.Stocks()[std::size_t(stock)];
    auto ask = [&](const char* period, int id, int count) {
        const std::size_t before = c->Packets().size();
        c->Send("<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>" + std::string(period) + "</TM><CHART_ID>" +
                std::to_string(id) + "</CHART_ID><CNT>" + std::to_string(count) + "</CNT></PKT>");
        EXPECT_TRUE(c->WaitFor([&](auto& ps) { return ps.size() > before && RelayServer::Kind(ps.back()) == 3011; }));
        return c->Packets().back();
    };
    const std::string answer = ask("D", 1, 400);
    EXPECT_EQ(Tag(answer, "CHART_ID"), "1");
    EXPECT_EQ(Tag(answer, "TM"), "D");
    const MarketQuote now = m.Quote(stock);
    EXPECT_EQ(Tag(answer, "CPKT"), marketwire::QuoteText(now));
    const std::string data = ovdec::Decode(Tag(answer, "DATA")).value_or("");
    struct Bar {
        int date, time, open, high, low, close;
        long long volume;
    };
    std::vector<Bar> bars;
    for (std::size_t at = 0, nl; (nl = data.find('\n', at)) != std::string::npos; at = nl + 1) {
        Bar b{};
        ASSERT_EQ(std::sscanf(data.substr(at, nl - at).c_str(), "%d|%d|%d|%d|%d|%d|%lld", &b.date, &b.time, &b.open,
                              &b.high, &b.low, &b.close, &b.volume),
                  7);
        bars.push_back(b);
    }
    ASSERT_EQ(bars.size(), 400u);
    if (now.step >= 0) {
        EXPECT_EQ(bars[0].close, now.price);
        EXPECT_EQ(bars[1].close, s.prevClose);
    } else {
        EXPECT_EQ(bars[0].close, s.prevClose);
    }
    for (std::size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(i);
        const Bar& b = bars[i];
        EXPECT_GT(b.date, 19000101);
        if (i > 0) {
            EXPECT_LT(b.date, bars[i - 1].date);
        }
        // A past day closes where the next day opened.
        if (i >= (now.step >= 0 ? 2u : 1u)) {
            EXPECT_EQ(b.close, bars[i - 1].open);
        }
        EXPECT_GE(b.high, std::max(b.open, b.close));
        EXPECT_LE(b.low, std::min(b.open, b.close));
        EXPECT_GT(b.low, 0);
        EXPECT_TRUE(s.OnTick(b.open) && s.OnTick(b.close));
    }
    // The period and the id come back as asked; the bars are the same.
    const std::string again = ask("D", 7, 60);
    EXPECT_EQ(Tag(again, "CHART_ID"), "7");
    EXPECT_EQ(Tag(again, "TM"), "D");
    const std::string data60 = ovdec::Decode(Tag(again, "DATA")).value_or("");
    EXPECT_EQ(std::count(data60.begin(), data60.end(), '\n'), 60);
    EXPECT_EQ(data.substr(0, data60.size()), data60);
    // An unknown stock gets no answer; the next request still does.
    c->Send("<PKT><GBN>3011</GBN><STKCD>999999</STKCD><TM>D</TM><CHART_ID>1</CHART_ID><CNT>10</CNT></PKT>");
    EXPECT_EQ(Tag(ask("D", 2, 5), "CHART_ID"), "2");
}

// A part that plays a kind of its own adds its handler to the relay's table: the packets of that
// kind reach it after the server's own answer, in the order the parts were added, until it is
// taken off; other kinds never do.
TEST_F(MarketAtRelay, APartAnswersItsKindThroughTheRelaysTableUntilItIsTakenOff)
{
    const auto answer = [this](const std::string& name) {
        return [this, name](int session, const std::string& text) {
            relay_->PushTo(session,
                           "<PKT><GBN>3018</GBN><BY>" + name + "</BY><SEQ>" + Tag(text, "SEQ") + "</SEQ></PKT>");
        };
    };
    const int first = relay_->AddKindHandler(3018, answer("first"));
    const int second = relay_->AddKindHandler(3018, answer("second"));
    auto c = LoggedIn();
    const auto answers = [](const std::vector<std::string>& packets) {
        std::vector<std::string> by;
        for (const auto& p : packets)
            if (RelayServer::Kind(p) == 3018)
                by.push_back(Tag(p, "BY") + Tag(p, "SEQ"));
        return by;
    };
    c->Send("<PKT><GBN>3018</GBN><SEQ>1</SEQ></PKT>");
    c->Send("<PKT><GBN>3019</GBN><SEQ>2</SEQ></PKT>");
    ASSERT_TRUE(c->WaitFor([&](auto& ps) { return answers(ps).size() == 2; }));
    relay_->RemoveKindHandler(first);
    c->Send("<PKT><GBN>3018</GBN><SEQ>3</SEQ></PKT>");
    ASSERT_TRUE(c->WaitFor([&](auto& ps) { return answers(ps).size() == 3; }));
    relay_->RemoveKindHandler(second);
    EXPECT_EQ(answers(c->Packets()), (std::vector<std::string>{"first1", "second1", "second3"}));
}

// The ladder shows ten levels a side from the order book and continues ten more from the
// snapshot's price map, one tick after the other: however far the price goes after the snapshot
// (here 3 % over the close, then 3 % under it), the map holds the ten prices beyond the book's tenth
// level on both sides.
TEST_F(MarketAtRelay, TheLadderContinuesTenLevelsBeyondTheBookWhereverThePriceMoves)
{
    auto c = LoggedIn();
    c->Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE></P_SHOCODE></PKT>");
    ASSERT_TRUE(c->WaitFor([](auto& ps) { return RelayServer::Kind(ps.back()) == 3003; }));
    const std::string snap = c->Packets().back();
    const MarketModel& model = feed_->Model();
    const int stock = model.Find("005930");
    const MarketStock& s = model.Stocks()[std::size_t(stock)];
    const auto map = PriceMap(Tag(snap, "HMAP"), model.Quote(stock).time);
    const int close = s.prevClose;
    for (const int target : {close * 103 / 100, close * 97 / 100}) {
        ASSERT_TRUE(feed_->Place("005930", target, 0, 0, 0, 0));
        feed_->Advance(50);
        // The book the relay's level line (HOGA) carries now.
        const MarketQuote q = model.Quote(stock);
        SCOPED_TRACE(q.price);
        ASSERT_GT(std::abs(q.price - close) * 100, close * 2) << "the price went " << target;
        int ask = q.askPrices[9], bid = q.bidPrices[9];
        for (int k = 0; k < 10; ++k) {
            ask += s.TickUp(ask);
            bid -= s.TickDown(bid);
            ASSERT_TRUE(map.count(ask) && map.at(ask).second > 0) << "no ask row at " << ask;
            ASSERT_TRUE(map.count(bid) && map.at(bid).first > 0) << "no bid row at " << bid;
        }
    }
}

}  // namespace
