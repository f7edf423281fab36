// The order book's data: the snapshot's ladder and its continuation from the price map, the level
// updates with their quantity changes, trades, after-hours and expected-auction texts, the base
// price written into the hub's stock master, and the holding's target phase. A real data hub
// holds the master.
#include <gtest/gtest.h>

#include "ui/trading/OrderBookModel.h"
#include "ui/trading/tests/BookFixtures.h"

namespace ovui {
namespace {
using namespace booktest;

std::vector<int> Prices(const std::array<ov::HOGA, 20>& rows)
{
    std::vector<int> out;
    for (const auto& r : rows)
        if (r.price > 0)
            out.push_back(r.price);
    return out;
}

// Three levels a side in the feed; the map continues both sides, the bid side across the tick
// boundary at 10,000 (tick 50 above, 10 below). Entries with no quantity on a side are passed over.
Snapshot AcrossTheBoundary()
{
    Snapshot s;
    s.hpkt = LevelLine("93001", {{10150, 10100, 300, 700}, {10200, 10050, 200, 500}, {10250, 10000, 100, 900}});
    s.hmap = MapText({{10150, 0, 310},
                      {10300, 0, 40},
                      {10350, 0, 50},
                      {10400, 0, 60},
                      {10450, 0, 70},
                      {10500, 0, 0},
                      {10000, 880, 0},
                      {9990, 11, 0},
                      {9980, 12, 0},
                      {9970, 13, 0},
                      {9960, 14, 0},
                      {9950, 15, 0},
                      {9940, 16, 0},
                      {9930, 0, 0},
                      {9920, 18, 0}});
    s.cmap = QuoteText(Quote{.time = 93000, .price = 10000, .tradeVolume = 5}) + "\n" +
             QuoteText(Quote{.time = 92959, .price = 10050, .tradeVolume = 7}) + "\n" +
             QuoteText(Quote{.time = 92958, .price = 10000, .tradeVolume = 9}) + "\n";
    return s;
}

TEST(BookModel, SnapshotLadderContinuesFromTheMapAcrossATickBoundary)
{
    BookHub h({kSamsung});
    OrderBookModel book(h.hub);
    book.OnPacket(SnapshotPacket(AcrossTheBoundary()));
    const auto b = book.Snapshot();

    EXPECT_EQ(b->code, u"005930");
    EXPECT_EQ(b->name, u"삼성전자");
    EXPECT_EQ(b->todayText, u"20261215");
    EXPECT_EQ(b->askCount, 3);
    EXPECT_EQ(b->bidCount, 3);
    EXPECT_EQ(Prices(b->asks), (std::vector<int>{10150, 10200, 10250, 10300, 10350, 10400, 10450}));
    // Below 10,000 the step is the tick of the price below, so 9,990 ... 9,960 are not skipped.
    EXPECT_EQ(Prices(b->bids), (std::vector<int>{10100, 10050, 10000, 9990, 9980, 9970, 9960, 9950, 9940, 9920}));
    EXPECT_EQ(b->asks[0].qty2, 300);
    EXPECT_EQ(b->asks[0].qty, 0);
    EXPECT_EQ(b->asks[3].qty2, 40);
    EXPECT_EQ(b->bids[2].qty, 900);
    EXPECT_EQ(b->bids[3].qty, 11);
    EXPECT_EQ(b->bids[3].time, u"20261215090000");  // a map entry keeps its snapshot time
    EXPECT_EQ(b->asks[1].time, u"093001");          // the feed's short time gets its "0"
    EXPECT_EQ(b->maxQty, 900);                      // the feed's levels only
    EXPECT_EQ(b->quote.stot, 600);                  // field 41 was 0: the sum of the asks
    EXPECT_EQ(b->quote.btot, 2100);
    EXPECT_EQ(b->askTotalChange, 0);  // a new stock starts without changes
    EXPECT_EQ(b->bidTotalChange, 0);
    EXPECT_EQ(b->timeText, u"093001");
    EXPECT_EQ(b->basePrice, 9900);
    // The three trades, and the quote in front: its totals differ from the newest trade's.
    ASSERT_TRUE(b->fills);
    ASSERT_EQ(b->fills->size(), 4u);
    EXPECT_EQ(std::get<ov::CPKT>(*b->fills->at(0)).btot, 2100);
    EXPECT_EQ(std::get<ov::CPKT>(*b->fills->at(2)).price, 10050);
}

// A map or trade list with "\r\n" line ends reads as the same list: the CR is a line end, never
// part of a line's last field (a level's time, a trade's stock code).
TEST(BookModel, SnapshotListsWithCarriageReturnsReadAsWithBareLineFeeds)
{
    auto read = [](bool crlf) {
        Snapshot s = AcrossTheBoundary();
        if (crlf)
            for (std::string* text : {&s.hmap, &s.cmap})
                for (std::size_t at = text->find('\n'); at != std::string::npos; at = text->find('\n', at + 2))
                    text->insert(at, "\r");
        BookHub h({kSamsung});
        OrderBookModel book(h.hub);
        book.OnPacket(SnapshotPacket(s));
        return book.Snapshot();
    };
    const auto lf = read(false), crlf = read(true);
    ASSERT_EQ(Prices(crlf->bids), Prices(lf->bids));
    for (std::size_t i = 0; i < lf->bids.size(); ++i)
        EXPECT_EQ(crlf->bids[i].time, lf->bids[i].time) << i;
    EXPECT_EQ(crlf->bids[3].time, u"20261215090000");
    ASSERT_TRUE(lf->fills && crlf->fills);
    ASSERT_EQ(crlf->fills->size(), lf->fills->size());
    for (std::size_t i = 0; i < lf->fills->size(); ++i)
        EXPECT_EQ(std::get<ov::CPKT>(*crlf->fills->at(i)).code, "005930") << i;
}

TEST(BookModel, SnapshotWithoutLevelsStartsAtTheBestOffersAndScalesByTheFirstTenRows)
{
    BookHub h({kSamsung});
    OrderBookModel book(h.hub);
    Snapshot s = AcrossTheBoundary();
    s.hpkt.clear();
    s.quote.ask = 10300;
    s.quote.bid = 9990;
    book.OnPacket(SnapshotPacket(s));
    const auto b = book.Snapshot();
    EXPECT_EQ(b->askCount, 0);
    EXPECT_EQ(Prices(b->asks), (std::vector<int>{10300, 10350, 10400, 10450}));
    EXPECT_EQ(Prices(b->bids), (std::vector<int>{9990, 9980, 9970, 9960, 9950, 9940, 9920}));
    EXPECT_EQ(b->maxQty, 70);
}

// Level updates after the snapshot, each case a sequence of DATA texts and what the book shows
// after the last one.
TEST(BookModel, LevelUpdateSequences)
{
    struct Case {
        const char* what;
        std::vector<std::string> data;
        std::vector<int> asks, bids;  // the first prices of each side
        int askCount, bidCount;
        int askChange0;  // quantity change of ask row 0
        long long askTotal;
    };
    const std::vector<Case> cases = {
        {"a map price with a snapshot time changes by 0 on its first update",
         {LevelLine("093002", {{10300, 10100, 45, 700}})},
         {10300, 10350},
         {10100, 10000},
         1,
         1,
         0,
         45},
        {"from the second update on, the change is the new quantity minus the last",
         {LevelLine("093002", {{10300, 10100, 45, 700}}), LevelLine("093003", {{10300, 10100, 42, 700}})},
         {10300, 10350},
         {10100, 10000},
         1,
         1,
         -3,
         42},
        {"a 19-character text sets no level: both sides rebuilt from the map at the best offers",
         {"93002|1|2|3|4|5|6|7"},
         {10150, 10300, 10350},
         {10000, 9990, 9980},
         0,
         0,
         0,
         600},
        {"three ask levels: the rest continue one tick above the third",
         {LevelLine("093002", {{10150, 10100, 1, 2}, {10200, 0, 3, 0}, {10250, 0, 5, 0}}, 0, 77)},
         {10150, 10200, 10250, 10300, 10350, 10400, 10450},
         {10100, 10000},
         3,
         1,
         -299,
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BookHub h({kSamsung});
        OrderBookModel book(h.hub);
        book.OnPacket(SnapshotPacket(AcrossTheBoundary()));
        for (const auto& d : c.data)
            book.OnPacket(Feed("005930", "HOGA", d));
        const auto b = book.Snapshot();
        const auto asks = Prices(b->asks), bids = Prices(b->bids);
        EXPECT_EQ(std::vector<int>(asks.begin(), asks.begin() + std::min(asks.size(), c.asks.size())), c.asks);
        EXPECT_EQ(std::vector<int>(bids.begin(), bids.begin() + std::min(bids.size(), c.bids.size())), c.bids);
        EXPECT_EQ(b->askCount, c.askCount);
        EXPECT_EQ(b->bidCount, c.bidCount);
        EXPECT_EQ(b->asks[0].qtyChange, c.askChange0);
        EXPECT_EQ(b->quote.stot, c.askTotal);
    }
}

TEST(BookModel, TradesKeepTheLatestFiftyAndOtherStocksChangeNothing)
{
    BookHub h({kSamsung, {"000660", "SK하이닉스", 1, 0, 100000, 130000, 70000}});
    OrderBookModel book(h.hub);
    std::vector<std::array<long long, 3>> samples;
    book.sample = [&](int time, std::int64_t ask, std::int64_t bid) { samples.push_back({time, ask, bid}); };
    Snapshot s = AcrossTheBoundary();
    // A relay that sends a whole day of trades: the list shows the latest fifty.
    s.cmap.clear();
    for (int i = 0; i < 60; ++i)
        s.cmap += QuoteText(Quote{.time = 92000 + i, .tradeVolume = 0}) + "\n";
    book.OnPacket(SnapshotPacket(s));
    EXPECT_EQ(book.Snapshot()->fills->size(), 50u);

    for (int i = 1; i <= 51; ++i)
        book.OnPacket(Feed("005930", "CPRC", QuoteText(Quote{.time = 93100 + i, .price = 10000 + i}),
                           "<BTOT>5</BTOT><STOT>6</STOT>"));
    auto b = book.Snapshot();
    ASSERT_EQ(b->fills->size(), 50u);
    EXPECT_EQ(std::get<ov::CPKT>(*b->fills->front()).price, 10051);  // newest first
    EXPECT_EQ(std::get<ov::CPKT>(*b->fills->back()).price, 10002);
    EXPECT_EQ(b->quote.price, 10051);
    EXPECT_EQ(b->quote.stot, 6);

    book.OnPacket(Feed("005930", "HOGA", LevelLine("093200", {{10150, 10100, 5, 6}}, 111, 222)));
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0], (std::array<long long, 3>{93200, 111, 222}));

