// The chart data series: parsing, scales, moving averages, recommended lines and today's bar.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>

#include "common/charts/CChartSeries.h"
#include "common/records/CPKT.h"

namespace ov {
namespace {

std::u16string U(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Day candles, newest first, with the given closes (open = high = low = close, volume 100).
std::u16string Candles(std::initializer_list<int> closesNewestFirst, int newestDate = 20240131)
{
    std::string text;
    int date = newestDate;
    for (int c : closesNewestFirst) {
        const std::string v = std::to_string(c);
        text += std::to_string(date--) + "|" + v + "|" + v + "|" + v + "|" + v + "|100\n";
    }
    return U(text);
}

TEST(CChartSeries, ParseChartDataLinksEachBarToTheOlderOne)
{
    CChartSeries s(u"005930");
    s.ParseChartData(u"20240105|0|100|110|90|105|1000\n20240104|0|95|101|94|100|900\n"
                     u"999|0|1|1|1|1|1\nshort\n20240103|0|0|0|0|0|5\n20240102|0|5|6|4|5|3000000000");
    ASSERT_EQ(s.GetTickCount(), 4);
    const TICK& newer = *s.GetTickAt(0);
    EXPECT_EQ(newer.prevClose, 100);
    EXPECT_DOUBLE_EQ(newer.highPct, 10.0);
    EXPECT_DOUBLE_EQ(newer.lowPct, -10.0);
    const TICK& older = *s.GetTickAt(1);
    EXPECT_EQ(older.prevClose, 0);  // the bar below it has a close of 0
    EXPECT_DOUBLE_EQ(older.highPct, 0.0);
    EXPECT_EQ(s.GetTickAt(3)->prevClose, 5);  // the oldest keeps its own close
    EXPECT_EQ(s.GetTickAt(3)->volume, 3'000'000'000LL);
    EXPECT_EQ(s.GetTickAt(4), nullptr);
    EXPECT_EQ(s.GetTickAt(-1), nullptr);
}

// A row that is not wholly sane is left out and counted: never a bar at 0, never an axis below 0.
TEST(CChartSeries, DamagedRowsAreLeftOutAndCounted)
{
    const char* damaged[] = {
        "2024xx|garbage|||||||||",          // a number's prefix, then junk
        "20240104|0|7150|72",               // cut short
        "20240104|0|7150|7200|7100|7180|",  // no volume
        "20240104|0|7150|7200|7100|7180|12x",
        "20240104|0|7150|7200|7100|-7180|100",
        "20240104|0|7150|7200|7100|0|100",          // prices without a close
        "20240104|0|7150|7000|7100|7180|100",       // the high below the low
        "20240104|0|0|7200|7100|7180|100",          // an open of 0 beside the other prices
        "20240104|0|7150|100000000|7100|7180|100",  // beyond any price of the exchange
        "20240104|0|7150|7200|7100|7180|1.5",       // a volume that is no whole number
        "20240104|-1|7150|7200|7100|7180|100",      // a negative time
        "20240104|0| 7150|7200|7100|7180|100",
        "20240104|0|7,150|7200|7100|7180|100",
        "|||",
    };
    for (const char* row : damaged) {
        SCOPED_TRACE(row);
        CChartSeries s(u"005930");
        s.ParseChartData(
            U(std::string("20240105|0|7200|7300|7150|7250|1000\n") + row + "\n20240103|0|7000|7100|6950|7050|900\n"));
        ASSERT_EQ(s.GetTickCount(), 2);
        EXPECT_EQ(s.droppedRows, 1);
        EXPECT_EQ(s.GetTickAt(0)->prevClose, 7050);
        s.SetViewRange(2, 0);
        EXPECT_GT(s.minPrice, 6000);
        EXPECT_LT(s.maxPrice, 8000);
    }

    // What is sane: carriage returns, a row that only carries a value (the reverse chart's), a
    // day without trades (a close alone), blank lines and small numbers in the first field, which
    // are no rows at all.
    CChartSeries s(u"005930");
    s.ParseChartData(u"20240105|0|7200|7300|7150|7250|1000\r\n\r\n7|a|b\n20240104|0|0|0|0|7180|0\n"
                     u"20240103|370|0|0|0|0|0\n");
    ASSERT_EQ(s.GetTickCount(), 3);
    EXPECT_EQ(s.droppedRows, 0);
    EXPECT_EQ(s.GetTickAt(1)->close, 7180);
    EXPECT_EQ(s.GetTickAt(2)->time, 370);

    // The day candles likewise.
    CChartSeries candles(u"005930");
    candles.LoadCandles(u"20240105|7200|7300|7150|7250|1000\n2024xx|7200|7300|7150|7250|1000\n"
                        u"20240104|7200|7300|7150|7250\n20240103|7200|7300|7150|0|5\n20240102|7000|7100|6950|7050|900");
    ASSERT_EQ(candles.GetTickCount(), 2);
    EXPECT_EQ(candles.droppedRows, 3);
    EXPECT_EQ(candles.GetTickAt(0)->prevClose, 7050);
}

TEST(CChartSeries, LoadCandlesShowsTheNewest20WithAverages)
{
    CChartSeries s(u"005930");
    std::string text = "20240105|0|0|0|700|10\nabc\n";
    for (int i = 0; i < 24; ++i)
        text += std::to_string(20231201 - i) + "|10|12|8|11|5\n";
    s.LoadCandles(U(text));
    ASSERT_EQ(s.GetTickCount(), 25);
    EXPECT_EQ(s.viewStart, 0);
    EXPECT_EQ(s.viewEnd, 20);
    const TICK& first = *s.GetTickAt(0);
    EXPECT_EQ(first.open, 700);  // an open of 0 takes the close
    EXPECT_EQ(first.low, 700);
    EXPECT_EQ(first.prevClose, 11);
    EXPECT_DOUBLE_EQ(first.ma5, (700 + 4 * 11) / 5.0);
}

TEST(CChartSeries, MovingAveragesNeedNOlderBars)
{
    CChartSeries five(u"A");
    five.LoadCandles(Candles({5, 4, 3, 2, 1}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(five.GetTickAt(i)->ma5, 0.0) << i;

    CChartSeries six(u"A");
    six.LoadCandles(Candles({6, 5, 4, 3, 2, 1}));
    EXPECT_DOUBLE_EQ(six.GetTickAt(0)->ma5, (6 + 5 + 4 + 3 + 2) / 5.0);
    EXPECT_EQ(six.GetTickAt(1)->ma5, 0.0);
    EXPECT_EQ(six.GetTickAt(0)->ma10, 0.0);
}

TEST(CChartSeries, ScaleRules)
{
    CChartSeries s(u"A");
    s.ParseChartData(u"20240105|0|12100|12345|12000|12200|123456\n20240104|0|12100|12300|12050|12100|9");
    s.showMa5 = s.showMa20 = false;
    s.SetViewRange(2, 0);
    EXPECT_EQ(s.priceStep, 100);
    EXPECT_EQ(s.minPrice, 11900);
    EXPECT_EQ(s.maxPrice, 12700);
    EXPECT_EQ(s.maxVolume, 123456);
    EXPECT_EQ(s.volumeStep, 40000);

    // A reversed pair is stored swapped and the scales stay.
    s.SetViewRange(5, 10);
    EXPECT_EQ(s.viewStart, 5);
    EXPECT_EQ(s.viewEnd, 10);
    EXPECT_EQ(s.maxPrice, 12700);

    // lastPrice widens the range.
    s.lastPrice = 20000;
    s.SetViewRange(2, 0);
    EXPECT_GE(s.maxPrice, 20000);

    CChartSeries small(u"A");
    small.ParseChartData(u"20240105|0|10|10|10|10|9");
    small.SetViewRange(1, 0);
    EXPECT_EQ(small.volumeStep, 2);
}

TEST(CChartSeries, AViewKeptFromALongerSeriesStaysShown)
{
    CChartSeries s(u"A");
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += std::to_string(20240101 + i) + "|0|10|12|8|11|5\n";
    s.ParseChartData(U(text));
    s.SetViewRange(400, 350);
    EXPECT_EQ(s.viewEnd, 100);
    EXPECT_EQ(s.viewStart, 50);
    EXPECT_EQ(s.GetTickBeforeView(), s.GetTickAt(99));
    s.SetViewRange(20, 0);
    EXPECT_EQ(s.GetTickBeforeView(), s.GetTickAt(20));  // just older than the oldest shown (19)
    CChartSeries empty(u"A");
    EXPECT_EQ(empty.GetTickBeforeView(), nullptr);
}

TEST(CChartSeries, RecommendedLines)
{
    CChartSeries four(u"A");
    four.ParseChartData(u"20240105|0|1|2|1|1|1\n20240104|0|1|2|1|1|1\n20240103|0|1|2|1|1|1\n20240102|0|1|2|1|1|1");
    four.recTargetPct = 7;
    four.CalcRecommendedLines();
    EXPECT_EQ(four.recTargetPct, 7);

    // 22 bars: bar i (from the newest) is 100 + i above a base close of 100, so its highPct is i
    // and its lowPct -i; today's bar (index 0) and index 21 are left out.
    std::string text;
    for (int i = 0; i < 22; ++i)
        text += std::to_string(20240201 - i) + "|0|100|" + std::to_string(100 + i) + "|" + std::to_string(100 - i) +
                "|100|1\n";
    CChartSeries s(u"A");
    s.ParseChartData(U(text));
    s.CalcRecommendedLines();
    EXPECT_DOUBLE_EQ(s.recTargetPct, 6 - 0.001);  // sixth smallest of 1..20
    EXPECT_DOUBLE_EQ(s.recStopPct, -17 - 0.001);  // fourth smallest of -20..-1
}

CPKT QuoteAt(int price, int open, int high, int low, long long volume)
{
    CPKT q;
    q.price = price;
    q.open = open;
    q.high = high;
    q.low = low;
    q.volume = volume;
    return q;
}

TEST(CChartSeries, TodaysBarFollowsTheQuoteFrom0900)
{
    const struct {
        const char* name;
        int date;
        const char* period;
        int hour;
        int bars;
        int newestDate;
        int open, high, low, close;
    } cases[] = {
        {"before 09:00 only a zero open is filled", 20240131, "D", 8, 2, 20240131, 105, 105, 105, 105},
        {"from 09:00 the bar follows the quote", 20240131, "D", 9, 2, 20240131, 101, 110, 99, 107},
        {"a new trading date adds a bar", 20240201, "D", 9, 3, 20240201, 101, 110, 99, 107},
        {"an older date changes nothing", 20240130, "D", 9, 2, 20240131, 0, 0, 0, 105},
        {"minute periods are not day bars", 20240131, "m1", 9, 2, 20240131, 0, 0, 0, 105},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CChartSeries s(u"A");
        s.ParseChartData(u"20240131|0|0|0|0|105|10\n20240130|0|100|100|100|100|10");
        s.SetViewRange(2, 0);
        const CPKT q = QuoteAt(107, 101, 110, 99, 5'000'000'000LL);
        s.UpdateFromQuote(&q, c.date, c.period, c.hour);
        ASSERT_EQ(s.GetTickCount(), c.bars);
        const TICK& n = *s.GetTickAt(0);
        EXPECT_EQ(n.date, c.newestDate);
        EXPECT_EQ(n.open, c.open);
        EXPECT_EQ(n.high, c.high);
        EXPECT_EQ(n.low, c.low);
        EXPECT_EQ(n.close, c.close);
        if (c.bars == 3) {
            EXPECT_EQ(n.volume, 5'000'000'000LL);
            EXPECT_EQ(n.prevClose, 105);
            EXPECT_GE(s.maxVolume, 5'000'000'000LL);  // the scale grew to the new bar
            // The view held every bar: it holds the new one too, rather than turning into a zoom.
            EXPECT_EQ(std::pair(s.viewStart, s.viewEnd), std::pair(0, 3));
        }
    }
}

TEST(CChartSeries, APaneHoldingTheLockReadsWhileAWorkerReloads)
{
    CChartSeries s(u"A");
    const std::u16string a = Candles({5, 4, 3, 2, 1, 6, 7});
    const std::u16string b = Candles({9, 8});
    s.LoadCandles(a);
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i)
            s.LoadCandles(i % 2 ? a : b);
    });
    long long sum = 0;
    for (int i = 0; i < 300; ++i) {
        std::scoped_lock hold(s);
        for (int k = 0; k < s.GetTickCount(); ++k)
            sum += s.GetTickAt(k)->close;
    }
    worker.join();
    EXPECT_GT(sum, 0);
}

}  // namespace
}  // namespace ov
