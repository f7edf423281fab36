// The stock tile's model: the areas of a tile as a table (with and without the header), the
// price under a y and the bar under an x with their guards for flat and empty series, the strip's
// numbers and cells, and the texts of the information line and the bar box.
#include <gtest/gtest.h>

#include "common/ui/MarketColors.h"
#include "common/ui/tiles/PastTimeModel.h"
#include "common/ui/tiles/TileModel.h"

using namespace ov;
using namespace ov::tiles;

namespace {

TICK Bar(int date, int open, int high, int low, int close, int prevClose, std::int64_t volume)
{
    TICK t;
    t.date = date;
    t.open = open;
    t.high = high;
    t.low = low;
    t.close = close;
    t.prevClose = prevClose;
    t.volume = volume;
    return t;
}

TileData WithBars(int n, int maxPrice, int minPrice)
{
    TileData d;
    d.valid = 1;
    for (int i = 0; i < n; ++i)
        d.bars.push_back(Bar(20261214 - i, 1000, 1100, 900, 1050, 1000, 100));
    d.barCount = n;
    d.maxPrice = maxPrice;
    d.minPrice = minPrice;
    d.maxVolume = 100;
    return d;
}

}  // namespace

TEST(TileModel, AreasTable)
{
    struct Case {
        int w, h;
        bool header;
        TileAreas want;
    } cases[] = {
        // 200 x 200: price box 0..((142)/10)*8 = 112; volume box 113..142.
        {200,
         200,
         false,
         {{0, 0, 199, 200},
          {0, 189, 199, 200},
          {0, 0, 199, 142},
          {0, 0, 199, 112},
          {0, 113, 199, 142},
          {0, 143, 199, 188},
          {4, 10, 195, 111},
          {4, 115, 195, 141}}},
        // Header mode: everything but the strip and the information area starts 20 px lower.
        {200,
         200,
         true,
         {{0, 20, 199, 200},
          {0, 189, 199, 200},
          {0, 20, 199, 142},
          {0, 20, 199, 116},
          {0, 117, 199, 142},
          {0, 143, 199, 188},
          {4, 30, 195, 115},
          {4, 119, 195, 141}}},
        // 161 x 150: price box ((92)/10)*8 = 72.
        {161,
         150,
         false,
         {{0, 0, 160, 150},
          {0, 139, 160, 150},
          {0, 0, 160, 92},
          {0, 0, 160, 72},
          {0, 73, 160, 92},
          {0, 93, 160, 138},
          {4, 10, 156, 71},
          {4, 75, 156, 91}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayoutTile(c.w, c.h, c.header), c.want) << c.w << "x" << c.h << " header " << c.header;
}

TEST(TileModel, PriceAndBarLookupsWithTheirGuards)
{
    const Box plot{4, 10, 195, 110};  // 100 px high
    TileData d = WithBars(20, 2000, 1000);
    EXPECT_EQ(PriceAtY(d, plot, 10), u"2,000");
    EXPECT_EQ(PriceAtY(d, plot, 60), u"1,500");
    EXPECT_EQ(PriceAtY(d, plot, 110), u"1,000");
    // Pitch 191 / 20 = 9; the oldest bar (index 19) at the left, the newest at the right.
    const int pitch = BarPitch(plot.Width(), 20, 0);
    EXPECT_EQ(pitch, 9);
    EXPECT_EQ(BarAtX(d, plot, pitch, 4), 19);
    EXPECT_EQ(BarAtX(d, plot, pitch, 4 + 19 * 9 + 3), 0);
    EXPECT_EQ(BarAtX(d, plot, pitch, 4 + 20 * 9), std::nullopt);  // past the newest bar
    d.viewStart = 5;
    EXPECT_EQ(BarAtX(d, plot, pitch, 4 + 19 * 9), std::nullopt);  // below the view start

    // Sixty bars are drawn but not looked up; no bars: nothing at all; a zero pitch keeps the
    // previous one and looks nothing up; a flat plot gives no price.
    EXPECT_EQ(BarAtX(WithBars(60, 2000, 1000), plot, 3, 10), std::nullopt);
    EXPECT_EQ(BarAtX(WithBars(59, 2000, 1000), plot, 3, 10), 56);
    EXPECT_EQ(BarAtX(WithBars(0, 0, 0), plot, pitch, 10), std::nullopt);
    EXPECT_EQ(PriceAtY(WithBars(0, 0, 0), plot, 10), u"");
    EXPECT_EQ(BarPitch(plot.Width(), 0, 7), 7);
    EXPECT_EQ(BarAtX(d, plot, 0, 10), std::nullopt);
    EXPECT_EQ(PriceAtY(d, Box{4, 10, 195, 10}, 10), u"");
    EXPECT_EQ(PriceAtY(WithBars(3, 1500, 1500), plot, 80), u"1,500");  // flat scale: its one price
}

TEST(TileModel, StripNumbersAndCells)
{
    EXPECT_EQ(StripNumbers(u""), std::vector<int>{});
    EXPECT_EQ(StripNumbers(u"255,0,128"), (std::vector<int>{255, 0, 128}));
    EXPECT_EQ(StripNumbers(u"300,-5,x"), (std::vector<int>{300, -5, 0}));
    struct {
        int number, alpha;
    } alphas[] = {{255, 255}, {0, 0}, {128, 128}, {300, 255}, {-5, 0}};
    for (auto a : alphas)
        EXPECT_EQ(StripAlpha(a.number), a.alpha) << a.number;
    // A 199-wide tile area: cells 18 wide at 2, 21, ...; x counted from the right.
    EXPECT_EQ(StripCellWidth(199), 18);
    EXPECT_EQ(StripCellAt(0, 199), 9);
    EXPECT_EQ(StripCellAt(19 * 9 + 5, 199), 0);
    EXPECT_EQ(StripCellAt(400, 199), 0);  // at least 0
}

TEST(TileModel, InformationTexts)
{
    struct {
        int sign;
        const char16_t* mark;
        std::uint32_t colour;
    } signs[] = {{1, u"↑", 0xCF0000}, {2, u"▲", 0xCF0000}, {3, u"", 0x323232},
                 {4, u"↓", 0x0000B8}, {5, u"▼", 0x0000B8}, {0, u"", 0xCF0000}};
    for (auto s : signs) {
        EXPECT_EQ(SignMark(s.sign), s.mark) << s.sign;
        EXPECT_EQ(ov::colors::SignRgb(ov::colors::MoveOfSign(s.sign), ov::colors::kTexts), s.colour) << s.sign;
    }
    TileData d;
    d.hname = u"삼성전자";
    d.shcode = u"005930";
    EXPECT_EQ(NameLine(d), u"삼성전자(005930)");
    CPKT q;
    q.price = 71000;
    q.sign = 5;
    q.change = 1500;
    q.changeRate = -2.07;
    EXPECT_EQ(PriceLine(q), u"71,000 ▼ 1,500 -2.07％");
    EXPECT_EQ(BarBoxText(Bar(20261214, 70000, 72100, 69300, 71400, 70000, 1234567)),
              u"날짜 : 2026/12/14\n시가 : 70,000 (+0.00%)\n고가 : 72,100 (+3.00%)\n"
              u"저가 : 69,300 (-1.00%)\n종가 : 71,400 (+2.00%)\n거래량 : 1,234,567\n");
    // A bar without a previous close shows no change rather than dividing by zero.
    EXPECT_NE(BarBoxText(Bar(20261214, 1, 1, 1, 1, 0, 0)).find(u"\n시가 : 1 (+0.00%)\n"), std::u16string::npos);
}

TEST(TileView, PlacementAtThreeWidths)
{
    int content = 0;
    // Right edge 300: the second tile passes the edge by 3 px (the test ignores the gap); the third
    // starts the second row.
    auto cells = PlaceTiles(3, 300, kTileHeight, 0, 0, &content);
    EXPECT_EQ(cells, (std::vector<Box>{{5, 5, 150, 175}, {158, 5, 303, 175}, {5, 185, 150, 355}}));
    EXPECT_EQ(content, 185 + 170);  // the next free cell, (158, 185), ends at 355
    // Right edge 290: every tile starts a new row.
    cells = PlaceTiles(3, 290, kTileHeight, 0, 0, &content);
    EXPECT_EQ(cells, (std::vector<Box>{{5, 5, 150, 175}, {5, 185, 150, 355}, {5, 365, 150, 535}}));
    EXPECT_EQ(content, 545 + 170);
    // 145 wide or narrower: one column; the header tiles' 190 px cells; scrolled 100 px down.
    cells = PlaceTiles(2, 145, kHeaderTileHeight, 0, 100, &content);
    EXPECT_EQ(cells, (std::vector<Box>{{5, -95, 150, 95}, {5, 105, 150, 295}}));
    EXPECT_EQ(content, 100 + 305 + 190);
    EXPECT_TRUE(PlaceTiles(0, 300, kTileHeight, 0, 0, &content).empty());
    EXPECT_EQ(content, 5 + 170);
}

TEST(TileView, SortKeysTable)
{
    auto tile = [](int order, std::u16string name, double ratio, std::optional<double> rate, std::int64_t volume,
                   std::u16string regdt) {
        TileData d;
        d.valid = 1;
        d.order = order;
        d.hname = std::move(name);
        d.ratio = ratio;
        if (rate) {
            CPKT q;
            q.changeRate = *rate;
            q.volume = volume;
            d.quote = q;
        }
        d.regdt = std::move(regdt);
        return d;
    };
    const TileData a = tile(3, u"나", 1.5, 2.0, 500, u"20261201");
    const TileData b = tile(1, u"가", 0.5, std::nullopt, 0, u"20261210");
    const TileData c = tile(2, u"다", 1.5, -1.0, 900, u"20261205");
    const TileData e = tile(4, u"가", 3.0, 2.0, 100, u"20261120");
    const std::vector<const TileData*> tiles = {&a, &b, nullptr, &c, &e};
    struct Case {
        int key, direction;
        std::vector<int> want;
    } cases[] = {
        {0, 1, {1, 3, 0, 4, 2}},                            // order of entry ascending; the empty tile last
        {0, 0, {4, 0, 3, 1, 2}},                            // descending
        {-3, 1, {1, 3, 0, 4, 2}},                           // below 0: as 0
        {1, 0, {1, 4, 0, 3, 2}},                            // names ascending; equal names keep the earlier tile first
        {1, 1, {3, 0, 1, 4, 2}},                            // descending
        {2, 1, {4, 0, 3, 1, 2}},                            // ratio descending; equal ratios keep their order
        {3, 1, {0, 4, 3, 1, 2}},                            // change rate descending; no quote (b) after the rest
        {3, 0, {3, 0, 4, 1, 2}},                            // ascending: b still after every tile with a quote
        {4, 1, {3, 0, 4, 1, 2}},                            // volume descending
        {5, 1, {1, 3, 0, 4, 2}},                            // registration date, newest first
        {5, 0, {4, 0, 3, 1, 2}},  {6, 1, {0, 1, 2, 3, 4}},  // above 5: the shown order stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(TileOrder(tiles, c.key, c.direction), c.want) << "key " << c.key << " direction " << c.direction;
}

TEST(PastTime, MinuteListTable)
{
    struct Case {
        int date, tradingDate, serverDate, serverHhmm;
        std::size_t count;
        std::vector<std::u16string> head, tail;
    } cases[] = {
        // Today at 11:23: 11:23 down to 09:01.
        {20261214, 20261214, 20261214, 1123, 143, {u"11:23", u"11:22"}, {u"09:02", u"09:01"}},
        // Today after the close: 15:31, then 15:19 down (no 15:20-15:30).
        {20261214, 20261214, 20261214, 1600, 380, {u"15:31", u"15:19", u"15:18"}, {u"09:01"}},
        {20261214, 20261214, 20261214, 2147483647, 380, {u"15:31", u"15:19"}, {u"09:01"}},
        // Before 09:01: nothing.
        {20261214, 20261214, 20261214, 900, 0, {}, {}},
        {20261214, 20261214, 20261214, 845, 0, {}, {}},
        // A past date, and today once the server's date has moved on: from 15:31.
        {20261211, 20261214, 20261214, 1123, 380, {u"15:31", u"15:19"}, {u"09:01"}},
        {20261214, 20261214, 20261215, 1000, 380, {u"15:31", u"15:19"}, {u"09:01"}},
    };
    for (const Case& c : cases) {
        const auto list = MinuteList(c.date, c.tradingDate, c.serverDate, c.serverHhmm);
        EXPECT_EQ(list.size(), c.count) << c.serverHhmm;
        for (std::size_t i = 0; i < c.head.size() && i < list.size(); ++i)
            EXPECT_EQ(list[i], c.head[i]) << c.serverHhmm;
        for (std::size_t i = 0; i < c.tail.size() && i < list.size(); ++i)
            EXPECT_EQ(list[list.size() - c.tail.size() + i], c.tail[i]) << c.serverHhmm;
        EXPECT_EQ(std::count(list.begin(), list.end(), u"15:25"), 0);
    }
}

TEST(PastTime, KeptDateRequestAndRecentRemoval)
{
    const std::vector<std::u16string> dates = {u"20261214", u"20261211", u"20261210"};
    EXPECT_EQ(KeptDate(dates, u"20261211"), u"20261211");
    EXPECT_EQ(KeptDate(dates, u"20261201"), u"20261214");  // gone: the first date
    EXPECT_EQ(KeptDate(dates, u""), u"20261214");
    EXPECT_EQ(KeptDate({}, u"20261211"), u"");

    const Packet p = PastTimeRequest(u"005930|000660|", 1, 2, u"20261211", u"1005");
    EXPECT_EQ(p.GetTag("GBN"), u"3014");
    EXPECT_EQ(p.GetTag("P_SHCODES"), u"005930|000660|");
    EXPECT_EQ(p.GetTag("IDX"), u"3016");
    EXPECT_EQ(p.GetTag("MARKET"), u"1");
    EXPECT_EQ(p.GetTag("CHK"), u"2");
    EXPECT_EQ(p.GetTag("HTIME"), u"20261211100500");
    // The tags in their order.
    const std::u16string& text = p.GetText();
    EXPECT_LT(text.find(u"GBN"), text.find(u"P_SHCODES"));
    EXPECT_LT(text.find(u"CHK"), text.find(u"HTIME"));

    auto stock = [](const char16_t* code, const char16_t* name) {
        auto s = std::make_shared<Packet>(ov::kind::kPlain);
        s->AddTag("SHCODE", code);
        s->AddTag("HNAME", name);
        return std::shared_ptr<const Packet>(s);
    };
    std::vector<std::shared_ptr<const Packet>> recent = {stock(u"005930", u"첫째"), stock(u"000660", u"둘째"),
                                                         stock(u"005930", u"셋째")};
    EXPECT_TRUE(RemoveRecentStock(recent, u"005930"));
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0]->GetTag("HNAME"), u"첫째");  // the later occurrence went
    EXPECT_FALSE(RemoveRecentStock(recent, u"035720"));
    EXPECT_EQ(recent.size(), 2u);
}
