// Quote snapshot, order-book level, category and alarm-price records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/records/CAlmPrcData.h"
#include "common/records/COVData.h"
#include "common/records/CPKT.h"
#include "common/records/HOGA.h"
#include "common/records/PXR.h"
#include "platform/text/Codepage.h"

namespace ov {
namespace {

// Widens char by char, which is right for ASCII only: a UTF-8 Hangul syllable would become three
// wrong units. Hangul names in these tests are u"" literals instead.
std::u16string Text16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// A data hub with a stock master, a trading date and a server hour that the test sets.
class FakeHub : public HubView {
public:
    // The map has no transparent comparison, so the view is copied into a string for the search.
    // An unknown code gives null, and the record tests rely on that for a stock missing from the
    // master.
    std::shared_ptr<const Packet> FindStock(std::u16string_view code) const override
    {
        auto it = master.find(std::u16string(code));
        return it == master.end() ? nullptr : it->second;
    }
    int TradingDate() const override { return date; }
    int ServerHour() const override { return hour; }

    // Adding a code a second time replaces its packet. The name, market and KPRC stored here are
    // what a record falls back on when its own entry has no name or no quote.
    void AddStock(const std::u16string& code, const std::u16string& name, int market, int kprc)
    {
        auto p = std::make_shared<Packet>(ov::kind::kPlain);
        p->AddTag("SHCODE", code);
        p->AddTag("HNAME", name);
        p->AddTagInt64("MARKET", market);
        p->AddTagInt64("KPRC", kprc);
        master[code] = p;
    }

