// The replay player without its windows: the day's page parsed into ticks and snapshots, the
// clock on the platform's periodic timer at every speed, seeks, and the control bar's slider,
// plot clicks and balance bars.
#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <QString>

#include "platform/clock/Clock.h"
#include "platform/clock/PeriodicTimer.h"
#include "ui/training/ReplayCharts.h"
#include "ui/training/ReplayClock.h"
#include "ui/training/ReplayControls.h"
#include "ui/training/ReplayDay.h"

namespace ovui::training {
namespace {

TEST(ReplayDay, DataLinesBecomeTicks)
{
    struct Case {
        const char16_t* line;
        int time;
        char16_t flag;
        int bestAsk, totalAsk, bestBid, totalBid;
        const char16_t* levels;
    } cases[] = {
        {u"7^90001^3^A^10050^555^10000^666^090001|10050|5|0", 90001, u'A', 10050, 555, 10000, 666, u"090001|10050|5|0"},
        // A leading '^' is skipped: the same record.
        {u"^7^90001^3^A^10050^555^10000^666^090001|10050|5|0", 90001, u'A', 10050, 555, 10000, 666,
         u"090001|10050|5|0"},
        {u"7^90002^3^^10050^1^10000^2^", 90002, u' ', 10050, 1, 10000, 2, u""},  // empty flag field
        {u"7^90003^3^Bx^0^0^10000^0^,090003|10000|0|7,", 90003, u'B', 0, 0, 10000, 0, u",090003|10000|0|7,"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParsePlayTick(c.line);
        ASSERT_TRUE(parsed) << QString::fromStdU16String(c.line).toStdString();
        const PLAYTICK& t = *parsed;
        EXPECT_EQ(t.field0, 7);
        EXPECT_EQ(t.time, c.time);
        EXPECT_EQ(t.flag, c.flag) << t.time;
        EXPECT_EQ(t.bestAsk, c.bestAsk) << t.time;
        EXPECT_EQ(t.totalAsk, c.totalAsk) << t.time;
        EXPECT_EQ(t.bestBid, c.bestBid) << t.time;
        EXPECT_EQ(t.totalBid, c.totalBid) << t.time;
        EXPECT_EQ(t.levels, std::u16string(c.levels)) << t.time;
    }
}

TEST(ReplayDay, PageIsDecodedAndSplitIntoLines)
{
    ov::Packet page(
        u"<PKT><DATA>[1^90000^0^A^10050^1^10000^2^x|1|1|1\r\n\r\n   \n\t^1^90001^0^^10050^1^10000^2^y|1|1|1  \r]"
        u"</DATA><CDATA>[^90000^2^50^0.50^10050^090000^10000^090000^10050^090000^10000^+^5^5\n\n"
        u"^90001^5^-50^-0.50^9950^090000^10000^090000^10050^090001^9950^-^7^12]</CDATA></PKT>");
    // The decoder sees each tag's text as it came; here it only drops the brackets.
    std::vector<std::u16string> seen;
    const ReplayDay day = ParseDayData(page, [&](std::u16string_view encoded) {
        seen.emplace_back(encoded);
        return std::u16string(encoded.substr(1, encoded.size() - 2));
    });
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_EQ(day.ticks.size(), 2u);
    EXPECT_EQ(day.ticks[0].levels, u"x|1|1|1");
    EXPECT_EQ(day.ticks[1].time, 90001);
    EXPECT_EQ(day.ticks[1].levels, u"y|1|1|1");
    ASSERT_EQ(day.snapshots.size(), 2u);
    EXPECT_EQ(day.snapshots[1].time, 90001);
    EXPECT_EQ(day.snapshots[1].sign, 5);
    EXPECT_EQ(day.snapshots[1].price, 9950);
    EXPECT_TRUE(ParseDayData(ov::Packet(u"<PKT></PKT>"), [](std::u16string_view e) {
                    return std::u16string(e);
                }).ticks.empty());
}

// A line that is not wholly sane is left out and counted, in either text: never played.
TEST(ReplayDay, DamagedLinesAreLeftOutAndCounted)
{
    const char16_t* tick = u"1^90000^0^A^10050^10^10000^20^090000|10050|10|0,090000|10000|0|20";
    const char16_t* badTicks[] = {
        u"1^90000^0^A^^10^10000^20^",            // no best ask
        u"1^90000^0^A^10050x^10^10000^20^",      // a price with junk
        u"1^90000^0^A^10050^10^-10000^20^",      // a negative bid
        u"1^9x0000^0^A^10050^10^10000^20^",      // no time
        u"1^96000^0^A^10050^10^10000^20^",       // no such time
        u"1^90000^0^A^2147483647^10^10000^20^",  // beyond any price
        u"1^90000^0^A^10050^10^10000^1e9^",      // a total that is no number
        u"x^90000^0^A^10050^10^10000^20^",
        u"1^90000^0^A^10050^10^10000^20^090000|10050x|10|0",  // a level's price with junk
        u"1^90000^0^A^10050^10^10000^20^090000|10050|-10|0",  // a negative quantity
        u"1^90000^0^A^10050^10^10000^20^090000|10050",        // a level cut short
    };
    const char16_t* snapshot = u"^90000^2^50^0.50^10050^090000^10000^090000^10100^090000^9990^+^5^5^50250^0^0^5^1^0.00^"
                               u"10050^10100^10050^2^100^005930";
    const char16_t* badSnapshots[] = {
        u"^90000^2^50^0.50",                                                     // cut short
        u"^90000^2^50^0.50^^090000^10000^090000^10100^090000^9990^+^5^5",        // no price
        u"^90000^2^50^0.50^10050^090000^0^090000^10100^090000^9990^+^5^5",       // no open
        u"^90000^2^50^0.50^10050^090000^10000^090000^10000^090000^9990^+^5^5",   // the price above the high
        u"^90000^2^50^0.50^10050^090000^10000^090000^10100^090000^10020^+^5^5",  // the open below the low
        u"^90000^9^50^0.50^10050^090000^10000^090000^10100^090000^9990^+^5^5",   // no such sign
        u"^90000^2^5x^0.50^10050^090000^10000^090000^10100^090000^9990^+^5^5",
        u"^90000^2^50^abc^10050^090000^10000^090000^10100^090000^9990^+^5^5",
        u"^90000^2^50^0.50^10050^090000^10000^090000^10100^090000^9990^+^5^-5",    // a negative volume
        u"^90000^2^50^0.50^10050^090000^10000^090000^10100^090000^9990^+^5^5^1x",  // an optional figure with junk
        u"^95960^2^50^0.50^10050^090000^10000^090000^10100^090000^9990^+^5^5",     // no such time
    };
    auto page = [](const std::u16string& data, const std::u16string& cdata) {
        return ov::Packet(u"<PKT><DATA>" + data + u"</DATA><CDATA>" + cdata + u"</CDATA></PKT>");
    };
    const auto same = [](std::u16string_view e) { return std::u16string(e); };
    for (const char16_t* bad : badTicks) {
        SCOPED_TRACE(QString::fromStdU16String(bad).toStdString());
        EXPECT_FALSE(ParsePlayTick(bad));
        const ReplayDay day = ParseDayData(page(std::u16string(tick) + u"\n" + bad + u"\n" + tick, snapshot), same);
        EXPECT_EQ(day.ticks.size(), 2u);
        EXPECT_EQ(day.snapshots.size(), 1u);
        EXPECT_EQ(day.damaged, 1u);
    }
    for (const char16_t* bad : badSnapshots) {
        SCOPED_TRACE(QString::fromStdU16String(bad).toStdString());
        const ReplayDay day = ParseDayData(page(tick, std::u16string(snapshot) + u"\n" + bad + u"\n" + snapshot), same);
        EXPECT_EQ(day.ticks.size(), 1u);
        EXPECT_EQ(day.snapshots.size(), 2u);
        EXPECT_EQ(day.damaged, 1u);
    }
    const auto sane = ParseSnapshot(snapshot);
    ASSERT_TRUE(sane);
    EXPECT_EQ(sane->price, 10050);
    EXPECT_EQ(sane->high, 10100);
    EXPECT_EQ(sane->code, "005930");
}

PLAYTICK At(int time, int bidQty = 5)
{
    PLAYTICK t;
    t.time = time;
    t.bestAsk = 10050;
    t.bestBid = 10000;
    t.levels = u"090000|10050|5|0,090000|10000|0|" + std::u16string(1, char16_t(u'0' + bidQty));
    return t;
}

ov::CPKT Snap(int time)
{
    ov::CPKT p;
    p.time = time;
    p.price = 10000 + time % 100;
    return p;
}

// A day with a tick and a snapshot every second from 09:00:00 to 09:10:00.
std::shared_ptr<const ReplayDay> DenseDay()
{
    auto day = std::make_shared<ReplayDay>();
    for (int s = 0; s <= 600; ++s) {
        const int t = MsToHhmmss((9 * 3600 + s) * 1000LL);
        day->ticks.push_back(At(t));
        day->snapshots.push_back(Snap(t));
    }
    return day;
}

class ReplayClockTest : public ::testing::Test {
protected:
    void SetUp() override { ovp::SetClockForTesting(&manual); }
    void TearDown() override
    {
        clock.Stop();
        ovp::SetClockForTesting(nullptr);
    }
    void Advance(int ms)
    {
        manual.advance(std::chrono::milliseconds(ms));
        ovp::PeriodicTimer::SettleForTesting();
    }
    ovp::ManualClock manual{0};
    ReplayBook book;
    ReplayClock clock{book};
};

TEST_F(ReplayClockTest, EverySpeedMovesTheClockAndFeedsAllThatIsDue)
{
    const auto day = DenseDay();
    clock.Start();
    for (int speed = 1; speed <= kReplayMaxSpeed; speed *= 2) {
        clock.NewStock();
        clock.Load(day, true);
        EXPECT_EQ(clock.ClockMs(), 9 * 3600000);
        for (int step = 1; step <= 3; ++step) {
            Advance(10);
            EXPECT_EQ(clock.ClockMs(), 9 * 3600000 + step * speed * 10) << speed;
            // The first tick (09:00:00) is due at once, the next when the clock passes 09:00:01;
            // every one recorded before the clock is fed, so the book never lags behind it
            // (1,280 ms a step at 128x).
            const std::size_t due = std::size_t((step * speed * 10 - 1) / 1000 + 1);
            EXPECT_EQ(clock.NextTick(), due) << speed << " step " << step;
            EXPECT_EQ(clock.NextSnapshot(), due) << speed << " step " << step;
        }
        if (speed < kReplayMaxSpeed) {
            EXPECT_TRUE(clock.Faster());
        }
    }
    EXPECT_EQ(clock.Speed(), 128);
    EXPECT_FALSE(clock.Faster());
    EXPECT_EQ(clock.HeaderQuote().time, 90003);

    // The header's listener (a post to the window) hears once until the window took the quote,
    // however many snapshots the steps feed meanwhile.
    std::atomic<int> heard{0};
    clock.SetHeaderListener([&] { ++heard; });
    for (int step = 0; step < 5; ++step)
        Advance(10);
    EXPECT_EQ(heard, 1);
    clock.HeaderShown();
    Advance(10);
    Advance(10);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(clock.HeaderQuote().time, 90012);
    clock.SetHeaderListener({});
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(clock.Slower());
    EXPECT_FALSE(clock.Slower());
    EXPECT_EQ(clock.Speed(), 1);

    // Paused or not ready: the clock stands; paused, its timer does not even run.
    const std::int64_t at = clock.ClockMs();
    EXPECT_TRUE(clock.Stepping());
    clock.SetPlaying(false);
    EXPECT_FALSE(clock.Stepping());
    Advance(10);
    EXPECT_EQ(clock.ClockMs(), at);
    clock.SetPlaying(true);
    EXPECT_TRUE(clock.Stepping());
    clock.NotReady();
    Advance(10);
    EXPECT_EQ(clock.ClockMs(), at);
    // A day loaded paused keeps it stopped; loaded playing, it steps again from the first tick.
    clock.SetPlaying(false);
    clock.Load(day, false);
    EXPECT_FALSE(clock.Stepping());
    clock.Load(day, true);
    EXPECT_TRUE(clock.Stepping());
    Advance(10);
    EXPECT_EQ(clock.ClockMs(), 9 * 3600000 + 10);
    clock.Stop();
    EXPECT_FALSE(clock.Stepping());
    clock.SetPlaying(true);
    EXPECT_FALSE(clock.Stepping()) << "a stopped clock stays stopped";
}

TEST_F(ReplayClockTest, Seeks)
{
    const auto day = DenseDay();  // 09:00:00 to 09:10:00
    struct Case {
        int target;
        std::size_t nextTick, nextSnapshot, trades;
        int headerTime, bestBid;
    } cases[] = {
        {90500, 301, 301, 10, 90500, 10000},  // inside: the tick and the trade at the target shown, ten trades
        {90005, 6, 6, 6, 90005, 10000},       // fewer than ten trades up to the target
        {90000, 0, 0, 0, 0, 0},               // at the first tick: the book is only reset
        {91000, 0, 0, 0, 0, 0},               // at the last tick
        {93000, 0, 0, 0, 0, 0},               // after the day
    };
    for (const Case& c : cases) {
        clock.NewStock();
        clock.ResetHeaderQuote(0);
        clock.Load(day, true);
        ASSERT_TRUE(clock.Seek(c.target));
        EXPECT_TRUE(clock.Ready());
        EXPECT_EQ(clock.ClockMs(), HhmmssToMs(c.target)) << c.target;
        EXPECT_EQ(clock.NextTick(), c.nextTick) << c.target;
        EXPECT_EQ(clock.NextSnapshot(), c.nextSnapshot) << c.target;
        const auto s = book.Snapshot();
        EXPECT_EQ(s->trades.size(), c.trades) << c.target;
        EXPECT_EQ(clock.HeaderQuote().time, c.headerTime) << c.target;
        EXPECT_EQ(s->bids[0].price, c.bestBid) << c.target;
    }
}

// Nothing of the stock or day before stays in the book: not its open, high and low (drawn beside
// the book), not its levels, not its trades, not the header's quote.
TEST_F(ReplayClockTest, ANewStockOrDayStartsFromAnEmptyBook)
{
    auto day = std::make_shared<ReplayDay>();
    day->ticks = {At(90000), At(90100), At(100000)};
    for (int t : {90000, 90030, 90100}) {
        ov::CPKT p = Snap(t);
        p.open = 10000;
        p.high = 10500;
        p.low = 9900;
        day->snapshots.push_back(p);
    }
    const auto played = [&] {
        clock.Load(day, true);
        ASSERT_TRUE(clock.Seek(90200));
        const auto s = book.Snapshot();
        ASSERT_EQ(s->quote.high, 10500);
        ASSERT_EQ(s->trades.size(), 3u);
        ASSERT_NE(s->bids[0].price, 0);
        ASSERT_NE(clock.HeaderQuote().price, 0);
    };
    const auto empty = [&](const char* when) {
        const auto s = book.Snapshot();
        EXPECT_EQ(s->quote.open, 0) << when;
        EXPECT_EQ(s->quote.high, 0) << when;
        EXPECT_EQ(s->quote.low, 0) << when;
        EXPECT_TRUE(s->trades.empty()) << when;
        EXPECT_EQ(s->bids[0].price, 0) << when;
        EXPECT_EQ(s->prevBids[0].price, 0) << when;
    };
    played();
    clock.NewStock();
    empty("a new stock");
    EXPECT_EQ(clock.HeaderQuote().price, 0);

    played();
    clock.NotReady();
    clock.Load(std::make_shared<ReplayDay>(), true);  // another day, not yet under way
    empty("a new day");
}

// Between two recorded ticks the book shows the one before the target, as the trades and the
// clock do: never the next one, which is still to come.
TEST_F(ReplayClockTest, ASeekBetweenTicksShowsTheMomentOfTheTarget)
{
    auto day = std::make_shared<ReplayDay>();
    day->ticks = {At(90000), At(90100), At(100000)};
    for (int t : {90000, 90030, 90100, 90300})
        day->snapshots.push_back(Snap(t));
    clock.Load(day, false);
    ASSERT_TRUE(clock.Seek(90200));
    EXPECT_EQ(book.Snapshot()->timeText, u"090100");
    EXPECT_EQ(clock.NextTick(), 2u);
    EXPECT_EQ(clock.HeaderQuote().time, 90100);
    EXPECT_EQ(book.Snapshot()->trades.front().time, u"09:01:00");
}

TEST_F(ReplayClockTest, SeeksPastTheSnapshotsAndOnAnEmptyDay)
{
    // Ticks until 10:00, trades only until 09:00:15: the last ten are shown and none is fed again.
    auto day = std::make_shared<ReplayDay>();
    day->ticks = {At(90000), At(100000)};
    for (int s = 0; s < 16; ++s)
        day->snapshots.push_back(Snap(90000 + s));
    clock.Load(day, true);
    ASSERT_TRUE(clock.Seek(93000));
    EXPECT_EQ(book.Snapshot()->trades.size(), 10u);
    EXPECT_EQ(book.Snapshot()->trades.front().time, u"09:00:15");
    EXPECT_EQ(clock.HeaderQuote().time, 90015);
    clock.Step();
    EXPECT_EQ(book.Snapshot()->trades.size(), 10u);

    // A day without ticks: the seek moves the clock, and the player stays ready.
    clock.NewStock();
    EXPECT_FALSE(clock.Seek(93000)) << "refused until a day is loaded";
    clock.Load(std::make_shared<ReplayDay>(), true);
    ASSERT_TRUE(clock.Seek(93000));
    EXPECT_TRUE(clock.Ready());
    EXPECT_EQ(clock.ClockMs(), HhmmssToMs(93000));
    clock.Step();
    EXPECT_EQ(clock.ClockMs(), HhmmssToMs(93000) + 10);
}

// The charts of the replayed day: its trades so far as minute bars of the chart's span, and the
// relay's days before it with the day itself as far as it has played (never the live today).
TEST(ReplayCharts, TheReplayedDaySoFar)
{
    ReplayDay day;
    for (auto [time, price, qty] :
         {std::tuple{90000, 100, 1}, {90030, 105, 2}, {90100, 98, 3}, {90200, 101, 4}, {90500, 110, 5}}) {
        ov::CPKT q;
        q.time = time;
        q.price = price;
        q.tradeVolume = qty;
        q.open = 100;
        q.high = std::max(price, 105);
        q.low = std::min(price, 98);
        q.volume = 99;
        day.snapshots.push_back(q);
    }
    const std::u16string relay = u"20261216|0|1|1|1|1|1\n20261215|0|7|7|7|7|7\n20261214|0|50|60|40|55|9\n";
    struct Case {
        std::size_t shown;
        int span;
        std::u16string minutes, days;
    } cases[] = {
        {4, 1, u"20261215|90200|101|101|101|101|4\n20261215|90100|98|98|98|98|3\n20261215|90000|100|105|100|105|3\n",
         u"20261215|0|100|105|98|101|99\n20261214|0|50|60|40|55|9\n"},
        {5, 3, u"20261215|90300|110|110|110|110|5\n20261215|90000|100|105|98|101|10\n",
         u"20261215|0|100|110|98|110|99\n20261214|0|50|60|40|55|9\n"},
        {0, 1, u"", u"20261214|0|50|60|40|55|9\n"},
    };
    for (const Case& c : cases) {
        const ReplayChartRows rows = ReplayChartsAt(day, c.shown, 20261215, relay, c.span);
        EXPECT_EQ(rows.minutes, c.minutes) << c.shown << " " << c.span;
        EXPECT_EQ(rows.days, c.days) << c.shown << " " << c.span;
    }
}

TEST(ReplayControls, SliderAndPlotTimes)
{
    struct Case {
        int position, time;
    } slider[] = {{0, 80000}, {5400, 93000}, {28799, 155959}, {28800, 160000}};
    for (const Case& c : slider)
        EXPECT_EQ(SliderSeekTime(c.position), c.time) << c.position;
    struct Pos {
        std::int64_t clockMs;
        int position;
    } positions[] = {{HhmmssToMs(93000), 5400}, {HhmmssToMs(75959), 0}, {0, 0}, {HhmmssToMs(170000), 28800}};
    for (const Pos& p : positions)
        EXPECT_EQ(SliderPosition(p.clockMs), p.position) << p.clockMs;
    EXPECT_EQ(PlotClickTime(160, 160, 400), 80000);   // the left edge
    EXPECT_EQ(PlotClickTime(210, 160, 400), 90000);   // an eighth: one hour
    EXPECT_EQ(PlotClickTime(560, 160, 400), 160000);  // the right edge
    EXPECT_EQ(ReplayClockText(HhmmssToMs(93005)), u"09:30:05");
}

TEST(ReplayControls, PlotBarsOnlyForTheTradingDay)
{
    const PlotRect plot{160, 35, 160 + 2882, 35 + 80};  // 0.1 px a second; middle 75, unit 10
    auto tick = [](int time, int ask, int bid) {
        PLAYTICK t;
        t.time = time;
        t.totalAsk = ask;
        t.totalBid = bid;
        return t;
    };
    const std::vector<PLAYTICK> ticks = {
        tick(82959, 100, 50),   // before 08:30: no bar
        tick(83000, 200, 100),  // asks twice the bids: red, two units up
        tick(90000, 100, 400),  // bids four times the asks: blue, capped at three units down
        tick(100000, 70, 70),   // equal: a red line at the middle
        tick(110000, 900, 0),   // bids 0 count as 1: red, capped at three units up
        tick(155900, 10, 20),   // 15:59:00 still drawn
        tick(155901, 10, 20),   // after 15:59:00: no bar
    };
    const QRgb red = qRgb(231, 17, 14), blue = qRgb(30, 40, 235);
    const std::vector<PlotBar> expected = {
        {160 + 180, 55, 160 + 181, 75, red},    {160 + 360, 75, 160 + 361, 105, blue},
        {160 + 720, 75, 160 + 721, 76, red},    {160 + 1080, 45, 160 + 1081, 75, red},
        {160 + 2875, 75, 160 + 2876, 95, blue},
    };
    EXPECT_EQ(PlotBars(ticks, plot), expected);
}

}  // namespace
}  // namespace ovui::training
