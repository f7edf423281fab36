// The training's data at ovsim: the relay's day list (6501) for a stock asked and a random one,
// and the web server's day-tick page with its fault switches, both from the market's history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "RawHttp.h"
#include "RelayTag.h"
#include "RelayTestClient.h"
#include "sim/base/SimOptions.h"
#include "sim/market/MarketModel.h"
#include "sim/relay/RelayReplay.h"
#include "sim/relay/RelayServer.h"
#include "sim/relay/RelayTraining.h"
#include "sim/web/MarketPages.h"
#include "sim/web/ReplayPages.h"
#include "sim/web/TrainingTicks.h"
#include "stand-ins/OVCommDEC/DecCodec.h"

namespace {

// A fixed day handed to the relay's training, so the dates in the day list do not move with the
// clock.
constexpr int kToday = 20261215;

struct Line {
    int date = 0, time = 0, open = 0, high = 0, low = 0, close = 0;
    long long volume = 0;
    double rate = 0;
};

// Parses rows of eight fields, each led by '|'. A row in which sscanf cannot fill all eight is
// dropped without an error, so callers compare the number of rows as well as their contents; empty
// data gives an empty list.
std::vector<Line> DataLines(const std::string& data)
{
    std::vector<Line> lines;
    std::istringstream in(data);
    for (std::string l; std::getline(in, l);) {
        Line b;
        if (std::sscanf(l.c_str(), "|%d|%d|%d|%d|%d|%d|%lld|%lf", &b.date, &b.time, &b.open, &b.high, &b.low, &b.close,
                        &b.volume, &b.rate) == 8)
            lines.push_back(b);
    }
    return lines;
}

// Members are built in the order declared and destroyed in reverse, so the model and the relay
// exist before the training that is given both, and go after it. The fixed seed keeps the
// simulated history the same from run to run.
struct Training : ::testing::Test {
    MarketModel model{MarketConfig{.seed = 7, .stocks = 60}};
    RelayServer relay{RelayOptions{}};
    RelayTraining training{relay, model};
};

TEST_F(Training, TheDayListOfAStockAskedAndOfARandomOne)
{
    const std::vector<simtraining::DayBar> past = simtraining::PastDays(model, "005930", kToday, 300);
    ASSERT_EQ(past.size(), 300u);
    const int st = past[200].date, ed = past[250].date;
    const std::string asked = training.Answer("<PKT><GBN>6501</GBN><TP>0</TP><SHCODE>005930</SHCODE><ST>" +
                                                  std::to_string(st) + "</ST><ED>" + std::to_string(ed) + "</ED></PKT>",
                                              kToday);
    EXPECT_EQ(Tag(asked, "GBN"), "6501");
    EXPECT_EQ(Tag(asked, "SHCODE"), "005930");
    EXPECT_EQ(Tag(asked, "HNAME"), "삼성전자");
    EXPECT_EQ(Tag(asked, "MARKET"), "1");
    EXPECT_EQ(Tag(asked, "ETFGUBUN"), "0");
    EXPECT_EQ(Tag(asked, "ST"), std::to_string(st));
    const std::vector<Line> lines = DataLines(Tag(asked, "DATA"));
    // 120 days up to the first training day, then the days up to ED, in ascending order, each
    // with its change against the day before.
    ASSERT_EQ(lines.size(), 121u + 50u);
    // In terms of past the list runs from index 80 to 250: 120 bars before past[200], that bar
    // itself at lines[120], and 50 after it, 171 in all.
    EXPECT_EQ(lines[120].date, st);
    EXPECT_EQ(lines.back().date, ed);
    // Starts at 1 because the first row has no earlier row here to check its rate against. The
    // tolerance of 0.006 takes in a rate rounded to two decimals, which can be off by up to 0.005.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_LT(lines[i - 1].date, lines[i].date);
        EXPECT_LE(lines[i].low, lines[i].close);
        EXPECT_GE(lines[i].high, lines[i].close);
        EXPECT_NEAR(lines[i].rate, (lines[i].close - lines[i - 1].close) * 100.0 / lines[i - 1].close, 0.006);
    }

