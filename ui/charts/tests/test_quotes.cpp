// The chart request and what a reply and a quote do to the bars: the 3011 request by control,
// day, week, month and minute updates of the newest bar, and the model a worker loads while the
// window is painted.
#include <gtest/gtest.h>

#include <thread>

#include "platform/clock/Clock.h"
#include "ui/charts/ChartModel.h"
#include "ui/charts/ChartRequest.h"
#include "ui/charts/tests/ChartTestData.h"
#include "ui/charts/tests/ChartTestHost.h"

namespace ovui::charts {
namespace {

using test::Quote;
using test::U;

TEST(ChartRequest, ByControl)
{
    struct Case {
        int control, combo;
        const char16_t* text;
    } cases[] = {
        {kDayButton, 0,
         u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>D</TM><CHART_ID>5</CHART_ID><CNT>1200</CNT></PKT>"},
        {kMonthButton, 0, u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>M</TM><CHART_ID>5</CHART_ID></PKT>"},
        {kWeekButton, 3, u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>J</TM><CHART_ID>5</CHART_ID></PKT>"},
        {kMinuteButton, 0,
         u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>m1</TM><CHART_ID>5</CHART_ID><CNT>1200</CNT></PKT>"},
        {kMinuteCombo, 1, u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>m3</TM><CHART_ID>5</CHART_ID></PKT>"},
        {kMinuteCombo, 5, u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>m60</TM><CHART_ID>5</CHART_ID></PKT>"},
        {kMinuteCombo, 9,
         u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>m1</TM><CHART_ID>5</CHART_ID><CNT>1200</CNT></PKT>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeChartRequest(u"005930", PeriodOfControl(c.control, c.combo), 5).GetText(), c.text) << c.control;
    EXPECT_EQ(ButtonOfPeriod("m30"), kMinuteButton);
    EXPECT_EQ(ButtonOfPeriod("PXR"), 0);
}

TEST(ChartRequest, MakeTimeIsCalendarArithmetic)
{
    EXPECT_EQ(MakeTime(19700101, 0), 0);
    EXPECT_EQ(MakeTime(20240105, 90130) - MakeTime(20240105, 90000), 90);
    EXPECT_EQ(MakeTime(20240301, 0) - MakeTime(20240228, 0), 2 * 86400);  // a leap year
    EXPECT_EQ(MakeTime(20240101, 0) - MakeTime(20231231, 235900), 60);
}

// Minute bars "time|close" newest first on 2024-01-05.
std::u16string Minutes(std::initializer_list<std::pair<int, int>> bars, int date = 20240105)
{
    std::string text;
    for (auto [time, close] : bars)
        text += std::to_string(date) + "|" + std::to_string(time) + "|" + std::to_string(close) + "|" +
                std::to_string(close) + "|" + std::to_string(close) + "|" + std::to_string(close) + "|100\n";
    return U(text);
}

std::string Bars(const ov::CChartSeries& s)
{
    std::string out;
    for (int i = s.GetTickCount() - 1; i >= 0; --i) {
        const ov::TICK& b = *s.GetTickAt(i);
        out += std::to_string(b.time) + ":" + std::to_string(b.open) + "/" + std::to_string(b.high) + "/" +
               std::to_string(b.low) + "/" + std::to_string(b.close) + "/" + std::to_string(b.volume) + " ";
    }
    return out;
}

TEST(ChartQuote, MinuteBarsFollowTheirTimeGrid)
{
    struct Case {
        const char* name;
        const char* period;
        std::u16string bars;
        int quoteTime, price;
        bool open;
        int tradingDate;
        int result;
        std::string after;
    } cases[] = {
        {"gap bar then the quote's bar", "m1", Minutes({{90100, 500}}), 90330, 510, true, 20240105, 1,
         "90100:500/500/500/500/100 90200:500/500/500/500/0 90300:500/510/500/510/7 "},
        {"the hour's end still belongs to it", "m60", Minutes({{90000, 500}}), 100000, 490, true, 20240105, 1,
         "90000:500/500/490/490/107 "},
        {"a quote at the bar's own time is folded in", "m1", Minutes({{90300, 500}}), 90300, 505, true, 20240105, 1,
         "90300:500/505/500/505/107 "},
        {"an older quote too", "m5", Minutes({{90500, 500}}), 90200, 499, true, 20240105, 1,
         "90500:500/500/499/499/107 "},
        {"bars of another day ask for a reload", "m1", Minutes({{153000, 500}}, 20240104), 90100, 510, true, 20240105,
         0, "153000:500/500/500/500/100 "},
        {"a closed market extends nothing", "m1", Minutes({{90100, 500}}), 90330, 510, false, 20240105, 1,
         "90100:500/500/500/500/100 "},
        {"m3 slots", "m3", Minutes({{90000, 500}}), 90700, 520, true, 20240105, 1,
         "90000:500/500/500/500/100 90300:500/500/500/500/0 90600:500/520/500/520/7 "},
    };
    for (const Case& c : cases) {
        ov::CChartSeries s(u"005930");
        s.ParseChartData(c.bars);
        s.SetViewRange(10, 0);
        int last = 0;
        const QuoteEffect e = ApplyQuoteToSeries(s, Quote(c.quoteTime, c.price, 500, c.price, c.price, 7, 9999),
                                                 c.period, true, c.tradingDate, c.open, last);
        EXPECT_EQ(e.result, c.result) << c.name;
        EXPECT_EQ(Bars(s), c.after) << c.name;
    }
}

TEST(ChartQuote, AViewOfEveryBarKeepsEveryBarAsBarsArriveAndAZoomMovesWithTheNewest)
{
    // A short series shown whole stays whole when the next bar comes (else the pane takes it for a
    // zoom and stretches the bars across the plot); a zoom keeps its width and follows the newest.
    std::string fourteen;  // 09:50 to 10:03
    for (int m = 10 * 60 + 3; m >= 9 * 60 + 50; --m)
        fourteen += "20240105|" + std::to_string(m / 60 * 10000 + m % 60 * 100) + "|500|500|500|500|100\n";
    const std::u16string hundredDays = test::Days(100, 500);
    struct Case {
        const char* name;
        const char* period;
        std::u16string bars;
        int viewEnd, viewStart, tradingDate, quoteTime;
        int endAfter, startAfter;
    } cases[] = {
        {"the 15th minute of a 14-minute chart", "m1", U(fourteen), 400, 0, 20240105, 100500, 15, 0},
        {"a quote within the newest minute", "m1", U(fourteen), 400, 0, 20240105, 100330, 14, 0},
        {"a scrolled view keeps its place", "m1", U(fourteen), 14, 4, 20240105, 100500, 14, 4},
        {"a new day on a day chart shown whole", "D", test::Days(1, 500), 60, 0, 20240108, 90500, 2, 0},
        {"a zoomed day chart follows the newest", "D", hundredDays, 60, 0, 20240108, 90500, 60, 0},
    };
    for (const Case& c : cases) {
        ov::CChartSeries s(u"005930");
        s.ParseChartData(c.bars);
        s.SetViewRange(c.viewEnd, c.viewStart);
        int last = 0;
        ApplyQuoteToSeries(s, Quote(c.quoteTime, 510, 500, 510, 500, 7, 9999, 500), c.period, true, c.tradingDate, true,
                           last);
        EXPECT_EQ(std::pair(s.viewStart, s.viewEnd), std::pair(c.startAfter, c.endAfter))
            << c.name << " (" << s.GetTickCount() << " bars)";
    }
}

TEST(ChartQuote, DayBars)
{
    // Yesterday's bar and today's, closes 1000 and 1050.
    const std::u16string twoDays = U("20240105|0|1000|1060|990|1050|500\n20240104|0|990|1010|980|1000|400\n");
    {
        // Today's bar takes the quote, its percentages from the quote's previous close.
        ov::CChartSeries s(u"005930");
        s.ParseChartData(twoDays);
        s.SetViewRange(10, 0);
        int last = 0;
        const QuoteEffect e =
            ApplyQuoteToSeries(s, Quote(100000, 1100, 1000, 1120, 990, 5, 8000, 1000), "D", true, 20240105, true, last);
        EXPECT_EQ(e.result, 1);
        EXPECT_TRUE(e.rescaled);  // 1120 passes the scale's top
        EXPECT_EQ(Bars(s), "0:990/1010/980/1000/400 0:1000/1120/990/1100/8000 ");
        EXPECT_DOUBLE_EQ(s.GetTickAt(0)->highPct, 12.0);
        EXPECT_EQ(last, 1100);
        // The same price again changes nothing to repaint.
        EXPECT_FALSE(
            ApplyQuoteToSeries(s, Quote(100001, 1100, 1000, 1120, 990, 5, 8005, 1000), "D", true, 20240105, true, last)
                .changed);
    }
    {
        // Before the first trade (open 0): a flat bar with volume 1; a quote of price 0 leaves the
        // percentages at 0 instead of dividing by it.
        ov::CChartSeries s(u"005930");
        s.ParseChartData(twoDays);
        int last = 0;
        ApplyQuoteToSeries(s, Quote(85000, 1040, 0, 0, 0, 0, 0, 1050), "D", false, 20240105, false, last);
        EXPECT_EQ(Bars(s), "0:990/1010/980/1000/400 0:1040/1040/1040/1040/1 ");
        ApplyQuoteToSeries(s, Quote(85000, 0, 0, 0, 0, 0, 0), "D", false, 20240105, false, last);
        EXPECT_EQ(s.GetTickAt(0)->highPct, 0.0);
    }
    {
        // A new trading day adds a bar with its averages; a trading date older than the newest bar
        // (the hub's date not yet the market's) adds nothing.
        ov::CChartSeries s(u"005930");
        s.ParseChartData(twoDays);
        int last = 0;
        const QuoteEffect e =
            ApplyQuoteToSeries(s, Quote(90500, 1060, 1055, 1070, 1050, 3, 900, 1050), "D", true, 20240108, true, last);
        EXPECT_TRUE(e.barAdded);
        ASSERT_EQ(s.GetTickCount(), 3);
        EXPECT_EQ(s.GetTickAt(0)->date, 20240108);
        EXPECT_EQ(s.GetTickAt(0)->prevClose, 1050);
        ApplyQuoteToSeries(s, Quote(90500, 1060, 1055, 1070, 1050, 3, 900, 1050), "D", true, 20240101, true, last);
        EXPECT_EQ(s.GetTickCount(), 3);
        EXPECT_EQ(s.GetTickAt(0)->date, 20240108);
    }
}

TEST(ChartQuote, WeekAndMonthBars)
{
    struct Case {
        const char* name;
        const char* period;
        std::string bars;
        bool live;
        int tradingDate;
        std::string after;
    } cases[] = {
        // Live: the last trade's quantity joins the bar.
        {"live trade", "J", "20240105|20240101|1000|1100|900|1000|5000\n", true, 20240105,
         "20240101:1000/1200/900/1150/5007 "},
        // At a load a bar dated today already counts today's volume; one that closed before
        // today takes it.
        {"load, today in the bar", "M", "20240105|0|1000|1100|900|1000|5000\n", false, 20240105,
         "0:1000/1200/900/1150/5000 "},
        {"load, bar closed before today", "J", "20240104|20240101|1000|1100|900|1000|5000\n", false, 20240105,
         "20240101:1000/1200/900/1150/5800 "},
        // A later week or month opens its own bar.
        {"next week", "J", "20240105|20240101|1000|1100|900|1000|5000\n", true, 20240108,
         "20240101:1000/1100/900/1000/5000 0:1100/1200/1050/1150/800 "},
        {"next month", "M", "20240131|0|1000|1100|900|1000|5000\n", true, 20240201,
         "0:1000/1100/900/1000/5000 0:1100/1200/1050/1150/800 "},
        {"same month", "M", "20240102|0|1000|1100|900|1000|5000\n", true, 20240131, "0:1000/1200/900/1150/5007 "},
    };
    for (const Case& c : cases) {
        ov::CChartSeries s(u"005930");
        s.ParseChartData(U(c.bars));
        s.SetViewRange(10, 0);
        int last = 0;
        ApplyQuoteToSeries(s, Quote(100000, 1150, 1100, 1200, 1050, 7, 800), c.period, c.live, c.tradingDate, true,
                           last);
        EXPECT_EQ(Bars(s), c.after) << c.name;
    }
}

TEST(ChartQuote, TheNewestAveragesMatchAFullRecount)
{
    // 130 one-minute bars, then trades that move the newest bar and open new ones.
    std::string text;
    for (int i = 0; i < 130; ++i) {
        const int minute = 9 * 60 + 130 - i, close = 1000 + (i * 37) % 50;
        text += "20240105|" + std::to_string(minute / 60 * 10000 + minute % 60 * 100) + "|" + std::to_string(close) +
                "|" + std::to_string(close) + "|" + std::to_string(close) + "|" + std::to_string(close) + "|10\n";
    }
    ov::CChartSeries s(u"005930");
    s.ParseChartData(U(text));
    s.CalcMovingAverages();
    s.SetViewRange(60, 0);
    int last = 0;
    for (int t = 111100, price = 990; t < 111700; t += 45, price += 7)
        ApplyQuoteToSeries(s, Quote(t, price, 990, price, 990, 1, 100), "m1", true, 20240105, true, last);
    ASSERT_GT(s.GetTickCount(), 135);
    ov::CChartSeries full(u"005930");
    std::u16string again;
    for (int i = s.GetTickCount() - 1; i >= 0; --i) {
        const ov::TICK& b = *s.GetTickAt(i);
        again = U(std::to_string(b.date) + "|" + std::to_string(b.time) + "|" + std::to_string(b.open) + "|" +
                  std::to_string(b.high) + "|" + std::to_string(b.low) + "|" + std::to_string(b.close) + "|1\n") +
                again;
    }
    full.ParseChartData(again);
    full.CalcMovingAverages();
    ASSERT_EQ(full.GetTickCount(), s.GetTickCount());
    for (int i = 0; i < s.GetTickCount(); ++i) {
        const ov::TICK &a = *s.GetTickAt(i), &b = *full.GetTickAt(i);
        EXPECT_DOUBLE_EQ(a.ma5, b.ma5) << i;
        EXPECT_DOUBLE_EQ(a.ma20, b.ma20) << i;
        EXPECT_DOUBLE_EQ(a.ma120, b.ma120) << i;
    }
}

TEST(ChartModel, ReplyPeriodSetsTheSeriesAndLoadsTheQuote)
{
    test::ChartTestHost host;
    ChartModel model(host, 5);
    model.SetCode(u"005930");
    model.SetPeriod("D");
    // A minute reply to a day window: the bars are minute bars, so everything follows the reply.
    model.SetChartData(Minutes({{90200, 510}, {90100, 500}}), U("90230|2|10|1.0|515||500||520||495|+|3|1000"), "m1");
    EXPECT_EQ(model.Period(), "m1");
    EXPECT_EQ(model.Series().period, "m1");
    EXPECT_EQ(model.viewEndSetting, 400);
    // The reply's bars count the snapshot's trade already: its quantity is not added again.
    EXPECT_EQ(Bars(model.Series()), "90100:500/500/500/500/100 90200:510/515/510/515/100 ");
    ASSERT_TRUE(model.StockRecord());
    EXPECT_EQ(model.Series().market, 1);
    EXPECT_EQ(model.Quote().price, 515);
    EXPECT_EQ(model.LastPrice(), 515);
}

TEST(ChartModel, AStaleMinuteChartAsksAgainOnceAtABoundedRate)
{
    ovp::ManualClock clock(1'000'000);
    ovp::SetClockForTesting(&clock);
    test::ChartTestHost host;
    ChartModel model(host, 6);
    model.SetCode(u"005930");
    model.SetPeriod("m1");
    // Yesterday's bars: each quote of today does not fit.
    model.SetChartData(Minutes({{153000, 500}}, 20240104), U("90100|2|10|1.0|510||500||520||495|+|3|1000"));
    model.OnQuote(Quote(90100, 510, 500, 520, 495, 3, 1000));
    EXPECT_EQ(model.ApplyQuote(true), 0);  // ask once
    int asked = 0;
    for (int i = 0; i < 100; ++i) {
        clock.advance(std::chrono::milliseconds(100));
        asked += model.ApplyQuote(true) == 0;
    }
    EXPECT_EQ(asked, 0);  // the answer is on its way
    // The answer came, still yesterday's: the next ask waits out the interval.
    model.SetChartData(Minutes({{153000, 500}}, 20240104), U(""));
    model.OnQuote(Quote(90200, 510, 500, 520, 495, 3, 1000));
    EXPECT_EQ(model.ApplyQuote(true), 0) << "10 s passed since the last ask";
    EXPECT_EQ(model.ApplyQuote(true), 1);
    // A lost answer: asked again after kReloadLostMs.
    clock.advance(std::chrono::milliseconds(ChartModel::kReloadLostMs));
    EXPECT_EQ(model.ApplyQuote(true), 0);
    ovp::SetClockForTesting(nullptr);
}

}  // namespace
}  // namespace ovui::charts
