// The market's chart answers at the relay: bars of each period (day, week, month, the minutes of
// today's trades, the reverse chart's values), the default counts, the minute event, and the fault
// switch that drops, delays or damages an answer or gives it a chart id nobody asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "MarketSession.h"
#include "RelayTag.h"
#include "sim/base/PacketText.h"
#include "sim/market/MarketCharts.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketRelay.h"
#include "sim/relay/RelayServer.h"
#include "stand-ins/OVCommDEC/DecCodec.h"

namespace {

struct Bar {
    int date = 0, time = 0, open = 0, high = 0, low = 0, close = 0;
    long long volume = 0;
};

std::vector<Bar> Bars(const std::string& answer)
{
    const std::string data = ovdec::Decode(Tag(answer, "DATA")).value_or("");
    std::vector<Bar> bars;
    for (std::size_t at = 0, nl; (nl = data.find('\n', at)) != std::string::npos; at = nl + 1) {
        Bar b;
        if (std::sscanf(data.substr(at, nl - at).c_str(), "%d|%d|%d|%d|%d|%d|%lld", &b.date, &b.time, &b.open, &b.high,
                        &b.low, &b.close, &b.volume) == 7)
            bars.push_back(b);
    }
    return bars;
}

class MarketCharts_ : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session_.loggedIn); }
    // Sends a request and waits for the next 3011 (or for `marker`, a 3003 snapshot sent behind
    // it, when no answer is due).
    std::string Ask(const std::string& tags)
    {
        const std::size_t before = client_->Packets().size();
        client_->Send("<PKT><GBN>3011</GBN><STKCD>005930</STKCD>" + tags + "</PKT>");
        client_->Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE></PKT>");
        std::string found;
        EXPECT_TRUE(client_->WaitFor([&](auto& ps) {
            for (std::size_t i = before; i < ps.size(); ++i)
                if (RelayServer::Kind(ps[i]) == 3003)
                    return true;
            return false;
        }));
        const auto ps = client_->Packets();
        for (std::size_t i = before; i < ps.size(); ++i)
            if (RelayServer::Kind(ps[i]) == 3011)
                found = ps[i];
        return found;
    }

    MarketSession session_{11, 200, 10};
    std::unique_ptr<MarketFeed>& feed_ = session_.feed;
    std::unique_ptr<MarketRelay>& market_ = session_.market;
    std::unique_ptr<RelayTestClient>& client_ = session_.client;
};

// The market's day, whatever the machine's zone: Korea's date, on a weekend the Friday before,
// which is also the first of the relay's trading dates.
TEST(MarketDay, IsKoreasDateOrOnAWeekendTheFridayBeforeAsTheRelaysFirstTradingDate)
{
    const struct {
        std::time_t at;
        int day;
    } cases[] = {
        {1797605999, 20261218},  // Friday 23:59:59 in Korea (14:59:59 UTC)
        {1797606000, 20261218},  // Saturday 00:00 in Korea, still Friday in UTC
        {1797778799, 20261218},  // Sunday 23:59:59
        {1797778800, 20261221},  // Monday 00:00
        {1793462400, 20261030},  // Sunday 1 November: back into October
        {1798858800, 20270101},  // Saturday 2 January: back into the old year's first day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(simpacket::KoreaTradingDay(c.at), c.day);
        EXPECT_EQ(RelayServer::TradingDates(c.at).substr(0, 8), std::to_string(c.day));
    }
}

// A week's bar carries its first trading day, also on a Monday, when the week holds that one day.
TEST_F(MarketCharts_, AWeeksBarStartsOnItsFirstTradingDay)
{
    feed_->Advance(200);  // the day has traded: its bar leads
    const std::string ask = "<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>J</TM><CHART_ID>5</CHART_ID></PKT>";
    for (const auto& [today, monday] : {std::pair{20261221, 20261221}, std::pair{20261223, 20261221}}) {
        SCOPED_TRACE(today);
        const auto weeks = Bars(market_->Charts().AnswerText(ask, today));
        ASSERT_GE(weeks.size(), 2u);
        EXPECT_EQ(weeks[0].date, today);
        EXPECT_EQ(weeks[0].time, monday);
        EXPECT_EQ(weeks[1].time, 20261214);
    }
}