    const std::string random = training.Answer("<PKT><GBN>6501</GBN><TP>1</TP></PKT>", kToday);
    EXPECT_GE(model.Find(Tag(random, "SHCODE")), 0);
    EXPECT_FALSE(Tag(random, "HNAME").empty());
    const std::vector<Line> days = DataLines(Tag(random, "DATA"));
    // Has to stop the test: with 60 rows or fewer the unsigned size() - 61 below would wrap round
    // and index far outside the list. With 181 rows, say, ST must be row 120, leaving rows 121 to
    // 180 to train on.
    ASSERT_GT(days.size(), 60u);
    EXPECT_EQ(std::to_string(days[days.size() - 61].date), Tag(random, "ST")) << "sixty days to train";
    EXPECT_LT(days.back().date, kToday);

    const std::string unknown = training.Answer("<PKT><GBN>6501</GBN><TP>0</TP><SHCODE>999999</SHCODE></PKT>", kToday);
    EXPECT_EQ(Tag(unknown, "SHCODE"), "999999");
    EXPECT_EQ(Tag(unknown, "DATA"), "");
}

TEST_F(Training, TheDayTicksWalkTheDayBarAndTheSwitchesBreakThePage)
{
    const int today = simtraining::Today();
    const std::vector<simtraining::DayBar> past = simtraining::PastDays(model, "000660", today, 30);
    ASSERT_EQ(past.size(), 30u);
    const simtraining::DayBar& day = past[10];

    WebServer web(WebOptions{});
    TrainingTicks ticks(web, model);
    const std::string target = "/hoga_data.aspx?shcode=000660&tp=c&ymd=" + std::to_string(day.date);
    const Answer a = Read(Get(web.Port(), target));
    ASSERT_EQ(a.status, 200);
    const std::string text = ovdec::Decode(Tag(a.body, "CDATA")).value_or("");
    int first = 0, last = 0, high = 0, low = 1 << 30, records = 0, skipped = 0, lastTime = 0;
    // Records end in CR LF, and nl + 2 steps over both bytes. A tail without that ending is not
    // read.
    for (std::size_t at = 0, nl; (nl = text.find("\r\n", at)) != std::string::npos; at = nl + 2) {
        std::vector<std::string> f;
        std::istringstream in(text.substr(at + 1, nl - at - 1));  // after the leading '^'
        for (std::string field; std::getline(in, field, '^');)
            f.push_back(field);
        ASSERT_GE(f.size(), 24u);
        if (f[23] != "00") {
            ++skipped;
            continue;
        }
        const int price = std::stoi(f[4]), ask = std::stoi(f[21]), bid = std::stoi(f[22]);
        if (!records++)
            first = price;
        last = price;
        high = std::max(high, price);
        low = std::min(low, price);
        EXPECT_LT(bid, ask);
        EXPECT_TRUE(bid == price || ask == price);
        lastTime = std::stoi(f[0]);
    }
    EXPECT_EQ(records, 391);
    EXPECT_GT(skipped, 0);
    EXPECT_EQ(first, day.open);
    EXPECT_EQ(last, day.close);
    EXPECT_EQ(high, day.high);
    EXPECT_EQ(low, day.low);
    EXPECT_EQ(lastTime, 153000);

    // Another query of the page, a day without a bar, an unknown stock: 404.
    for (const std::string& other :
         std::vector<std::string>{"/hoga_data.aspx?shcode=000660&ymd=" + std::to_string(day.date),
                                  std::string("/hoga_data.aspx?shcode=000660&tp=c&ymd=19990101"),
                                  "/hoga_data.aspx?shcode=999999&tp=c&ymd=" + std::to_string(day.date)})
        EXPECT_EQ(Read(Get(web.Port(), other)).status, 404) << other;

    struct Case {
        std::vector<const char*> args;
        int status;
        bool shortBody;
    } cases[] = {{{"--hoga-fault", "404"}, 404, false},
                 {{"--hoga-fault", "short", "--hoga-delay-ms", "50"}, 200, true}};
    for (const Case& c : cases) {
        // SimOptions takes argc and argv like main, hence the name at index 0. The const_cast fits
        // string literals to the char* type; they must not be written to.
        std::vector<char*> argv{const_cast<char*>("ovsim")};
        for (const char* arg : c.args)
            argv.push_back(const_cast<char*>(arg));
        SimOptions options(int(argv.size()), argv.data());
        std::string error;
        const auto faults = TrainingTicks::FaultsFrom(options, error);
        ASSERT_TRUE(faults && error.empty()) << error;
        // The same server runs through both cases. The second expects status 200 after the first
        // asked for 404, so new faults have to replace the old ones and not add to them.
        web.SetFaults(*faults);
        const Answer broken = Read(Get(web.Port(), target));
        EXPECT_EQ(broken.status, c.status);
        if (c.shortBody) {
            EXPECT_LT(broken.body.size(), std::stoul(broken.contentLength));
        }
    }
    std::vector<char*> argv{const_cast<char*>("ovsim"), const_cast<char*>("--hoga-fault"), const_cast<char*>("x")};
    SimOptions bad(3, argv.data());
    std::string error;
    TrainingTicks::FaultsFrom(bad, error);
    EXPECT_FALSE(error.empty());
}