    std::map<std::u16string, std::shared_ptr<const Packet>> master;
    // One day after the newest candle in CategoryEntry, so a quote opens a new bar for today
    // instead of changing the last candle.
    int date = 20240105;
    int hour = 10;
};

// A full quote list (ASCII): time, sign, change, rate, price, open time, open, high time, high, low
// time, low, side, trade volume, volume, value, sell volume, sell count, buy volume, buy count,
// strength, average, ask, bid, status, previous volume, code.
std::string List(int price, const std::string& code = "005930", int open = 0, int high = 0, int low = 0,
                 std::int64_t volume = 3'000'000'000LL)
{
    // The price fills four fields: the price itself (4), the average (20), the ask (21) and the
    // bid (22). The default volume of 3,000,000,000 does not fit in 32 signed bits, so a list
    // built with defaults also checks the wide fields.
    const std::string p = std::to_string(price);
    return "93015|2|500|1.5|" + p + "|090000|" + std::to_string(open) + "|091000|" + std::to_string(high) + "|090500|" +
           std::to_string(low) + "|+|10|" + std::to_string(volume) +
           "|5000000000000|2200000000|40|2400000000|41|109.1|" + p + "|" + p + "|" + p + "|00|2500000000|" + code;
}

// Fields 0-4 as given, 5-24 empty, 25 the code.
std::string Sparse(const std::string& first5, const std::string& code, char sep)
{
    // The 21 separators close field 4 and the 20 empty fields 5 to 24, which puts the code at 25.
    // This holds only if first5 contains exactly four separators of the same kind, not counting a
    // leading one added in front.
    return first5 + std::string(21, sep) + code;
}

// The two totals travel as tags of their own beside the list, and STKCD is separate from the code
// in the list's last field. A test can therefore give a packet a stock code while its list has
// none.
Packet QuotePacket(const std::string& code, const std::string& data, std::int64_t btot = 0, std::int64_t stot = 0)
{
    Packet p(ov::kind::kQuote);
    p.AddTag("STKCD", Text16(code));
    p.AddTag("DATA", Text16(data));
    p.AddTagInt64("BTOT", btot);
    p.AddTagInt64("STOT", stot);
    return p;
}

// One leading separator is dropped; a second one counts as an empty field 0 and moves the rest up
// by one. In that case price takes the rate "1.5" and reads 1, volume takes the trade volume 10,
// and code takes the previous volume "2500000000". Fields that are missing or are not numbers read
// as 0.
TEST(CPKT, ParseTable)
{
    const struct {
        const char* name;
        std::string list;
        char sep;
        int price;
        std::int64_t volume;
        std::string code;
        // 1 only for a code longer than one character: "X" is still stored in code but leaves this
        // at 0.
        int hasCode;
    } cases[] = {
        {"full list, 64-bit volume", List(70000), '|', 70000, 3'000'000'000LL, "005930", 1},
        {"one leading separator skipped", "|" + List(70000), '|', 70000, 3'000'000'000LL, "005930", 1},
        {"two leading separators shift every field", "||" + List(70000), '|', 1, 10, "2500000000", 1},
        {"empty list", "", '|', 0, 0, "", 0},
        {"one-character code", Sparse("1|3|0|0|500", "X", '|'), '|', 500, 0, "X", 0},
        {"short list", "1|3|0|0|500", '|', 500, 0, "", 0},
        {"replay line with '^'", "^" + Sparse("1^3^0^0^800", "000660", '^'), '^', 800, 0, "000660", 1},
        {"malformed numbers", Sparse("x|y|z|w|abc", "005930", '|'), '|', 0, 0, "005930", 1},
        {"fields beyond the 26th ignored", List(70000) + "|extra|more", '|', 70000, 3'000'000'000LL, "005930", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPKT wide;  // the user interface's UTF-16 list
        wide.ParseFields(std::u16string_view(Text16(c.list)), static_cast<char16_t>(c.sep));
        CPKT narrow;  // the engine's CP949 list
        narrow.ParseFields(std::string_view(c.list), c.sep);
        // Both character widths must give the same record, so one set of expectations serves the
        // two.
        for (const CPKT* q : {&wide, &narrow}) {
            EXPECT_EQ(q->price, c.price);
            EXPECT_EQ(q->volume, c.volume);
            EXPECT_EQ(q->code, c.code);
            EXPECT_EQ(q->hasCode, c.hasCode);
        }
    }
}

TEST(CPKT, TheCodeCountsInCharactersInBothVariants)
{
    // hasCode asks whether the code is longer than one character; a Hangul syllable is one
    // character in the user interface's UTF-16 list and in the engine's CP949 list alike.
    const struct {
        const char* code;  // UTF-8
        // Characters are counted, not storage units. "가" is three bytes in UTF-8, two in CP949 and
        // one unit in UTF-16, and the emoji is two UTF-16 units, yet each counts as one and gives
        // 0.
        int hasCode;
    } cases[] = {
        {"", 0}, {"X", 0}, {"가", 0}, {"\xF0\x9F\x98\x80", 0}, {"AB", 1}, {"가나", 1}, {"0", 0}, {"005930", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string list = Sparse("1|3|0|0|500", c.code, '|');
        CPKT wide;
        wide.ParseFields(std::u16string_view(ovp::Utf8ToUtf16(list)), u'|');
        EXPECT_EQ(wide.hasCode, c.hasCode);
        // The UTF-16 code is stored as UTF-8, so it compares equal to the table's literal.
        EXPECT_EQ(wide.code, c.code);
        if (std::string(c.code) == "\xF0\x9F\x98\x80")
            continue;  // not in CP949
        CPKT narrow;
        narrow.ParseFields(std::string_view(ovp::Utf8ToCp949(list)), '|');
        EXPECT_EQ(narrow.hasCode, c.hasCode);
        // The price stands before the code, so it shows that the list was still split correctly
        // with two-byte characters in it.
        EXPECT_EQ(narrow.price, 500);
    }
}

TEST(CPKT, EveryFieldLandsInItsMember)
{
    // Price, open, high and low all differ, so a field stored in its neighbour's member shows up.
    // The second total, 4,000,000,000, needs 64 bits.
    const Packet p = QuotePacket("005930", List(70100, "005930", 70000, 70500, 69900), 123, 4'000'000'000LL);
    const CPKT q(&p);
    EXPECT_EQ(q.stkcd, "005930");
    EXPECT_EQ(q.time, 93015);
    EXPECT_EQ(q.sign, 2);
    EXPECT_EQ(q.change, 500);
    EXPECT_DOUBLE_EQ(q.changeRate, 1.5);
    EXPECT_EQ(q.price, 70100);
    EXPECT_EQ(q.openTime, "090000");
    EXPECT_EQ(q.open, 70000);
    EXPECT_EQ(q.highTime, "091000");
    EXPECT_EQ(q.high, 70500);
    EXPECT_EQ(q.lowTime, "090500");
    EXPECT_EQ(q.low, 69900);
    EXPECT_EQ(q.tradeSide, "+");
    EXPECT_EQ(q.tradeVolume, 10);
    EXPECT_EQ(q.volume, 3'000'000'000LL);
    EXPECT_EQ(q.tradeValue, 5'000'000'000'000LL);
    EXPECT_EQ(q.sellVolume, 2'200'000'000LL);
    EXPECT_EQ(q.sellCount, 40);
    EXPECT_EQ(q.buyVolume, 2'400'000'000LL);
    EXPECT_EQ(q.buyCount, 41);
    EXPECT_DOUBLE_EQ(q.strength, 109.1);
    EXPECT_EQ(q.avgPrice, 70100);
    EXPECT_EQ(q.askPrice, 70100);
    EXPECT_EQ(q.bidPrice, 70100);
    EXPECT_EQ(q.status, "00");
    EXPECT_EQ(q.prevVolume, 2'500'000'000LL);
    EXPECT_EQ(q.code, "005930");
    // The two totals come from the packet's BTOT and STOT tags, not from the list.
    EXPECT_EQ(q.btot, 123);
    EXPECT_EQ(q.stot, 4'000'000'000LL);

    // The same list as narrow text in an engine packet: the constructor for this type must reach
    // the same members as the UTF-16 one.
    EnginePacket e(ov::kind::kQuote);
    e.AddTag("STKCD", "005930");
    e.AddTag("DATA", List(70100, "005930", 70000, 70500, 69900));
    e.AddTagInt64("STOT", 4'000'000'000LL);
    const CPKT fromEngine(&e);
    EXPECT_EQ(fromEngine.stkcd, "005930");
    EXPECT_EQ(fromEngine.high, 70500);
    EXPECT_EQ(fromEngine.stot, 4'000'000'000LL);
}

TEST(CPKT, CopiesResetAndTheEmptyRecord)
{
    const CPKT empty;
    EXPECT_EQ(empty.hasCode, 0);
    EXPECT_EQ(empty.price, 0);
    EXPECT_TRUE(empty.code.empty());

    const Packet p = QuotePacket("005930", List(70100));
    const CPKT source(&p);
    CPKT target;
    target.stkcd = "000660";
    target.CopyValues(source);
    EXPECT_EQ(target.stkcd, "000660");  // CopyValues keeps the code it had
    EXPECT_EQ(target.price, 70100);
    // The code from the list and its flag are copied with the values; only stkcd stays behind.
    EXPECT_EQ(target.hasCode, 1);
    // Unlike CopyValues, copy construction and assignment take stkcd as well.
    const CPKT copied(source);
    CPKT assigned;
    assigned = source;
    EXPECT_EQ(copied.stkcd, "005930");
    EXPECT_EQ(assigned.stkcd, "005930");

    // Starts the values afresh at the given price: volume and totals go to 0 and the times become
    // empty. The identity stays, namely code, hasCode and stkcd, so the record still belongs to
    // its stock.
    target.Reset(12000);
    EXPECT_EQ(target.price, 12000);
    EXPECT_EQ(target.sign, 3);
    EXPECT_EQ(target.volume, 0);
    EXPECT_EQ(target.btot, 0);
    EXPECT_TRUE(target.openTime.empty());
    EXPECT_EQ(target.code, "005930");
    EXPECT_EQ(target.hasCode, 1);
    EXPECT_EQ(target.stkcd, "000660");
}

// With 14 digits the date part is compared with the day passed in: the same day shows 09:30:15,
// another day shows 01/04 09:30 without seconds. A 15th digit is ignored. Six digits are accepted
// for row 11 but give an empty text for row 10, and lengths of 0, 4 or 13 give an empty text too.
TEST(OrderBookRecords, HogaTimeAndPxrKey)
{
    const struct {
        const char16_t* time;
        int row;
        const char16_t* expected;
    } cases[] = {
        {u"20240105093015", 1, u"09:30:15"},
        {u"20240104093015", 1, u"01/04 09:30"},
        {u"202401050930159", 1, u"09:30:15"},
        {u"093015", 11, u"09:30:15"},
        {u"093015", 10, u""},
        {u"0930", 11, u""},
        {u"2024010509301", 11, u""},
        {u"", 11, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.time)));
        HOGA level;
        level.time = c.time;
        level.row = c.row;
        EXPECT_EQ(level.FormatTime(u"20240105"), c.expected);
    }
    // As a number 093015 loses its leading zero. The key pads the time back to six digits, giving
    // 8 + 6 = 14 characters, the same layout as the full times above.
    EXPECT_EQ(PXR::MakeKey(20240105, 93015), "20240105093015");
}

Packet CategoryEntry(const std::string& code, const std::string& name, int prc, const std::string& quoteList)
{
    Packet p(CategoryKind(category::kSurge));
    p.AddTag("SHCODE", Text16(code));
    // Without a name the tag is left out altogether, which sends the record to the stock master.
    // MARKET is still written as 2, so a test can tell whether the market came from here or from
    // the master.
    if (!name.empty())
        p.AddTag("HNAME", Text16(name));
    p.AddTagInt64("MARKET", 2);
    p.AddTag("DT", u"20240102");
    p.AddTagInt64("PRC", prc);
    p.AddTag("ST_YMD", u"20240101");
    p.AddTag("SOC", u"S1");
    // Two candles, newest first, both dated before the hub's trading date.
    p.AddTag("DAY50", u"20240104|100|110|90|105|1000\n20240103|95|101|94|100|900");
    p.AddTag("CPKT", Text16(quoteList));
    return p;
}

TEST(COVData, ConstructionFromACategoryEntry)
{
    FakeHub hub;
    hub.AddStock(u"005930", u"삼성전자", 1, 70000);

    // The entry has its own name, so its market 2 and its name are used although this code is not
    // in the master.
    COVData named(CategoryEntry("000660", "SKHYNIX", 120000, List(121000, "000660")), hub);
    EXPECT_EQ(named.valid, 1);
    EXPECT_EQ(named.hname, u"SKHYNIX");
    EXPECT_EQ(named.market, 2);
    EXPECT_EQ(named.prc, 120000);
    EXPECT_EQ(named.soc, u"S1");
    ASSERT_TRUE(named.quote);
    EXPECT_EQ(named.quote->price, 121000);
    EXPECT_EQ(named.quote->stkcd, "000660");
    EXPECT_EQ(named.series->GetTickCount(), 3);  // two candles and today's bar from the quote

    // No name in the entry: name and market from the master; an empty CPKT stands at KPRC.
    COVData fromMaster(CategoryEntry("005930", "", 0, ""), hub);
    EXPECT_EQ(fromMaster.hname, u"삼성전자");
    // The market comes from the master together with the name: the entry itself said 2.
    EXPECT_EQ(fromMaster.market, 1);
    const CPKT& q = *fromMaster.quote;
    // With no list to read, open, high, low and price all take the master's KPRC of 70000, and
    // hasCode stays 0 because no code was received.
    EXPECT_EQ(q.open, 70000);
    EXPECT_EQ(q.high, 70000);
    EXPECT_EQ(q.low, 70000);
    EXPECT_EQ(q.price, 70000);
    EXPECT_EQ(q.time, 80000);
    EXPECT_EQ(q.sign, 3);
    EXPECT_EQ(q.hasCode, 0);
    EXPECT_EQ(fromMaster.CheckDeviation(), 0);  // no real quote yet

    // Neither in the entry nor in the master.
    COVData unknown(CategoryEntry("999999", "", 0, ""), hub);
    EXPECT_TRUE(unknown.hname.empty());
    // The entry's MARKET of 2 is not used here: without a name in the entry the market depends on
    // the master, and a code missing there leaves 0.
    EXPECT_EQ(unknown.market, 0);
}

// An update carries the quote tag (empty before the open); a packet that only mentions its name,
// in a value or a longer tag, leaves the record, its quote and its chart as they were.
TEST(COVData, UpdateNeedsTheQuoteTag)
{
    FakeHub hub;
    COVData record(CategoryEntry("000660", "SK", 100, List(100, "000660")), hub);
    const int price = record.quote->price;
    // The price 555 and the date 20991231 differ from the record's 100 and 20240102, so an update
    // applied too early would be visible.
    Packet without(CategoryKind(category::kSurge));
    without.AddTag("SHCODE", u"000660");
    without.AddTagInt64("PRC", 555);
    without.AddTag("DT", u"20991231");
    record.Update(without, hub);
    EXPECT_EQ(record.prc, 100);
    EXPECT_EQ(record.dt, u"20240102");

    // Both additions contain the letters of the tag name, so a plain text search would take this
    // packet for a quote update.
    without.AddTag("NOTE", u"mentions CPKT");
    without.AddTag("CPKTX", u"1");
    record.Update(without, hub);
    EXPECT_EQ(record.prc, 100);
    EXPECT_EQ(record.dt, u"20240102");
    EXPECT_EQ(record.quote->price, price);

    // The same packet with one empty tag added now applies the price and date it carried all
    // along: the presence of the tag decides, not its content.
    without.AddTag("CPKT", u"");
    record.Update(without, hub);
    EXPECT_EQ(record.prc, 555);
    EXPECT_EQ(record.dt, u"20991231");
}

TEST(COVData, DeviationAndRatioAreDefinedAndSortable)
{
    FakeHub hub;
    // The deviation is the absolute distance from prc in percent of prc, and 1.0 still passes.
    // 10101 against 10000 gives 1.01 and fails, while 9900 gives 1.0 and passes. With prc at 0 the
    // deviation is infinity and the result 0.
    const struct {
        int prc;
        int price;
        int result;
        double deviation;
    } deviations[] = {
        {10000, 10100, 1, 1.0},
        {10000, 10101, 0, 1.01},
        {10000, 9900, 1, 1.0},
        {0, 10100, 0, std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : deviations) {
        SCOPED_TRACE(testing::Message() << c.prc << " " << c.price);
        COVData record(CategoryEntry("000660", "SK", c.prc, List(c.price, "000660")), hub);
        EXPECT_EQ(record.CheckDeviation(), c.result);
        EXPECT_DOUBLE_EQ(record.deviation, c.deviation);
    }

    // The ratio is stot divided by btot, and the result is 1 only above 2: 200 / 100 = 2.0 gives
    // 0, 201 / 100 = 2.01 gives 1. A btot of 0 gives infinity, or 0.0 if both are 0. The last row
    // would overflow if the check doubled btot in 64 bits.
    const struct {
        std::int64_t btot;
        std::int64_t stot;
        int result;
        double ratio;
    } ratios[] = {
        {100, 200, 0, 2.0},
        {100, 201, 1, 2.01},
        {0, 5, 1, std::numeric_limits<double>::infinity()},
        {0, 0, 0, 0.0},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), 0, 1.0},
    };
    std::vector<double> keys;
    for (const auto& c : ratios) {
        SCOPED_TRACE(testing::Message() << c.btot << " " << c.stot);
        COVData record(CategoryEntry("000660", "SK", 100, List(100, "000660")), hub);
        // The category entry carries no totals, so they have to arrive with a quote before the
        // ratio is checked.
        record.UpdateQuote(QuotePacket("000660", List(100, "000660"), c.btot, c.stot), hub);
        EXPECT_EQ(record.CheckRatio(), c.result);
        EXPECT_DOUBLE_EQ(record.ratio, c.ratio);
        keys.push_back(record.ratio);
    }
    // Infinity sorts like any large number, but NaN compares false with everything and would break
    // the ordering that std::sort requires.
    EXPECT_TRUE(std::none_of(keys.begin(), keys.end(), [](double v) { return std::isnan(v); }));
}

TEST(COVData, QuotesMoveThePriceFlagAndTodaysBar)
{
    FakeHub hub;
    hub.date = 20240105;
    COVData record(CategoryEntry("000660", "SK", 100, List(100, "000660")), hub);
    ASSERT_EQ(record.series->GetTickCount(), 3);  // two candles and today's bar from the CPKT list
    // Index 0 is the newest bar, here the one the quote made for the trading date.
    EXPECT_EQ(record.series->GetTickAt(0)->date, 20240105);

    const struct {
        int price;
        // The record starts at 100, so 101 sets the flag, a second 101 clears it and 99 sets it
        // again: it describes the latest quote only.
        int changed;
    } steps[] = {{101, 1}, {101, 0}, {99, 1}};
    for (const auto& s : steps) {
        record.UpdateQuote(QuotePacket("000660", List(s.price, "000660", 100, 102, 98)), hub);
        EXPECT_EQ(record.priceChanged, s.changed);
        // The close of today's bar follows the quote, and the bar count was already settled by the
        // list in the entry.
        EXPECT_EQ(record.series->GetTickAt(0)->close, s.price);
    }
    // A quote without a stock code changes neither.
    record.UpdateQuote(QuotePacket("000660", "1|3|0|0|50"), hub);
    // The short list ends after field 4 and so has no code. Its price of 50 must not reach the
    // chart, which keeps the 99 of the last step.
    EXPECT_EQ(record.series->GetTickAt(0)->close, 99);
}

// Uses the same stock code as the alarm text in the test below, so only the price decides whether
// something is announced.
Packet AlarmQuote(int price)
{
    return QuotePacket("005930", List(price));
}

// A price is announced when a quote equals it, so going from 4990 to 5010 passes 5000 in silence.
// One quote announces at most one price: with both set to 5000, the first two quotes announce one
// each and later ones none. The two prices do not wait for each other, so 6000 may come before
// 5000.
TEST(CAlmPrcData, EachPriceIsAnnouncedOnceAndOnlyWhenTradedExactly)
{
    const struct {
        const char* name;
        int prc;
        int prc1;
        std::vector<int> quotes;
        // Matches quotes index by index, so both lists need the same length.
        std::vector<int> announced;  // 0: nothing announced for that quote
    } cases[] = {
        {"two equal prices", 5000, 5000, {5000, 5000, 5000, 5000}, {5000, 5000, 0, 0}},
        {"first before second", 5000, 6000, {5000, 5000, 6000, 6000}, {5000, 0, 6000, 0}},
        {"a jump over the price announces nothing", 5000, 6000, {4990, 5010, 6010, 5990}, {0, 0, 0, 0}},
        {"second price first", 5000, 6000, {6000, 5000}, {6000, 5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new alarm for each case, because what was already announced is remembered from quote
        // to quote.
        CAlmPrcData alarm;
        // The fields are the number, the stock code, then a date and a price for each of the two
        // alarms.
        alarm.ParseText(Text16("7|005930|20240101|" + std::to_string(c.prc) + "|20240102|" + std::to_string(c.prc1)));
        for (std::size_t i = 0; i < c.quotes.size(); ++i) {
            auto out = alarm.CheckPrice(AlarmQuote(c.quotes[i]));
            if (c.announced[i] == 0) {
                EXPECT_FALSE(out) << "quote " << i;
                continue;
            }
            ASSERT_TRUE(out) << "quote " << i;
            // The whole message is compared. It names the price that was reached but not which of
            // the two alarms it belonged to.
            EXPECT_EQ(out->GetText(), Text16("<PKT><GBN>0</GBN><IDX>3010</IDX><SHCODE>005930</SHCODE><PRC>" +
                                             std::to_string(c.announced[i]) + "</PRC></PKT>"));
        }
    }
}

TEST(CAlmPrcData, TextFormAndUpdate)
{
    CAlmPrcData plain, leading;
    plain.ParseText(u"7|005930|20240101|5000|20240102|6000");
    // One leading separator is skipped, as in the quote list, so both texts must fill the same
    // members.
    leading.ParseText(u"|7|005930|20240101|5000|20240102|6000");
    for (const CAlmPrcData* a : {&plain, &leading}) {
        EXPECT_EQ(a->seq, 7);
        EXPECT_EQ(a->shcode, u"005930");
        EXPECT_EQ(a->dt, u"20240101");
        EXPECT_EQ(a->prc, 5000);
        EXPECT_EQ(a->dt1, u"20240102");
        EXPECT_EQ(a->prc1, 6000);
    }

    // Set by hand as a mark: if either update below cleared the flags, the last check would show
    // it.
    plain.hit1 = 1;
    Packet other(ov::kind::kPlain);
    other.AddTag("SHCODE", u"000660");
    // A price that would be noticed at once if the stock code were not compared first.
    other.AddTagInt64("PRC", 1);
    plain.Update(other);
    EXPECT_EQ(plain.prc, 5000);  // another stock's packet is ignored

    Packet same(ov::kind::kPlain);
    same.AddTag("SHCODE", u"005930");
    // Only the second price is sent, so the first one must survive the update.
    same.AddTagInt64("PRC1", 6500);
    plain.Update(same);
    EXPECT_EQ(plain.prc, 5000);  // absent tags keep their values
    EXPECT_EQ(plain.prc1, 6500);
    EXPECT_EQ(plain.hit1, 1);  // and the hit flags stay
}

}  // namespace
}  // namespace ov
