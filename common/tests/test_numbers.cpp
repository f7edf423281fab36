// The user interface's number and tick helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include <optional>

#include "common/numbers/DayTime.h"
#include "common/numbers/DecimalParse.h"
#include "common/numbers/NumberText.h"
#include "common/numbers/TickSize.h"

namespace ov {
namespace {

// One table drives both formatters, so the returning and the in-place version cannot drift apart.
// noSign drops the minus and leaves the digits alone: -5000 gives "5,000".
TEST(NumberText, FormatNumberWithCommas)
{
    // The short rows guard the grouping: 999 and -999 get no comma, so none may appear right after
    // the sign. The two rows for the lowest int64 matter because its magnitude,
    // 9223372036854775808, is one more than an int64 can hold; the digits cannot come from simply
    // negating the value.
    const struct {
        std::int64_t value;
        bool noSign;
        const char16_t* expected;
    } cases[] = {
        {0, false, u"0"},
        {999, false, u"999"},
        {1000, false, u"1,000"},
        {100000, false, u"100,000"},
        {1234567, false, u"1,234,567"},
        {-1234, false, u"-1,234"},
        {-1234, true, u"1,234"},
        {-5, true, u"5"},
        {-5000, true, u"5,000"},
        {-999, false, u"-999"},
        {123456789, false, u"123,456,789"},
        {std::numeric_limits<std::int64_t>::max(), false, u"9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), false, u"-9,223,372,036,854,775,808"},
        {std::numeric_limits<std::int64_t>::min(), true, u"9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) {
        // The rows share the same assertion lines, so the trace is what tells which value failed.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatNumberWithCommas(c.value, c.noSign), c.expected);
        // Written in place, the same text.
        char16_t text[kNumberWithCommasMax];
        // The string is built from the buffer and what the call returns, so the test relies on no
        // terminator. The longest row, the lowest int64 with its sign, takes 26 characters (19
        // digits, 6 commas, 1 sign), and kNumberWithCommasMax must be at least that.
        EXPECT_EQ(std::u16string(text, WriteNumberWithCommas(text, c.value, c.noSign)), c.expected);
    }
}

TEST(NumberText, FormatFixed2)
{
    // The flag works like noSign above: true drops the minus, false keeps it.
    EXPECT_EQ(FormatFixed2(-2.5, true), u"2.50");
    EXPECT_EQ(FormatFixed2(-2.5, false), u"-2.50");
    EXPECT_EQ(FormatFixed2(3.14159, false), u"3.14");
}

// A profit or loss reads as one without its colour: a loss keeps its minus sign, a gain and no
// change have none.
TEST(NumberText, ProfitsAndLossesCarryTheirSign)
{
    // The sign comes from the value and not from the rounded text: -0.004 rounds to zero yet shows
    // as "-0.00", while a true 0.0 shows as "0.00". The rate is rounded, not cut: -2.9166 becomes
    // "-2.92".
    const struct {
        std::int64_t won;
        double rate;
        const char16_t* wonText;
        const char16_t* rateText;
    } cases[] = {
        {-73500, -2.9166, u"-73,500", u"-2.92"}, {-22500, -0.16, u"-22,500", u"-0.16"},
        {-1, -0.004, u"-1", u"-0.00"},           {0, 0.0, u"0", u"0.00"},
        {12000, 20.0, u"12,000", u"20.00"},      {-1234567890123, -99.99, u"-1,234,567,890,123", u"-99.99"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatProfit(c.won), c.wonText) << c.won;
        EXPECT_EQ(FormatProfitRate(c.rate), c.rateText) << c.rate;
    }
}

// The lenient read: leading spaces and commas are skipped, and what follows the number is ignored.
// Text without a number gives 0, so a caller cannot tell "abc" or an empty text from a real zero;
// the strict reads below return an empty optional instead.
TEST(NumberText, ParseInt64)
{
    // "12.9" gives 12 because reading ends at the point; nothing is rounded.
    const struct {
        const char16_t* text;
        std::int64_t expected;
    } cases[] = {
        {u"1,234%", 1234}, {u"1,234,567원", 1234567}, {u"50\uFF05", 50}, {u"", 0}, {u"  -3,000", -3000}, {u"abc", 0},
        {u"12.9", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(ParseInt64(c.text), c.expected);
    }
}

// The strict reads of a record's fields: the whole text is the number, within the bounds given.
TEST(DecimalParse, WholeNumbersOnly)
{
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min(),
                           kMax = std::numeric_limits<std::int64_t>::max();
    // Both bounds are inclusive: "0" passes with lo and hi both 0, and the two ends of int64 are
    // accepted, while "101" fails against 100. A sign is allowed only as a single leading minus.
    const struct {
        const char16_t* text;
        std::int64_t lo, hi;
        std::optional<std::int64_t> expected;
    } ints[] = {
        {u"20240105", 0, kMax, 20240105},
        {u"-50", -100, 100, -50},
        {u"0", 0, 0, 0},
        {u"9223372036854775807", kMin, kMax, kMax},
        {u"-9223372036854775808", kMin, kMax, kMin},
        {u"9223372036854775808", kMin, kMax, std::nullopt},  // one past the range: refused, not saturated
        {u"101", -100, 100, std::nullopt},
        {u"-1", 0, kMax, std::nullopt},
        {u"", kMin, kMax, std::nullopt},
        {u"-", kMin, kMax, std::nullopt},
        {u"2024xx", kMin, kMax, std::nullopt},  // a number's prefix with junk after it
        {u" 12", kMin, kMax, std::nullopt},
        {u"12 ", kMin, kMax, std::nullopt},
        {u"+12", kMin, kMax, std::nullopt},
        {u"1,234", kMin, kMax, std::nullopt},
        {u"12.0", kMin, kMax, std::nullopt},
        {u"--1", kMin, kMax, std::nullopt},
        {u"\uFF11", kMin, kMax, std::nullopt},  // a full-width digit
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(ParseWholeInt64(std::u16string_view(c.text), c.lo, c.hi), c.expected);
        const std::u16string wide(c.text);
        // Narrowing keeps one byte of a character, so the full-width digit would turn into a
        // different text and is left out of the std::string read. A new row with another non-ASCII
        // character would need the same exclusion.
        if (wide.find_first_of(u"\uFF11") == std::u16string::npos) {
            EXPECT_EQ(ParseWholeInt64(std::string(wide.begin(), wide.end()), c.lo, c.hi), c.expected);
        }
    }

    // A point needs digits on both sides, so "1." and ".5" are refused, as are exponents and the
    // words for infinity and NaN. The accepted values are exact in binary, which lets the
    // optionals be compared with plain equality.
    const struct {
        const char16_t* text;
        std::optional<double> expected;
    } decimals[] = {
        {u"0.50", 0.5},         {u"-12.25", -12.25},       {u"7", 7.0},
        {u"1.", std::nullopt},  {u".5", std::nullopt},     {u"1e3", std::nullopt},
        {u"inf", std::nullopt}, {u"nan", std::nullopt},    {u"1.2.3", std::nullopt},
        {u"", std::nullopt},    {u"2000.5", std::nullopt},  // beyond the bound
    };
    for (const auto& c : decimals) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(ParseWholeDecimal(c.text, -1000.0, 1000.0), c.expected);
    }

    // The time is one integer of the form HHMMSS, and its parts are checked separately: 95960 is
    // below 235959 but has 60 seconds, and 236000 has 60 minutes. A plain range check would let
    // 95960 through.
    EXPECT_TRUE(IsTimeOfDay(0));
    EXPECT_TRUE(IsTimeOfDay(235959));
    EXPECT_FALSE(IsTimeOfDay(236000));
    EXPECT_FALSE(IsTimeOfDay(95960));
    EXPECT_FALSE(IsTimeOfDay(240000));
}

// The result is the number read plus 0.001 in the direction of its sign: "-1,234" becomes
// -1234.001. Zero, an empty text and an unreadable one all give +0.001, so the result is not zero
// for any of these rows, and bad input looks the same as "0".
TEST(NumberText, ParseDoubleMovesAwayFromZeroBy0001)
{
    const struct {
        const char16_t* text;
        double expected;
    } cases[] = {
        {u"0", 0.001},     {u"", 0.001},    {u"12.5%", 12.501}, {u"-1,234", -1234.001}, {u"3.5\uFF05", 3.501},
        {u"-0.5", -0.501}, {u"+5", 5.001},  {u"  +2.5", 2.501}, {u"+-5", 0.001},  // two signs are no number
        {u"-+5", 0.001},   {u"--5", 0.001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        // The sum of the number and 0.001 may differ from the literal in its last bits, so the
        // comparison allows a few units in the last place.
        EXPECT_DOUBLE_EQ(ParseDouble(c.text), c.expected);
    }
}

// Only the characters are looked at, not their arrangement: "-1.2.3" passes, and an empty text
// passes because it holds no wrong character. A true result therefore does not mean that the text
// can be read as a number.
TEST(NumberText, IsNumericString)
{
    EXPECT_TRUE(IsNumericString(u"-1.2.3"));
    EXPECT_TRUE(IsNumericString(u""));
    EXPECT_TRUE(IsNumericString(u"12345"));
    EXPECT_FALSE(IsNumericString(u"1 2"));
    EXPECT_FALSE(IsNumericString(u"1,000"));
}

TEST(NumberText, WholeAndDecimalNumbersAreReadOnlyWhenTheTextIsOne)
{
    const std::optional<std::int64_t> none;
    // Outer spaces are trimmed, and commas count only between digits, so ",10", "10," and "1,,0"
    // are refused. A trailing percent sign is accepted by the decimal read, but other trailing
    // text is not. A whole number too large for int64 is held at the limit, unlike
    // ParseWholeInt64, which refuses it.
    const struct {
        const char16_t* text;
        std::optional<std::int64_t> whole;
        std::optional<double> decimal;
    } cases[] = {
        {u"10", 10, 10.0},
        {u" 1,000 ", 1000, 1000.0},
        {u"-3", -3, -3.0},
        {u"1a0", none, std::nullopt},
        {u"abc", none, std::nullopt},
        {u"", none, std::nullopt},
        {u"-", none, std::nullopt},
        {u"1,,0", none, std::nullopt},
        {u",10", none, std::nullopt},
        {u"10,", none, std::nullopt},
        {u"1 0", none, std::nullopt},
        {u"2.5", none, 2.5},
        {u"12.5%", none, 12.5},
        {u"1.2.3", none, std::nullopt},
        {u"3원", none, std::nullopt},
        {u"99999999999999999999", std::numeric_limits<std::int64_t>::max(), 1e20},
        {u"-99999999999999999999", std::numeric_limits<std::int64_t>::min(), -1e20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(ReadWholeNumber(c.text), c.whole);
        EXPECT_EQ(ReadDecimalNumber(c.text), c.decimal);
    }
}

// A band's lower edge already belongs to the new band: 1999 steps by 1 and 2000 by 5.
TEST(TickSize, OneTableForBothMarketsAtEveryBandEdge)
{
    // Each band's last price and the next band's first, for KOSPI (1) and KOSDAQ (2) alike.
    const struct {
        int price;
        int tick;
    } edges[] = {
        {0, 1},        {1, 1},        {1999, 1},     {2000, 5},      {4999, 5},
        {5000, 10},    {19999, 10},   {20000, 50},   {49999, 50},    {50000, 100},
        {199999, 100}, {200000, 500}, {499999, 500}, {500000, 1000}, {99999999, 1000},
    };
    for (const int market : {1, 2})
        for (const auto& c : edges) {
            SCOPED_TRACE(testing::Message() << c.price << " in market " << market);
            EXPECT_EQ(GetTickSize(c.price, market), c.tick);
        }
    // Any other market (funds, notes, warrants) steps by 5 at every price.
    for (const int market : {0, 3, 7})
        for (const auto& c : edges) {
            SCOPED_TRACE(testing::Message() << c.price << " in market " << market);
            EXPECT_EQ(GetTickSize(c.price, market), 5);
        }
}

TEST(TickSize, RoundToTickHalfRoundsDown)
{
    // Exactly half a tick goes down: with a tick of 100, 50050 gives 50000 and 50051 gives 50100.
    // Rounding may land on the next band's first price, as 19996 does with 20000. A nonzero etf
    // uses a step of 5 whatever the price: 130149 gives 130150, where the stock tick of 100 would
    // give 130100.
    const struct {
        int price;
        int market;
        int etf;
        int expected;
    } cases[] = {
        {50049, 1, 0, 50000},   {50050, 1, 0, 50000},   {50051, 1, 0, 50100},   {4997, 1, 0, 4995},
        {19995, 1, 0, 19990},   {19996, 1, 0, 20000},   {50000, 1, 0, 50000},   {1003, 1, 1, 1005},
        {1002, 1, 1, 1000},     {123457, 2, 1, 123455}, {250, 1, 0, 250},       {1501, 2, 0, 1501},
        {130100, 1, 0, 130100}, {15010, 2, 0, 15010},   {200250, 2, 0, 200000}, {200251, 2, 0, 200500},
        {130149, 1, 1, 130150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << " market " << c.market << " etf " << c.etf);
        EXPECT_EQ(RoundToTick(c.price, c.market, c.etf), c.expected);
    }
}

// One step each way from every band edge, for KOSPI (1) and KOSDAQ (2) alike: a step takes the
// tick of the band it lands in, so no price of the grid is passed over.
TEST(TickSize, StepsCrossBandEdgesWithTheTickOfTheBandTheyLandIn)
{
    // Going down from 2000 gives 1999, not 1995, because the price below lies in the 1-won band.
    // Going up from 1999 gives 2000, still by 1.
    const struct {
        int price, up, down;
    } cases[] = {
        {2000, 2005, 1999},
        {1999, 2000, 1998},
        {5000, 5010, 4995},
        {4995, 5000, 4990},
        {20000, 20050, 19990},
        {19990, 20000, 19980},
        {50000, 50100, 49950},
        {49950, 50000, 49900},
        {200000, 200500, 199900},
        {199900, 200000, 199800},
        {500000, 501000, 499500},
        {499500, 500000, 499000},
        {1, 2, 0},
        {130100, 130200, 130000},
        // Off the grid: to the grid's neighbour on that side.
        {199950, 200000, 199900},
        {200100, 200500, 200000},
        {4997, 5000, 4995},
    };
    for (const int market : {1, 2})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.price << " in market " << market);
            EXPECT_EQ(NextPriceUp(c.price, market, 0), c.up);
            EXPECT_EQ(NextPriceDown(c.price, market, 0), c.down);
        }
    // A fund steps by 5 at every price.
    for (const int price : {2000, 5000, 20000, 50000, 200000, 500000}) {
        SCOPED_TRACE(price);
        EXPECT_EQ(NextPriceUp(price, 1, 1), price + 5);
        EXPECT_EQ(NextPriceDown(price, 1, 1), price - 5);
    }
    // The top of the range has no next price: it stays on the grid.
    EXPECT_EQ(NextPriceUp(2147483647, 1, 0), 2147483000);
}

// The width, 30 % of the base, cut to the base's tick; the upper limit cut down to its own tick.
TEST(TickSize, DailyLimitsAreTheExchangesOfTheBase)
{
    // For 15990 the width 4797 is cut to 4790 by the 10-won tick; the upper sum 20780 falls in the
    // 50-won band and is cut to 20750, and the lower limit is 15990 - 4790 = 11200. The lower
    // limit needs no cut of its own, since a lower band's tick divides the base's tick. For a base
    // of 1 the width is cut to 0, so both limits equal the base.
    const struct {
        int base, market, etf, upper, lower;
    } cases[] = {
        {198800, 2, 0, 258000, 139200},  // 258,400 down to a 500-won tick
        {198800, 1, 0, 258000, 139200},  // one table for both markets
        {9980, 1, 0, 12970, 6990},
        {10000, 1, 0, 13000, 7000},
        {71500, 1, 0, 92900, 50100},
        {2010, 1, 0, 2610, 1410},  // the width 603 is cut to 600 by the base's 5-won tick
        {2005, 2, 0, 2605, 1405},
        {4995, 1, 0, 6490, 3500},
        {15990, 2, 0, 20750, 11200},
        {1580, 1, 0, 2050, 1106},
        {500000, 1, 0, 650000, 350000},
        {35000, 1, 1, 45500, 24500},
        {1, 1, 0, 1, 1},
        {0, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " market " << c.market << " etf " << c.etf);
        const PriceLimits limits = DailyPriceLimits(c.base, c.market, c.etf);
        EXPECT_EQ(limits.upper, c.upper);
        EXPECT_EQ(limits.lower, c.lower);
    }
}

}  // namespace
}  // namespace ov