// The replay player's day: for a past day the relay's reference data (3018) carry that day's base
// price (the history's close of the day before), its previous volume and its limits (+-30 % of the
// base, on the grid), and every trade and best price the replay page plays lies within them, its
// change counted from that base; today's day starts from the stock master's previous close.
TEST_F(Training, TheReplayOfADayStartsFromThatDaysBaseWithinItsLimits)
{
    // The replay and the pages are both given the model's config. ReplayPages builds its own stock
    // master from that seed and count, so the codes and prices looked up in the model below
    // describe the same market.
    RelayReplay replay(relay, model.Config());
    WebServer web(WebOptions{});
    ReplayPages::Install(web, model.Config());
    RelayTestClient client(relay.Port());
    ASSERT_TRUE(client.Connected());
    const int today = simtraining::Today();
    std::string kosdaq;
    for (const MarketStock& s : model.Stocks())
        if (s.market == 2 && !s.etf && kosdaq.empty())
            kosdaq = s.code;
    for (const std::string& code : {std::string("005930"), std::string("069500"), kosdaq}) {
        const MarketStock& stock = model.Stocks()[std::size_t(model.Find(code))];
        const std::vector<simtraining::DayBar> past = simtraining::PastDays(model, code, today, 30);
        ASSERT_EQ(past.size(), 30u);
        // PastDays runs from oldest to newest, so the base of past[10] is the close at index 9,
        // and past[29] is the latest finished day. Today has no bar in that list and takes its
        // figures from the master.
        const struct {
            int ymd, base;
            long long volume;
        } days[] = {{past[10].date, past[9].close, past[9].volume},
                    {past[29].date, past[28].close, past[28].volume},
                    {today, stock.prevClose, stock.prevVolume}};
        for (const auto& day : days) {
            SCOPED_TRACE(code + " on " + std::to_string(day.ymd));
            // The client keeps its packets across requests, so the count is taken before sending.
            // The two that follow are this request's: the memo at before, the reference data right
            // behind it.
            const std::size_t before = client.Packets().size();
            client.Send("<PKT><GBN>3001</GBN><SHCODE>" + code + "</SHCODE><MARKET>" + std::to_string(stock.market) +
                        "</MARKET><YMD>" + std::to_string(day.ymd) + "</YMD><SOC>1</SOC><NODATA>1</NODATA></PKT>");
            ASSERT_TRUE(client.WaitFor([&](auto& ps) { return ps.size() >= before + 2; }));
            const std::string memo = client.Packets()[before], reference = client.Packets()[before + 1];
            ASSERT_EQ(RelayServer::Kind(reference), 3018);
            const int base = std::stoi(Tag(reference, "KPRC")), up = std::stoi(Tag(reference, "UPLMTPRICE")),
                      down = std::stoi(Tag(reference, "DNLMTPRICE"));
            EXPECT_EQ(base, day.base);
            EXPECT_EQ(Tag(reference, "JNILVOL"), std::to_string(day.volume));
            // The limits: the exchange's, within 30 % of the base: the width cut to the base's tick
            // (the lower limit), the upper limit cut to its own (the grid's farthest price there).
            EXPECT_TRUE(stock.OnTick(up) && stock.OnTick(down));
            // Both sides are scaled by ten to stay in whole numbers, and in 64 bits. With a base
            // of 71,300 and a tick of 100 the bound is 92,690: 92,600 passes, and one tick more,
            // 92,700, is past it, as the next check wants.
            EXPECT_LE(up * 10LL, base * 13LL);
            EXPECT_GT((up + stock.TickUp(up)) * 10LL, base * 13LL);
            EXPECT_GE(down * 10LL, base * 7LL);
            // Integer division cuts the width to whole ticks of the base. For 71,300 and a tick of
            // 100, 21,390 becomes 213 ticks or 21,300, so the lower limit is 50,000.
            EXPECT_EQ(base - down, base * 3 / 10 / stock.TickUp(base) * stock.TickUp(base));
            // The memo says the same base: "기준가 72,000원".
            const std::string soc = Tag(memo, "SOC");
            const std::size_t said = soc.find("기준가 ");
            ASSERT_NE(said, std::string::npos) << soc;
            std::string digits;
            // Collects the number after the label, leaving out the thousands commas, and stops at
            // byte EC, the first UTF-8 byte of the 원 that follows: 72,000 is read as 72000.
            for (std::size_t i = said + std::string("기준가 ").size(); i < soc.size() && soc[i] != '\xEC'; ++i)
                if (soc[i] != ',')
                    digits += soc[i];
            EXPECT_EQ(digits, std::to_string(base)) << soc;

            const Answer page =
                Read(Get(web.Port(), "/hoga_data.aspx?shcode=" + code + "&market=" + std::to_string(stock.market) +
                                         "&ymd=" + std::to_string(day.ymd) + "&htime=080000"));
            ASSERT_EQ(page.status, 200);
            const std::string trades = ovdec::Decode(Tag(page.body, "CDATA")).value_or("");
            int count = 0;
            std::set<int> prices;
            for (std::size_t at = 0, nl; (nl = trades.find('\n', at)) != std::string::npos; at = nl + 1) {
                std::vector<std::string> f;
                std::istringstream in(trades.substr(at + 1, nl - at - 1));  // after the leading '^'
                for (std::string field; std::getline(in, field, '^');)
                    f.push_back(field);
                // The 26 fields are those ReplayPages::DayOf writes, in its order: index 1 the
                // sign, 2 the change, 4 the price, 21 and 22 the best ask and bid, 24 the previous
                // day's volume.
                ASSERT_EQ(f.size(), 26u);
                const int price = std::stoi(f[4]);
                ++count;
                prices.insert(price);
                EXPECT_GE(price, down);
                EXPECT_LE(price, up);
                EXPECT_EQ(std::stoi(f[2]), std::abs(price - base));
                // The limits are compared first, because a price at the upper limit also lies
                // above the base and would otherwise be expected as 2. The change itself carries
                // no minus, so this sign is what tells a fall from a rise.
                EXPECT_EQ(f[1], price == up     ? "1"
                                : price == down ? "4"
                                : price > base  ? "2"
                                : price < base  ? "5"
                                                : "3");
                for (int best : {std::stoi(f[21]), std::stoi(f[22])}) {
                    EXPECT_GE(best, down);
                    EXPECT_LE(best, up);
                }
                EXPECT_EQ(f[24], std::to_string(day.volume));
            }
            EXPECT_EQ(count, 391);  // 09:00 to 15:30, a trade a minute
            // A page stuck at one price could pass the range checks above; this asks for some
            // movement.
            EXPECT_GT(prices.size(), 1u);
        }
    }
}

}  // namespace

