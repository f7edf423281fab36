// The replay order book without its window: the book rebuilt from recorded ticks (bounds, ticks by
// market, stamps that are shown but not counted, changes, depth, totals), the repaint set, the
// trade list, the colours and texts of a row, and the book fed from a second thread while the GUI
// thread resets it.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "ui/training/ReplayBook.h"
#include "ui/training/ReplayClock.h"

namespace ovui::training {
namespace {

ov::Packet Info(const char16_t* market, int kprc, int etf = 0)
{
    ov::Packet p(ov::PacketKind{3018});
    p.AddTag("SHCODE", u"005930");
    p.AddTag("MARKET", market);
    p.AddTagInt64("KPRC", kprc);
    p.AddTagInt64("ETFGUBUN", etf);
    return p;
}

PLAYTICK Tick(int bestAsk, int bestBid, std::u16string levels, int totalAsk = 0, int totalBid = 0)
{
    PLAYTICK t;
    t.time = 90000;
    t.bestAsk = bestAsk;
    t.bestBid = bestBid;
    t.totalAsk = totalAsk;
    t.totalBid = totalBid;
    t.levels = std::move(levels);
    return t;
}

std::vector<int> Prices(const std::array<ov::HOGA, kReplayLevels>& side)
{
    std::vector<int> v;
    for (const ov::HOGA& h : side)
        if (h.price != 0)
            v.push_back(h.price);
    return v;
}

std::u16string ManyAsks(int count, int from, int step)
{
    std::u16string s;
    for (int i = 0; i < count; ++i) {
        const std::string e = "090000|" + std::to_string(from + i * step) + "|10|0,";
        s.append(e.begin(), e.end());
    }
    return s;
}

std::vector<int> Ladder(int count, int from, int step)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(from + i * step);
    return v;
}

TEST(ReplayBook, ApplyTickBuildsBothSides)
{
    struct Case {
        const char* name;
        const char16_t* market;
        int etf;
        PLAYTICK tick;
        std::vector<int> asks, bids;
        std::int64_t stot, btot;
        int scale;
    } cases[] = {
        {"both bounds given",
         u"1",
         0,
         Tick(120500, 120000, u"090000|120500|200|0,090000|120000|0|300,090000|121000|50|0,090000|119500|0|70"),
         {120500, 121000},
         {120000, 119500},
         250,
         370,
         300},
        // Without a best ask the asks start one tick above the best bid: 500 from 200,000, 100 below.
        {"no best ask, KOSPI from 200,000",
         u"1",
         0,
         Tick(0, 250000, u"090000|250000|0|300,090000|250100|50|0,090000|250500|200|0"),
         {250500},
         {250000},
         200,
         300,
         300},
        {"no best ask, KOSDAQ under 200,000",
         u"2",
         0,
         Tick(0, 120000, u"090000|120000|0|300,090000|120100|50|0,090000|120500|200|0"),
         {120100, 120500},
         {120000},
         250,
         300,
         300},
        {"no best ask, ETF",
         u"1",
         1,
         Tick(0, 120000, u"090000|120000|0|300,090000|120100|50|0,090000|120500|200|0"),
         {120100, 120500},
         {120000},
         250,
         300,
         300},
        // Without a best bid the bids start one tick below the best ask.
        {"no best bid, KOSPI from 200,000",
         u"1",
         0,
         Tick(250500, 0, u"090000|250500|10|0,090000|250400|0|40,090000|250000|0|30"),
         {250500},
         {250000},
         10,
         30,
         30},
        // A 14-character stamp (an order resting from another day) is shown, not counted.
        {"long stamp",
         u"2",
         0,
         Tick(10050, 10000, u"20261214153000|10050|900|0,090001|10100|20|0,090001|10000|0|5"),
         {10050, 10100},
         {10000},
         20,
         5,
         20},
        // Only 20 levels a side; the rest is left out of the book and of the totals.
        {"deeper than 20", u"2", 0, Tick(10000, 9950, ManyAsks(25, 10000, 50)), Ladder(20, 10000, 50), {}, 200, 0, 10},
        {"totals from the tick",
         u"2",
         0,
         Tick(10050, 10000, u"090000|10050|20|0,090000|10000|0|5", 888, 777),
         {10050},
         {10000},
         888,
         777,
         20},
        // A tick total of bids 0 means "not given", even with an ask total.
        {"tick total bid 0",
         u"2",
         0,
         Tick(10050, 10000, u"090000|10050|20|0,090000|10000|0|5", 888, 0),
         {10050},
         {10000},
         20,
         5,
         20},
        {"price 0 and empty quantities skipped",
         u"2",
         0,
         Tick(10050, 10000, u"090000|0|0|9,090000|10050|0|0,,x"),
         {},
         {},
         0,
         0,
         1},
    };
    for (Case& c : cases) {
        ReplayBook book;
        book.SetInfo(Info(c.market, 100000, c.etf));
        book.ApplyTick(c.tick);
        const auto s = book.Snapshot();
        EXPECT_EQ(Prices(s->asks), c.asks) << c.name;
        EXPECT_EQ(Prices(s->bids), c.bids) << c.name;
        EXPECT_EQ(s->quote.stot, c.stot) << c.name;
        EXPECT_EQ(s->quote.btot, c.btot) << c.name;
        EXPECT_EQ(s->scale, c.scale) << c.name;
        EXPECT_EQ(s->timeText, u"090000") << c.name;
    }
}

TEST(ReplayBook, ChangeOnlyAtTheSamePriceAndRepaintOnlyWhatChanged)
{
    ReplayBook book;
    book.SetInfo(Info(u"2", 10000));
    book.ApplyTick(Tick(10050, 10000, u"090000|10050|20|0,090000|10000|0|30,090000|9950|0|10"));
    book.TakeDirty();
    // Bid 1 grows at its price; bid 2 has a new price there; ask 1 is unchanged; the scale stays 30.
    book.ApplyTick(Tick(10050, 10000, u"090001|10050|20|0,090001|10000|0|25,090001|9900|0|30"));
    auto s = book.Snapshot();
    EXPECT_EQ(s->bids[0].qtyChange, -5);
    EXPECT_EQ(s->bids[1].qtyChange, 0);
    EXPECT_EQ(s->asks[0].qtyChange, 0);
    ReplayBookDirty d = book.TakeDirty();
    EXPECT_EQ(d.rows, 0b11u) << "bid rows 1 and 2 only";
    EXPECT_TRUE(d.totals);
    // A new bar scale repaints every row.
    book.ApplyTick(Tick(10050, 10000, u"090002|10050|20|0,090002|10000|0|25,090002|9900|0|90"));
    d = book.TakeDirty();
    EXPECT_EQ(d.rows, (std::uint64_t{1} << 40) - 1);
    EXPECT_FALSE(book.TakeDirty().Any());

    book.Reset();
    s = book.Snapshot();
    EXPECT_TRUE(Prices(s->bids).empty());
    EXPECT_EQ(s->quote.btot, 0);
    EXPECT_EQ(book.TakeDirty().rows, (std::uint64_t{1} << 40) - 1);
}

ov::CPKT Trade(int time, int sign, int price, int volume, const char* side)
{
    ov::CPKT p;
    p.time = time;
    p.sign = sign;
    p.price = price;
    p.tradeVolume = volume;
    p.tradeSide = side;
    p.high = 10500;
    p.low = 9500;
    return p;
}

TEST(ReplayBook, TradeListKeepsTheNewestFiftyInTheirColours)
{
    ReplayBook book;
    for (int i = 0; i < 51; ++i)
        book.ApplySnapshot(Trade(90000 + i, 2, 10000 + i, 1000 + i, "+"));
    auto s = book.Snapshot();
    ASSERT_EQ(s->trades.size(), 50u);
    EXPECT_EQ(s->trades.front().time, u"09:00:50");
    EXPECT_EQ(s->trades.front().price, u"10,050");
    EXPECT_EQ(s->trades.front().quantity, u"1,050");
    EXPECT_EQ(s->trades.back().time, u"09:00:01");
    EXPECT_EQ(s->quote.high, 10500);

    struct Case {
        int sign;
        const char* side;
        QRgb price, quantity;
    } cases[] = {
        {1, "+", qRgb(244, 35, 6), qRgb(244, 35, 6)},  {2, "-", qRgb(244, 35, 6), qRgb(18, 73, 192)},
        {3, "+", qRgb(50, 50, 50), qRgb(244, 35, 6)},  {4, "-", qRgb(18, 73, 192), qRgb(18, 73, 192)},
        {5, "", qRgb(18, 73, 192), qRgb(18, 73, 192)},
    };
    for (const Case& c : cases) {
        const ReplayTradeRow r = MakeTradeRow(Trade(93000, c.sign, 10000, 5, c.side));
        EXPECT_EQ(r.priceColour, c.price) << c.sign;
        EXPECT_EQ(r.quantityColour, c.quantity) << c.sign;
    }
    book.ClearTrades();
    EXPECT_TRUE(book.Snapshot()->trades.empty());
}

TEST(ReplayBook, RowColoursAndTexts)
{
    ov::CPKT quote;
    quote.high = 10500;
    quote.low = 9500;
    struct Case {
        bool ask;
        int level, price;
        QRgb cell, text;
    } cases[] = {
        {true, 1, 10500, qRgb(231, 17, 14), qRgb(255, 255, 255)},   // the day's high on red
        {false, 12, 9500, qRgb(30, 40, 235), qRgb(255, 255, 255)},  // the day's low on blue
        {true, 3, 10100, qRgb(215, 235, 246), qRgb(207, 0, 0)},     // above the base
        {true, 11, 10100, qRgb(224, 232, 235), qRgb(207, 0, 0)},    // paler beyond level 10
        {false, 1, 9900, qRgb(253, 216, 207), qRgb(0, 0, 184)},     // below the base
        {false, 20, 10000, qRgb(239, 224, 221), qRgb(50, 50, 50)},  // at the base
    };
    for (const Case& c : cases) {
        const ReplayLevelColours col = ColoursForLevel(c.ask, c.level, c.price, quote, 10000);
        EXPECT_EQ(col.cell, c.cell) << c.level << " " << c.price;
        EXPECT_EQ(col.price, c.text) << c.level << " " << c.price;
    }

    struct TextCase {
        int change, level;
        const char16_t* stamp;
        const char16_t* text;
    } texts[] = {
        {-1500, 1, u"090000", u"1,500"},            // the change without its sign
        {0, 3, u"20261214153000", u"12/14 15:30"},  // a stamp of another day
        {0, 11, u"090102", u"09:01:02"},            // six characters only beyond level 10
        {0, 3, u"090102", u""},
    };
    for (const TextCase& t : texts) {
        ov::HOGA row;
        row.qtyChange = t.change;
        row.time = t.stamp;
        EXPECT_EQ(LevelSideText(row, t.level), std::u16string(t.text)) << t.level;
    }
}

TEST(ReplayBook, PriceTipsAndAStockWithoutABasePrice)
{
    ReplayBook book;
    book.SetInfo(Info(u"2", 10000));
    book.ApplyTick(Tick(10050, 10000, u"090000|10050|20|0,090000|10000|0|30,090000|9950|0|10"));
    auto s = book.Snapshot();
    EXPECT_EQ(LevelTip(*s, 19 * 18 + 3), u"0.50％");  // row 19: ask level 1
    EXPECT_EQ(LevelTip(*s, 21 * 18), u"-0.50％");     // row 21: bid level 2
    EXPECT_EQ(LevelTip(*s, 0), u"");                  // ask level 20 is empty
    EXPECT_EQ(LevelTip(*s, 40 * 18), u"");            // below the book
    book.SetInfo(Info(u"2", 0));
    EXPECT_EQ(LevelTip(*book.Snapshot(), 19 * 18), u"");
}

// Values at the ends of the int range (a tick built by hand, a KPRC no stock has) wrap no bound:
// the sanitizers would stop on an overflow.
TEST(ReplayBook, ExtremeValuesWrapNoBound)
{
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    ReplayBook book;
    book.SetInfo(Info(u"1", 10000));
    const PLAYTICK ticks[] = {
        Tick(0, kMax, u"090000|2147483647|0|5"),  // the asks from one tick above the highest bid
        Tick(kMin, 0, u"090000|-5|7|0"),          // the bids from one tick below the lowest ask
    };
    for (const PLAYTICK& t : ticks)
        book.ApplyTick(t);
    const auto s = book.Snapshot();
    EXPECT_TRUE(Prices(s->asks).empty()) << "no ask at a price of 0 or below";
    EXPECT_EQ(LevelTip(*s, 0), u"");

    for (const std::u16string_view kprc : {u"99999999999", u"-5", u"100000000"}) {
        ov::Packet info = Info(u"1", 0);
        info.SetTag("KPRC", kprc);
        book.SetInfo(info);
        EXPECT_EQ(book.Snapshot()->basePrice, 0);
    }
}

// The clock thread feeds the book while the GUI thread resets it, loads days, seeks and paints
// from snapshots: the sanitizers must find nothing.
TEST(ReplayBook, FedFromTheClockThreadWhileTheGuiThreadResets)
{
    ReplayBook book;
    std::atomic<int> notified{0};
    book.SetChangeListener([&] { ++notified; });
    ReplayClock clock(book);
    auto day = std::make_shared<ReplayDay>();
    for (int i = 0; i < 2000; ++i) {
        day->ticks.push_back(
            Tick(10050, 10000, u"090000|10050|" + std::u16string(1, u'1' + i % 9) + u"|0,090000|10000|0|5"));
        day->ticks.back().time = 90000 + i % 60;
        day->snapshots.push_back(Trade(90000 + i % 60, 2, 10000, 1, "+"));
    }
    clock.Load(day, true);
    for (int i = 0; i < 7; ++i)
        clock.Faster();
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        while (!stop) {
            clock.Step();
            book.ApplyTick(day->ticks[0]);
        }
    });
    for (int i = 0; i < 300; ++i) {
        book.Reset();
        book.ClearTrades();
        clock.NewStock();
        clock.Load(day, true);
        clock.Seek(90030);
        auto s = book.Snapshot();
        (void)book.TakeDirty();
        EXPECT_LE(s->trades.size(), kReplayTradeRows);
    }
    stop = true;
    feeder.join();
    EXPECT_GT(notified.load(), 0);
}

}  // namespace
}  // namespace ovui::training