TEST_F(MarketCharts_, DayWeekMonthAndReverseBars)
{
    feed_->Advance(2000);
    const auto days = Bars(Ask("<TM>D</TM><CHART_ID>5</CHART_ID><CNT>1200</CNT>"));
    ASSERT_EQ(days.size(), 1200u);
    // The newest day is the relay's trading date (sent at the login): a weekend's trades join it.
    const auto login = client_->Packets();
    const auto dates = std::find_if(login.begin(), login.end(), [](auto& p) { return RelayServer::Kind(p) == 3012; });
    ASSERT_NE(dates, login.end());
    EXPECT_EQ(std::to_string(days[0].date), Tag(*dates, "DATA").substr(0, 8));
    // Without CNT: the period's default count.
    EXPECT_EQ(Bars(Ask("<TM>D</TM><CHART_ID>5</CHART_ID>")).size(), 400u);
    const std::string weekAnswer = Ask("<TM>J</TM><CHART_ID>5</CHART_ID>");
    EXPECT_EQ(Tag(weekAnswer, "TM"), "J");
    const auto weeks = Bars(weekAnswer);
    ASSERT_EQ(weeks.size(), 100u);
    // The newest week is the days since its Monday added up.
    EXPECT_EQ(weeks[0].date, days[0].date);
    EXPECT_EQ(weeks[0].close, days[0].close);
    std::size_t n = 0;
    long long volume = 0;
    int high = 0;
    while (n < days.size() && days[n].date >= weeks[0].time) {
        volume += days[n].volume;
        high = std::max(high, days[n].high);
        ++n;
    }
    EXPECT_EQ(weeks[0].volume, volume);
    EXPECT_EQ(weeks[0].high, high);
    EXPECT_EQ(weeks[0].open, days[n - 1].open);
    EXPECT_EQ(weeks[1].date, days[n].date);
    const auto months = Bars(Ask("<TM>M</TM><CHART_ID>5</CHART_ID>"));
    ASSERT_EQ(months.size(), 60u);
    for (std::size_t i = 1; i < months.size(); ++i)
        EXPECT_LT(months[i].date / 100, months[i - 1].date / 100);
    // Reverse-chart values 0..370 a day, the same for the same request.
    const std::string pxr = Ask("<TM>PXR</TM><CHART_ID>7</CHART_ID><CNT>60</CNT>");
    EXPECT_EQ(Tag(pxr, "CHART_ID"), "7");
    const auto values = Bars(pxr);
    ASSERT_EQ(values.size(), 60u);
    std::set<int> distinct;
    for (const Bar& b : values) {
        EXPECT_GE(b.time, 0);
        EXPECT_LE(b.time, 370);
        distinct.insert(b.time);
    }
    EXPECT_GT(distinct.size(), 10u);
    // Each value rides on its day's prices (the reverse tab draws its candles from this answer).
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].date, days[i].date);
        EXPECT_EQ(values[i].close, days[i].close);
        EXPECT_EQ(values[i].high, days[i].high);
        EXPECT_EQ(values[i].volume, days[i].volume);
    }
    EXPECT_EQ(ovdec::Decode(Tag(Ask("<TM>PXR</TM><CHART_ID>7</CHART_ID><CNT>60</CNT>"), "DATA")),
              ovdec::Decode(Tag(pxr, "DATA")));
}