namespace {

// The service's market pages answer from the market: the quotes as the model holds them now, in
// the order asked, and the calendar's days with the day's biggest movers.
TEST(MarketPagesAtTheWeb, QuotesAndCalendarComeFromTheMarket)
{
    MarketModel model{MarketConfig{.seed = 7, .stocks = 60}};
    // The steps give the stocks time to trade. No step follows, so the quotes on the page and
    // those read from the model afterwards must agree.
    for (int i = 0; i < 4000; ++i)
        model.Step();
    WebServer web(WebOptions{});
    auto pages = std::make_unique<MarketPages>(web, model);
    const struct {
        const char* sort;
        std::function<bool(const MarketQuote&, const MarketQuote&)> before;
    } orders[] = {
        {"volume", [](const MarketQuote& a, const MarketQuote& b) { return a.volume >= b.volume; }},
        {"rate", [](const MarketQuote& a, const MarketQuote& b) { return a.changeRate >= b.changeRate; }},
        {"fall", [](const MarketQuote& a, const MarketQuote& b) { return a.changeRate <= b.changeRate; }},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.sort);
        const Answer a = Read(Get(web.Port(), std::string(MarketPages::kQuotesPath) + "?sort=" + o.sort + "&n=5"));
        ASSERT_EQ(a.status, 200);
        std::vector<MarketQuote> listed;
        // Both keys are eight characters long, the code's counted with the opening quote of its
        // value, so at + 8 is the first of the six characters of the code and price lands on the
        // first digit.
        for (std::size_t at = 0; (at = a.body.find("\"code\":\"", at)) != std::string::npos; at += 8) {
            const MarketQuote q = model.Quote(model.Find(a.body.substr(at + 8, 6)));
            const std::size_t price = a.body.find("\"price\":", at) + 8;
            EXPECT_EQ(std::atoi(a.body.c_str() + price), q.price);
            listed.push_back(q);
        }
        ASSERT_EQ(listed.size(), 5u);
        for (std::size_t i = 1; i < listed.size(); ++i)
            EXPECT_TRUE(o.before(listed[i - 1], listed[i]));
        // Nothing left out ranks before the last one listed.
        for (const MarketQuote& q : model.Quotes())
            if (q.step >= 0 && std::none_of(listed.begin(), listed.end(), [&](auto& l) { return l.code == q.code; })) {
                EXPECT_TRUE(o.before(listed.back(), q)) << q.code;
            }
    }
    // The calendar of a past month: each trading day with its three biggest movers.
    const int today = simtraining::Today();
    const int year = today / 10000, month = today / 100 % 100;
    const int pastYear = month == 1 ? year - 1 : year, pastMonth = month == 1 ? 12 : month - 1;
    const Answer cal =
        Read(Get(web.Port(), std::string(MarketPages::kCalendarPath) + "?year=" + std::to_string(pastYear) +
                                 "&month=" + std::to_string(pastMonth)));
    ASSERT_EQ(cal.status, 200);
    // Sixty trading days reach past the start of last month, as two months hold about 42. The
    // first stock stands for the others here: the page lists a day if at least one of its stocks
    // has a bar.
    const std::vector<simtraining::DayBar> days = simtraining::PastDays(model, model.Stocks()[0].code, today, 60);
    int inMonth = 0;
    for (const auto& d : days)
        inMonth += d.date / 100 == pastYear * 100 + pastMonth;
    int listed = 0, movers = 0;
    for (std::size_t at = 0; (at = cal.body.find("\"date\":", at)) != std::string::npos; at += 7)
        ++listed;
    for (std::size_t at = 0; (at = cal.body.find("\"rate\":", at)) != std::string::npos; at += 7)
        ++movers;
    // Keeps the two equalities below from passing on an empty month.
    EXPECT_GT(inMonth, 15);
    EXPECT_EQ(listed, inMonth);
    EXPECT_EQ(movers, 3 * inMonth);
    EXPECT_EQ(Read(Get(web.Port(), std::string(MarketPages::kCalendarPath) + "?year=x&month=13")).status, 404);
    // The route stays registered on the server after the object is gone; it must answer 404 and
    // not touch the model.
    pages.reset();
    EXPECT_EQ(Read(Get(web.Port(), std::string(MarketPages::kQuotesPath))).status, 404);
}

}  // namespace
