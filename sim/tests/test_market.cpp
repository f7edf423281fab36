// The simulated market: its stock master, the walk's determinism, ticks and limits over a whole
// day, the rate and the other command-line options, and the wire forms read back by the product's
// own quote parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "common/numbers/TickSize.h"
#include "common/records/CPKT.h"
#include "sim/base/SimOptions.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketHistory.h"
#include "sim/market/MarketWire.h"
#include "stand-ins/OVCommDEC/DecCodec.h"

namespace {

MarketConfig Config(std::uint64_t seed, int stocks, int rate = 20)
{
    MarketConfig c;
    c.seed = seed;
    c.stocks = stocks;
    c.rate = rate;
    return c;
}

// What a trade looks like from outside, for comparing two runs.
std::string Fingerprint(const MarketQuote& q)
{
    return std::to_string(q.step) + " " + q.code + " " + std::to_string(q.time) + " " + std::to_string(q.price) + " " +
           std::to_string(q.tradeVolume) + " " + q.tradeSide;
}

}  // namespace

TEST(MarketStocks, TheMasterHasBothMarketsFundsAndUniqueCodesAndNames)
{
    const auto stocks = MakeStockMaster(1, 2500);
    ASSERT_EQ(stocks.size(), 2500u);
    std::set<std::string> codes, names;
    std::map<int, int> perMarket;
    int funds = 0, preferred = 0;
    for (const MarketStock& s : stocks) {
        SCOPED_TRACE(s.code + " " + s.name);
        ASSERT_EQ(s.code.size(), 6u);
        EXPECT_EQ(s.code.find_first_not_of("0123456789"), std::string::npos);
        EXPECT_TRUE(codes.insert(s.code).second);
        EXPECT_TRUE(names.insert(s.name).second);
        EXPECT_FALSE(s.name.empty());
        EXPECT_TRUE(s.market == 1 || s.market == 2);
        ++perMarket[s.market];
        funds += s.etf;
        preferred += s.code.back() == '5';
        EXPECT_TRUE(s.OnTick(s.prevClose));
        EXPECT_EQ(ov::RoundToTick(s.prevClose, s.market, s.etf), s.prevClose);
        EXPECT_TRUE(s.OnTick(s.upperLimit));
        EXPECT_TRUE(s.OnTick(s.lowerLimit));
        EXPECT_LE(std::int64_t(s.upperLimit) * 10, std::int64_t(s.prevClose) * 13);
        EXPECT_GE(std::int64_t(s.lowerLimit) * 10, std::int64_t(s.prevClose) * 7);
        EXPECT_GT(s.weight, 0);
    }
    EXPECT_GT(perMarket[1], 600);
    EXPECT_GT(perMarket[2], 1200);
    EXPECT_GT(funds, 100);
    EXPECT_GT(preferred, 20);
    // The stocks the fixtures name are there under their names.
    const std::map<std::string, std::string> anchors = {
        {"005930", "삼성전자"}, {"000660", "SK하이닉스"}, {"035720", "카카오"}, {"069500", "KODEX 200"}};
    for (const auto& [code, name] : anchors) {
        auto it = std::find_if(stocks.begin(), stocks.end(), [&](const MarketStock& s) { return s.code == code; });
        ASSERT_NE(it, stocks.end()) << code;
        EXPECT_EQ(it->name, name);
    }
    EXPECT_EQ(stocks[0].prevClose, 71500);

    // The same seed gives the same master, another seed another one.
    const auto again = MakeStockMaster(1, 2500);
    const auto other = MakeStockMaster(2, 2500);
    int sameCodes = 0, differentCodes = 0;
    for (std::size_t i = 0; i < stocks.size(); ++i) {
        sameCodes += again[i].code == stocks[i].code && again[i].name == stocks[i].name &&
                     again[i].prevClose == stocks[i].prevClose;
        differentCodes += other[i].code != stocks[i].code;
    }
    EXPECT_EQ(sameCodes, 2500);
    EXPECT_GT(differentCodes, 2000);
}