    // Another code's feed, and feed kinds the book does not take, leave the published copy as it is.
    const auto before = book.Snapshot();
    for (const char* res : {"HOGA", "CPRC", "JHO", "UHO", "YK"})
        book.OnPacket(Feed("000660", res, LevelLine("093300", {{1, 2, 3, 4}})));
    book.OnPacket(Feed("005930", "JISU", "x"));
    book.OnPacket(ov::Packet(u"<PKT><GBN>3013</GBN><SHCODE>005930</SHCODE></PKT>"));
    EXPECT_EQ(book.Snapshot(), before);
    EXPECT_EQ(samples.size(), 1u);
}

// The base check of a snapshot: the base its quote implies replaces the master's KPRC and limits,
// only when there is such a base.
TEST(BookModel, BaseCheckWritesTheMaster)
{
    struct Case {
        const char* what;
        MasterStock master;
        Quote quote;
        long long kprc, upper, lower;  // the master's afterwards
        int basePrice;
    };
    const std::vector<Case> cases = {
        {"a rise of 300 to 10,300",
         {"005930", "삼성전자", 1, 0, 9900, 12870, 6930},
         Quote{.change = 300, .rate = "3.00", .price = 10300},
         10000,
         13000,
         7000,
         10000},
        {"a fall of 200 to 9,800",
         {"005930", "삼성전자", 1, 0, 9900, 12870, 6930},
         Quote{.sign = 5, .change = 200, .rate = "-1.96", .price = 9800},
         10000,
         13000,
         7000,
         10000},
        {"the base the master holds",
         {"005930", "삼성전자", 1, 0, 9900, 12870, 6930},
         Quote{.change = 100, .price = 10000},
         9900,
         12870,
         6930,
         9900},
        {"a quote without a price leaves the master",
         {"005930", "삼성전자", 1, 0, 9900, 12870, 6930},
         Quote{.change = 0, .rate = "0.00", .price = 0},
         9900,
         12870,
         6930,
         9900},
        {"an ETF keeps its limits on its 5-won grid within 30 %",
         {"005930", "KODEX", 1, 1, 9900, 12870, 6930},
         Quote{.change = 13, .rate = "0.13", .price = 10016},
         10003,
         13000,
         7005,
         10003},
        {"a stock keeps them on its ticks within 30 %",
         {"005930", "삼성전자", 1, 0, 9900, 12870, 6930},
         Quote{.change = 13, .rate = "0.13", .price = 10016},
         10003,
         13000,
         7010,
         10003},
        {"a KOSDAQ base of 198,800: the upper limit cut down to its 500-won tick",
         {"005930", "삼성전자", 2, 0, 9900, 12870, 6930},
         Quote{.change = 1200, .rate = "0.61", .price = 200000},
         198800,
         258000,
         139200,
         198800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BookHub h({c.master});
        const auto before = h.hub.FindStock(u"005930");
        OrderBookModel book(h.hub);
        // Stored by the hub's owner, as the main view does.
        book.masterChanged = [&h](const std::u16string& code, const auto& held, const auto& entry) {
            h.hub.ReplaceStock(code, held, entry);
        };
        Snapshot s = AcrossTheBoundary();
        s.quote = c.quote;
        book.OnPacket(SnapshotPacket(s));
        const auto m = h.hub.FindStock(u"005930");
        EXPECT_EQ(m->GetTagInt64("KPRC", 0), c.kprc);
        EXPECT_EQ(m->GetTagInt64("UPLMTPRICE", 0), c.upper);
        EXPECT_EQ(m->GetTagInt64("DNLMTPRICE", 0), c.lower);
        EXPECT_EQ(book.Snapshot()->basePrice, c.basePrice);
        EXPECT_EQ(book.Snapshot()->master, m);
        // A reader keeps the entry it held; the name order holds the new one.
        EXPECT_EQ(before->GetTagInt64("KPRC", 0), 9900);
        EXPECT_EQ(h.hub.StocksByName().front(), m);
    }

    // A code the master does not know: the base comes from the quote, nothing is written, and
    // the continuation steps by 5.
    BookHub h({kSamsung});
    OrderBookModel book(h.hub);
    Snapshot s;
    s.code = "999999";
    s.quote = Quote{.change = 300, .rate = "3.00", .price = 10300, .ask = 10305, .bid = 10300};
    s.hmap = MapText({{10305, 0, 1}, {10310, 0, 2}, {10300, 3, 0}, {10295, 4, 0}});
    book.OnPacket(SnapshotPacket(s));
    const auto b = book.Snapshot();
    EXPECT_EQ(b->master, nullptr);
    EXPECT_EQ(b->basePrice, 10000);
    EXPECT_EQ(b->name, u"삼성전자");  // the snapshot's own name
    EXPECT_EQ(Prices(b->asks), (std::vector<int>{10305, 10310}));
    EXPECT_EQ(Prices(b->bids), (std::vector<int>{10300, 10295}));
    EXPECT_EQ(h.hub.FindStock(u"999999"), nullptr);
}

TEST(BookModel, AfterHoursAndExpectedAuctionTexts)
{
    BookHub h({kSamsung});
    OrderBookModel book(h.hub);
    Snapshot s = AcrossTheBoundary();
    s.jho = "|x|1500|2500|-30|40";
    s.uho = "u1";
    book.OnPacket(SnapshotPacket(s));
    auto b = book.Snapshot();
    EXPECT_EQ((std::array<int, 4>{b->ahAskQty, b->ahBidQty, b->ahAskChange, b->ahBidChange}),
              (std::array<int, 4>{1500, 2500, -30, 40}));
    EXPECT_EQ(b->uhoText, u"u1");

    // The market closed: the after-hours values read 0.
    h.hub.SetMarketStatus(1, 61);
    book.OnPacket(Feed("005930", "JHO", "|x|1|2|3|4"));
    b = book.Snapshot();
    EXPECT_EQ(b->jhoText, u"|x|1|2|3|4");
    EXPECT_EQ((std::array<int, 4>{b->ahAskQty, b->ahBidQty, b->ahAskChange, b->ahBidChange}),
              (std::array<int, 4>{0, 0, 0, 0}));

    // In the expected-auction phase the footer shows the expected auction's time.
    book.OnPacket(Feed("005930", "YK", "|152001|10050|3000|2|0|1.52"));
    book.OnPacket(Feed("005930", "HOGA", LevelLine("152005", {{10150, 10100, 5, 6}}, 0, 0, 3)));
    b = book.Snapshot();
    EXPECT_TRUE(b->Expecting());
    EXPECT_EQ(b->timeText, u"152001");
    const ExpectedAuction e = ParseExpectedAuction(b->ykText, b->basePrice);
    EXPECT_EQ(e.price, 10050);
    EXPECT_EQ(e.change, 150);  // 0: the distance from the base
    EXPECT_EQ(ParseExpectedAuction(u"152001|0|1|3|0|0.00", 9900).price, 9900);
}

TEST(BookModel, HoldingIsTheCopyGiven)
{
    BookHub h({kSamsung});
    OrderBookModel book(h.hub);
    CJanData held;
    held.code = u"005930";
    held.strategyNo = 7;
    book.SetHolding(held);
    held.strategyNo = 0;  // the caller's record changes (or goes); the book's copy does not
    ASSERT_TRUE(book.Snapshot()->holding);
    EXPECT_EQ(book.Snapshot()->holding->strategyNo, 7);
    book.SetHolding(std::nullopt);
    EXPECT_FALSE(book.Snapshot()->holding);
}

TEST(BookModel, MasterNameEntersTheSnapshotAsFreeText)
{
    ov::Packet snapshot(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><HNAME>old</HNAME><CPKT>1</CPKT></PKT>");
    // A master name that holds a tag's marks: inserted as it stands, it would add LOANDT.
    const ov::Packet named(u"<PKT><HNAME>A<LOANDT>20261201</LOANDT></HNAME></PKT>");
    OrderBookModel::ApplyMasterName(snapshot, &named);
    EXPECT_EQ(snapshot.GetTag("LOANDT", u"none"), u"none");
    EXPECT_EQ(snapshot.GetTag("HNAME"), u"A＜LOANDT＞20261201＜/LOANDT＞");
    EXPECT_EQ(snapshot.GetTag("CPKT"), u"1");
    OrderBookModel::ApplyMasterName(snapshot, nullptr);
    EXPECT_EQ(snapshot.GetTag("HNAME"), u"A＜LOANDT＞20261201＜/LOANDT＞");
}

TEST(BookModel, TargetPhaseOver)
{
    struct Case {
        double cut;
        int holdPrice, firstSell, mqty;
        long long qty;
        bool over;
    };
    const std::vector<Case> cases = {
        {-99.95, 0, 50, 100, 100, true},       // marked done
        {-99.9500001, 0, 50, 100, 100, true},  // as the text reads back
        {-99.949, 0, 50, 100, 100, true},      // within half a hundredth
        {-99.94, 0, 50, 100, 100, false},      //
        {-3.0, 12000, 0, 100, 100, true},      // a hold price and no first-sell share
        {-3.0, 12000, 50, 100, 40, true},      // 60 % sold of a 50 % share
        {-3.0, 0, 50, 100, 60, false},         // 40 % sold
        {-3.0, 0, 50, 100, 50, true},          // exactly the share
        {-3.0, 0, 50, 0, 0, false},            // nothing bought under the strategy
    };
    for (const Case& c : cases) {
        CJanData j;
        j.stopPct = c.cut;
        j.holdPrice = c.holdPrice;
        j.firstSellPct = c.firstSell;
        j.strategyQty = c.mqty;
        j.qty = c.qty;
        EXPECT_EQ(j.IsTargetPhaseOver(), c.over) << c.cut << " " << c.holdPrice << " " << c.qty;
    }
}

}  // namespace
}  // namespace ovui