TEST_F(MarketCharts_, MinuteBarsAreTodaysTradesAndTheClockSendsMinuteEvents)
{
    // The member's engine is logged on beside the user interface: minute events are not its.
    RelayTestClient engine(session_.relay->Port());
    ASSERT_TRUE(engine.Send("<PKT><GBN>5001</GBN><OVSEQ>1234</OVSEQ><SF>OVE1</SF></PKT>"));
    ASSERT_TRUE(engine.WaitFor([](const auto& got) { return !got.empty(); }));
    // The session's interest starts with a stock made current; ten minutes of trades follow.
    client_->Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE></PKT>");
    ASSERT_TRUE(client_->WaitFor([](auto& ps) { return RelayServer::Kind(ps.back()) == 3003; }));
    feed_->Advance(6000);
    const MarketQuote q = feed_->Model().Quote(feed_->Model().Find("005930"));
    ASSERT_GE(q.step, 0);
    for (const char* period : {"m1", "m3", "m60"}) {
        SCOPED_TRACE(period);
        const auto bars = Bars(Ask(std::string("<TM>") + period + "</TM><CHART_ID>5</CHART_ID>"));
        ASSERT_FALSE(bars.empty());
        // Newest first; the newest closes at the last trade; the bars add up to the day's volume.
        EXPECT_EQ(bars[0].close, q.price);
        long long volume = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            if (i > 0) {
                EXPECT_LT(bars[i].time, bars[i - 1].time);
            }
            EXPECT_EQ(bars[i].time % 100, 0);
            EXPECT_GE(bars[i].high, std::max(bars[i].open, bars[i].close));
            EXPECT_LE(bars[i].low, std::min(bars[i].open, bars[i].close));
            volume += bars[i].volume;
        }
        EXPECT_EQ(volume, q.volume);
        if (std::string(period) == "m60") {
            EXPECT_EQ(bars.size(), 1u);  // 09:00 .. 09:10
        }
    }
    const auto ps = client_->Packets();
    const int minutes = static_cast<int>(std::count_if(ps.begin(), ps.end(), [](const std::string& p) {
        return RelayServer::Kind(p) == 999 && Tag(p, "EVT") == "MINUTE" && Tag(p, "SVRTIME").size() == 14;
    }));
    EXPECT_GE(minutes, 9);
    ASSERT_TRUE(engine.Send("<PKT><GBN>900000</GBN></PKT>"));  // its answer ends what the engine got
    ASSERT_TRUE(engine.WaitFor([](const auto& got) { return RelayServer::Kind(got.back()) == 900000; }));
    for (const std::string& p : engine.Packets())
        EXPECT_NE(RelayServer::Kind(p), 999) << p;
}

TEST_F(MarketCharts_, FaultSwitch)
{
    feed_->Advance(100);
    const std::string request = "<TM>D</TM><CHART_ID>6</CHART_ID><CNT>100</CNT>";
    market_->Charts().SetFaults({MarketChartFaults::Mode::Drop});
    EXPECT_EQ(Ask(request), "");
    market_->Charts().SetFaults({MarketChartFaults::Mode::UnknownId});
    EXPECT_EQ(Tag(Ask(request), "CHART_ID"), std::to_string(MarketCharts::kUnknownChartId));
    market_->Charts().SetFaults({MarketChartFaults::Mode::Damage});
    const std::string damaged = ovdec::Decode(Tag(Ask(request), "DATA")).value_or("");
    EXPECT_NE(damaged.find("garbage"), std::string::npos);
    EXPECT_LT(std::count(damaged.begin(), damaged.end(), '\n'), 100);
    // A delayed answer comes after the snapshot sent behind it: the delay is long enough that a
    // loaded machine still answers the snapshot first.
    market_->Charts().SetFaults({MarketChartFaults::Mode::Delay, 1500});
    EXPECT_EQ(Ask(request), "");
    EXPECT_TRUE(client_->WaitFor([](auto& ps) { return RelayServer::Kind(ps.back()) == 3011; }));
    market_->Charts().SetFaults({});
    EXPECT_EQ(Bars(Ask(request)).size(), 100u);
}

}  // namespace