TEST(MarketStocks, DailyLimitsAreTheTicksWithinThirtyPercent)
{
    const struct {
        int prevClose, market, etf, upper, lower;
    } cases[] = {
        {10000, 1, 0, 13000, 7000},   // both on ticks already
        {71500, 1, 0, 92900, 50100},  // 92,950 and 50,050 lie between 100-won ticks
        {4995, 1, 0, 6490, 3500},     // 6,493 down to a 10-won tick, 3,497 up to a 5-won tick
        {500000, 1, 0, 650000, 350000}, {500000, 2, 0, 650000, 350000},  // one table for both markets
        {999, 2, 0, 1298, 700},         {35000, 1, 1, 45500, 24500},     // a fund steps by 5 at any price
        {1580, 1, 0, 2050, 1106},       {15990, 2, 0, 20750, 11200},     // 2,054 down to 5s, 20,787 to 50s
        {1003, 1, 1, 1300, 705},        {1, 1, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prevClose);
        EXPECT_EQ(MarketStock::UpperLimit(c.prevClose, c.market, c.etf), c.upper);
        EXPECT_EQ(MarketStock::LowerLimit(c.prevClose, c.market, c.etf), c.lower);
    }
}

TEST(MarketModel, TheSameSeedPlaysTheSameDayAndAnotherSeedAnotherOne)
{
    const struct {
        std::uint64_t seed;
        int stocks;
    } cases[] = {{1, 2500}, {42, 300}, {7, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        MarketModel a(Config(c.seed, c.stocks)), b(Config(c.seed, c.stocks)), other(Config(c.seed + 1, c.stocks));
        int differing = 0;
        for (int i = 0; i < 5000; ++i) {
            MarketQuote qa, qb, qo;
            ASSERT_TRUE(a.Step(&qa));
            ASSERT_TRUE(b.Step(&qb));
            ASSERT_TRUE(other.Step(&qo));
            ASSERT_EQ(Fingerprint(qa), Fingerprint(qb));
            ASSERT_EQ(marketwire::LevelText(qa), marketwire::LevelText(qb));
            differing += Fingerprint(qa) != Fingerprint(qo);
        }
        EXPECT_GT(differing, 2500);
        const auto ia = a.Indexes(), ib = b.Indexes();
        ASSERT_EQ(ia.size(), 3u);
        for (std::size_t i = 0; i < ia.size(); ++i)
            EXPECT_EQ(marketwire::IndexText(ia[i]), marketwire::IndexText(ib[i]));
    }
}

// A whole day of a small market, so every stock walks far: each trade on a tick of its price,
// never past the limits, at most two ticks from the one before, and the day's figures follow.
TEST(MarketModel, AWholeDayKeepsTicksAndLimits)
{
    const struct {
        std::uint64_t seed;
        int stocks, rate;
    } cases[] = {{3, 6, 10}, {11, 12, 10}, {2024, 40, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        MarketModel m(Config(c.seed, c.stocks, c.rate));
        const auto& stocks = m.Stocks();
        std::vector<MarketQuote> last(stocks.size());
        for (std::size_t i = 0; i < stocks.size(); ++i)
            last[i] = m.Quote(int(i));
        std::set<int> hitUpper, hitLower;
        std::int64_t steps = 0;
        MarketQuote q;
        int lastTime = 0;
        while (m.Step(&q)) {
            ++steps;
            const MarketStock& s = stocks[std::size_t(q.stock)];
            const MarketQuote& before = last[std::size_t(q.stock)];
            ASSERT_TRUE(s.OnTick(q.price)) << s.code << " " << q.price;
            ASSERT_EQ(ov::RoundToTick(q.price, s.market, s.etf), q.price);
            ASSERT_GE(q.price, s.lowerLimit);
            ASSERT_LE(q.price, s.upperLimit);
            int ticks = 0;
            for (int p = std::min(q.price, before.price); p < std::max(q.price, before.price); p += s.TickUp(p))
                ++ticks;
            ASSERT_LE(ticks, 2);
            ASSERT_GE(q.time, lastTime);
            lastTime = q.time;
            ASSERT_EQ(q.volume, before.volume + q.tradeVolume);
            ASSERT_GE(q.high, q.price);
            ASSERT_LE(q.low, q.price);
            ASSERT_EQ(q.change, std::abs(q.price - s.prevClose));
            ASSERT_EQ(q.sign, q.price == s.upperLimit   ? 1
                              : q.price == s.lowerLimit ? 4
                              : q.price > s.prevClose   ? 2
                              : q.price == s.prevClose  ? 3
                                                        : 5);
            // The book: asks rise from the best ask, bids fall from the best bid, all inside the limits.
            ASSERT_TRUE(q.ask == 0 || q.bid == 0 || q.ask > q.bid);
            for (int k = 0; k < 10; ++k) {
                if (q.askPrices[k]) {
                    ASSERT_LE(q.askPrices[k], s.upperLimit);
                    ASSERT_TRUE(s.OnTick(q.askPrices[k]));
                    if (k) {
                        ASSERT_EQ(q.askPrices[k], q.askPrices[k - 1] + s.TickUp(q.askPrices[k - 1]));
                    }
                }
                if (q.bidPrices[k]) {
                    ASSERT_GE(q.bidPrices[k], s.lowerLimit);
                    ASSERT_TRUE(s.OnTick(q.bidPrices[k]));
                }
            }
            if (q.price == s.upperLimit)
                hitUpper.insert(q.stock);
            if (q.price == s.lowerLimit)
                hitLower.insert(q.stock);
            last[std::size_t(q.stock)] = q;
        }
        // 09:00:00 to 15:30:00 at `rate` trades a second.
        EXPECT_EQ(steps, std::int64_t(6 * 3600 + 30 * 60) * c.rate);
        EXPECT_EQ(m.Time(), MarketConfig::kCloseTime);
        EXPECT_FALSE(m.Step());
        // The walk is long enough to reach the limits, and they held.
        EXPECT_FALSE(hitUpper.empty() && hitLower.empty());
    }
}

// Every past day of every stock (cheap and dear, both markets, funds): open, high, low and close
// on the stock's grid, the high over and the low under the open and the close. The training's
// days and ticks, the week and month bars and the tiles' strips are made of these days.
TEST(MarketHistory, EveryPastDayLiesOnTheGridWithItsHighAndLowAroundItsOpenAndClose)
{
    const MarketModel model(Config(5, 400));
    const int today = simtraining::Today();
    for (const MarketStock& s : model.Stocks()) {
        for (const simtraining::DayBar& d : simtraining::PastDays(model, s.code, today, 120)) {
            SCOPED_TRACE(s.code + " " + std::to_string(d.date));
            for (const int price : {d.open, d.high, d.low, d.close})
                ASSERT_TRUE(s.OnTick(price)) << price;
            ASSERT_LE(d.low, std::min(d.open, d.close));
            ASSERT_GE(d.high, std::max(d.open, d.close));
        }
    }
}

// A scripted move is a trade of the market: its price put on the grid and within the limits, the
// book around it as the script names it, told to every listener like the walk's trades. While a
// stock is held the walk leaves it alone; let go, it trades again from where the script left it.
TEST(MarketFeed, AScriptedTradeMovesTheOneQuoteAndAHeldStockOnlyMovesByItsScript)
{
    MarketFeed feed(Config(9, 50, 10));
    std::vector<MarketQuote> told;
    feed.AddListener([&](const MarketEvent& e) {
        if (e.kind == MarketEvent::Kind::Trade)
            told.push_back(e.quote);
    });
    const MarketModel& m = feed.Model();
    const int samsung = m.Find("005930");
    const MarketStock& s = m.Stocks()[std::size_t(samsung)];
    const struct {
        int price, ask, bid, askQty, bidQty;
        int wantPrice, wantAsk, wantBid;
    } cases[] = {
        {69700, 69800, 69700, 0, 2000, 69700, 69800, 69700},  // as the script names it
        {70040, 0, 0, 0, 0, 70000, 70000, 69900},             // off the grid: the nearest price, bought at the ask
        {71000, 70000, 71500, 0, 0, 71000, 71000, 70900},     // a book that does not hold the price: a tick apart
        {999999, 0, 0, 0, 0, s.upperLimit, s.upperLimit, s.upperLimit - 100},  // past the limit: the limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        ASSERT_TRUE(feed.Place("005930", c.price, c.ask, c.bid, c.askQty, c.bidQty));
        const MarketQuote q = m.Quote(samsung);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back().code, "005930");
        EXPECT_EQ(told.back().price, q.price);
        EXPECT_EQ(q.price, c.wantPrice);
        EXPECT_EQ(q.ask, c.wantAsk);
        EXPECT_EQ(q.bid, c.wantBid);
        EXPECT_EQ(q.bidPrices[0], c.wantBid);
        if (c.bidQty > 0) {
            EXPECT_EQ(q.bidQty[0], c.bidQty);
        }
        EXPECT_LE(q.low, std::min(q.open, q.price));
        EXPECT_GE(q.high, std::max(q.open, q.price));
    }
    EXPECT_FALSE(feed.Place("999999", 1000, 0, 0, 0, 0));

    ASSERT_TRUE(feed.Place("005930", 70000, 0, 0, 0, 0));
    feed.Hold("005930", true);
    told.clear();
    ASSERT_EQ(feed.Advance(3000), 3000);
    EXPECT_EQ(std::count_if(told.begin(), told.end(), [](const MarketQuote& q) { return q.code == "005930"; }), 0);
    EXPECT_EQ(m.Quote(samsung).price, 70000);
    feed.Hold("005930", false);
    ASSERT_EQ(feed.Advance(3000), 3000);
    EXPECT_GT(std::count_if(told.begin(), told.end(), [](const MarketQuote& q) { return q.code == "005930"; }), 10);
}

TEST(MarketFeed, TheOptionsSetTheMarketAndBadValuesAreRefused)
{
    const struct {
        std::vector<const char*> args;
        bool market;
        std::string error;  // a part of it
        int rate, stocks, start;
        std::uint64_t seed;
    } cases[] = {
        {{"--relay-port", "0"}, false, "", 0, 0, 0, 0},
        {{"--market-rate", "50"}, true, "", 50, 2500, 90000, 1},
        {{"--market-seed", "9", "--market-stocks", "300", "--market-start", "100000"}, true, "", 20, 300, 100000, 9},
        {{"--market-rate", "0"}, true, "--market-rate", 0, 0, 0, 0},
        {{"--market-rate", "fast"}, true, "--market-rate", 0, 0, 0, 0},
        {{"--market-stocks", "-3"}, true, "--market-stocks", 0, 0, 0, 0},
        {{"--market-start", "096000"}, true, "HHMMSS", 0, 0, 0, 0},
        {{"--market-seed"}, true, "--market-seed", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv{const_cast<char*>("ovsim")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        SimOptions options(int(argv.size()), argv.data());
        std::string error;
        const auto config = MarketFeed::ConfigFrom(options, error);
        SCOPED_TRACE(c.args.front());
        if (!c.error.empty()) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(error, "");
        ASSERT_EQ(config.has_value(), c.market);
        if (!config)
            continue;
        EXPECT_EQ(config->rate, c.rate);
        EXPECT_EQ(config->stocks, c.stocks);
        EXPECT_EQ(config->startTime, c.start);
        EXPECT_EQ(config->seed, c.seed);
        EXPECT_TRUE(options.Unused().empty());
    }
}

// The rate is trades per second of market time: the clock and the index updates follow it.
TEST(MarketFeed, TheRateSetsTradesPerSecondOfMarketTime)
{
    for (int rate : {1, 7, 50}) {
        SCOPED_TRACE(rate);
        MarketConfig c = Config(5, 200, rate);
        EXPECT_EQ(MarketModel::TimeOfStep(c, 0), 90000);
        EXPECT_EQ(MarketModel::TimeOfStep(c, rate - 1), 90000);
        EXPECT_EQ(MarketModel::TimeOfStep(c, rate), 90001);
        EXPECT_EQ(MarketModel::TimeOfStep(c, std::int64_t(rate) * 3600), 100000);
        MarketFeed feed(c);
        std::vector<int> tradeTimes;
        int indexEvents = 0;
        feed.AddListener([&](const MarketEvent& e) {
            if (e.kind == MarketEvent::Kind::Trade)
                tradeTimes.push_back(e.quote.time);
            else
                ++indexEvents;
        });
        ASSERT_EQ(feed.Advance(rate * 90), rate * 90);
        EXPECT_EQ(indexEvents, 90);
        EXPECT_EQ(tradeTimes.front(), 90000);
        EXPECT_EQ(tradeTimes.back(), 90129);
        EXPECT_EQ(std::count(tradeTimes.begin(), tradeTimes.end(), 90100), rate);
        EXPECT_EQ(feed.Model().Time(), 90130);
    }
    // The day ends at 15:30:00 whatever the rate.
    MarketConfig late = Config(5, 20, 10);
    late.startTime = 152958;
    MarketFeed feed(late);
    EXPECT_EQ(feed.Advance(100), 20);
    EXPECT_EQ(feed.Advance(1), 0);
}

// The relay's quote list read by the product's quote parser, and the broker's trade record at the
// offsets the engine reads: the same trade gives the same figures in both.
TEST(MarketWire, QuoteListAndTradeRecordCarryTheSameTrade)
{
    MarketModel m(Config(8, 50));
    int falls = 0, rises = 0;
    for (int i = 0; i < 3000; ++i) {
        MarketQuote q;
        ASSERT_TRUE(m.Step(&q));
        ov::CPKT p;
        p.ParseFields(marketwire::QuoteText(q), '|');
        ASSERT_EQ(p.time, q.time);
        ASSERT_EQ(p.sign, q.sign);
        ASSERT_EQ(p.change, q.change);
        ASSERT_DOUBLE_EQ(p.changeRate, q.changeRate);
        ASSERT_EQ(p.price, q.price);
        ASSERT_EQ(p.open, q.open);
        ASSERT_EQ(p.high, q.high);
        ASSERT_EQ(p.low, q.low);
        ASSERT_EQ(p.tradeVolume, q.tradeVolume);
        ASSERT_EQ(p.volume, q.volume);
        ASSERT_EQ(p.tradeValue, q.tradeValue);
        ASSERT_EQ(p.askPrice, q.ask);
        ASSERT_EQ(p.bidPrice, q.bid);
        ASSERT_EQ(p.code, q.code);
        ASSERT_EQ(p.hasCode, 1);
        // The base the order book recomputes from a quote is the previous close.
        const int base = p.price - (p.changeRate < 0 ? -p.change : p.change);
        ASSERT_EQ(base, m.Stocks()[std::size_t(q.stock)].prevClose);

        const std::string r = marketwire::TradeRecord(q);
        ASSERT_EQ(r.size(), marketwire::kTradeRecordSize);
        ASSERT_EQ(std::stoi(r.substr(0, 6)), q.time);
        ASSERT_EQ(std::stoi(r.substr(7, 1)), q.sign);
        ASSERT_EQ(std::stoi(r.substr(9, 8)), q.change);
        ASSERT_DOUBLE_EQ(std::stod(r.substr(18, 6)), q.changeRate);
        ASSERT_EQ(std::stoi(r.substr(25, 8)), q.price);
        ASSERT_EQ(std::stoi(r.substr(41, 8)), q.open);
        ASSERT_EQ(std::stoi(r.substr(57, 8)), q.high);
        ASSERT_EQ(std::stoi(r.substr(73, 8)), q.low);
        ASSERT_EQ(r[82], q.tradeSide);
        ASSERT_EQ(std::stoi(r.substr(84, 8)), q.tradeVolume);
        ASSERT_EQ(std::stoll(r.substr(93, 12)), q.volume);
        ASSERT_EQ(std::stoll(r.substr(106, 12)), q.tradeValue);
        ASSERT_EQ(std::stoi(r.substr(182, 8)), q.ask);
        ASSERT_EQ(std::stoi(r.substr(191, 8)), q.bid);
        ASSERT_EQ(r.substr(216, 6), q.code);
        falls += q.changeRate < 0;
        rises += q.changeRate > 0;
    }
    EXPECT_GT(falls, 0);
    EXPECT_GT(rises, 0);

    // The order-book line: time, ten levels of ask, bid and their quantities, the totals.
    const MarketQuote q = m.Quote(0);
    const std::string line = marketwire::LevelText(q);
    std::vector<std::string> f;
    for (std::size_t at = 0;;) {
        const auto bar = line.find('|', at);
        f.push_back(line.substr(at, bar - at));
        if (bar == std::string::npos)
            break;
        at = bar + 1;
    }
    ASSERT_EQ(f.size(), 44u);
    EXPECT_EQ(f[0].size(), 6u);
    EXPECT_EQ(std::stoi(f[1]), q.ask);
    EXPECT_EQ(std::stoi(f[2]), q.bid);
    EXPECT_EQ(std::stoll(f[41]), q.askTotal);
    EXPECT_EQ(std::stoll(f[42]), q.bidTotal);

    // The stock master packet decodes to one stock packet a line.
    const std::string master = marketwire::MasterPacket(m.Stocks());
    const auto a = master.find("<DATA>") + 6;
    const std::string lines = ovdec::Decode(master.substr(a, master.find("</DATA>") - a)).value_or("");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 50);
    EXPECT_NE(lines.find("<SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN>"
                         "<KPRC>71500</KPRC><UPLMTPRICE>92900</UPLMTPRICE><DNLMTPRICE>50100</DNLMTPRICE>"),
              std::string::npos);
    // Its deposit rate allows a credit buy.
    EXPECT_NE(lines.find("<DNLMTPRICE>50100</DNLMTPRICE><ET_SJKRATE>40</ET_SJKRATE>"), std::string::npos);
}
