// Price, number and fixed-width field helpers of the engine.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "engine/PriceHelpers.h"
#include "engine/broker/TrField.h"
#include "engine/tests/CommaLocale.h"
#include "platform/text/Codepage.h"

namespace ove {
namespace {

// A price that sits exactly on a band edge already takes the larger tick: in market 1, 49999 steps
// by 50 and 50000 by 100. Market 2 keeps 100 on both sides of 100000, where market 1 has gone over
// to 500 by 200000. The market 3 and market 0 rows expect 5 whatever the price.
TEST(PriceHelpers, TickSizeAtBandEdges)
{
    struct Case {
        int price, market, tick;
    } cases[] = {
        {499999, 1, 500}, {500000, 1, 1000}, {199999, 1, 100}, {200000, 1, 500}, {49999, 1, 50},
        {50000, 1, 100},  {19999, 1, 10},    {20000, 1, 50},   {4999, 1, 5},     {5000, 1, 10},
        {1999, 1, 1},     {2000, 1, 5},      {99999, 2, 100},  {100000, 2, 100}, {500000, 2, 1000},
        {999, 2, 1},      {2000, 2, 5},      {1, 3, 5},        {700000, 3, 5},   {10, 0, 5},
    };
    // The rows share one expectation, so the price and market are streamed to tell which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(GetTickSize(c.price, c.market), c.tick) << c.price << " market " << c.market;
}

TEST(PriceHelpers, RoundToTickHalfGoesDownAndEtfStepsByFive)
{
    // With a tick of 50, 32325 is 25 above 32300, exactly half, and goes down; 32326 is past half
    // and goes up to 32350. The ETF flag replaces the band's tick by 5, so 10003 becomes 10005.
    // INT_MAX ends in 7 and drops by 2; adding half a tick before dividing would overflow int
    // there.
    struct Case {
        int price, market, etf, rounded;
    } cases[] = {
        {32345, 1, 0, 32350}, {32325, 1, 0, 32300},         {32326, 1, 0, 32350}, {32300, 1, 0, 32300},
        {5005, 1, 0, 5000},   {5006, 1, 0, 5010},           {10003, 2, 1, 10005}, {10002, 2, 1, 10000},
        {999, 2, 0, 999},     {INT_MAX, 3, 0, INT_MAX - 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToTick(c.price, c.market, c.etf), c.rounded) << c.price;
}

TEST(PriceHelpers, NumbersAndRates)
{
    // The text is the magnitude, so -5000 loses its sign. LLONG_MIN has no positive counterpart in
    // long long, so plain negation would overflow on that row.
    struct Case {
        long long v;
        const char* text;
    } nums[] = {
        {1234567, "1,234,567"},
        {999, "999"},
        {0, "0"},
        {-5000, "5,000"},
        {1000, "1,000"},
        {100, "100"},
        {LLONG_MIN, "9,223,372,036,854,775,808"},
        {123456789012345678LL, "123,456,789,012,345,678"},
    };
    for (const auto& c : nums)
        EXPECT_EQ(FormatNumberWithCommas(c.v), c.text);
    EXPECT_EQ(FormatRateText(false, 2.5), "2.50");
    EXPECT_EQ(FormatRateText(false, -1.234), "-1.23");
    // With the flag set the sign is dropped; without it the sign stays, even on a value that
    // rounds to zero.
    EXPECT_EQ(FormatRateText(true, -1.234), "1.23");
    EXPECT_EQ(FormatRateText(true, -0.001), "0.00");
    EXPECT_EQ(FormatRateText(true, -0.0), "0.00");  // a magnitude never shows a sign
    EXPECT_EQ(FormatRateText(false, -0.001), "-0.00");
    // 1e300 prints 301 integer digits, the point and two decimals, 304 characters in all.
    EXPECT_EQ(FormatRateText(false, 1e300).size(), 304u);  // never cut
}

TEST(PriceHelpers, Utf8ToAnsi)
{
    // The old text shows that an empty input clears the output instead of leaving it as it was.
    std::string out = "old";
    Utf8ToAnsi("", out);
    EXPECT_EQ(out, "");
    Utf8ToAnsi("삼성전자 ％", out);
    EXPECT_EQ(out, ovp::Utf8ToCp949("삼성전자 ％"));
    EXPECT_EQ(out.size(), 11u);            // two bytes a syllable, one blank
    // The offset 9 is four syllables of two bytes plus the blank.
    EXPECT_EQ(out.substr(9), "\xA3\xA5");  // the full-width percent in CP949
    EXPECT_EQ(ovp::Cp949ToUtf8(out), "삼성전자 ％");
}

// Formats into a buffer with one guard byte on each side, so a write outside the field shows up as
// a lost '#'. Bytes the formatter leaves alone stay '#' too, which is how the row with kind 9
// shows that an unknown kind writes nothing.
std::string Format(int width, const char* text, int kind, int decimals)
{
    std::string out(width + 2, '#');
    FormatTrField(out.data() + 1, width, text, kind, decimals);
    EXPECT_EQ(out.front(), '#');
    EXPECT_EQ(out.back(), '#') << "wrote past the field";
    return out.substr(1, width);
}

TEST(TrField, FormatByKind)
{
    // Kind 0 is left-aligned and blank-padded; the numeric kinds are zero-padded on the left. Kind
    // 2 drops the point: 70000.5 with two decimals becomes 7000050, then fills ten places. Kind 3
    // writes the point, and kind 4 puts a minus sign ahead of the zeros.
    struct Case {
        int width;
        const char* text;
        int kind, decimals;
        const char* field;
    } cases[] = {
        {6, "A005930", 0, 0, "A00593"},  {8, "abc", 0, 0, "abc     "},         {5, "42", 1, 0, "00042"},
        {3, "12345", 1, 0, "123"},       {10, "70000.5", 2, 2, "0007000050"},  {10, "1.23456", 2, 2, "0000000123"},
        {8, "1234", 2, 2, "00123400"},   {13, "70000", 3, 2, "0000070000.00"}, {13, "70000.125", 3, 2, "0000070000.12"},
        {8, "-123.4", 4, 2, "-0012340"}, {8, "55", 4, 2, "00005500"},          {4, "7", 9, 0, "####"},
        {2, "1.5", 3, 4, "50"},  // more decimals than room: no '.', never past the field
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.width, c.text, c.kind, c.decimals), c.field) << c.text << " kind " << c.kind;
}

TEST(TrField, ReadByKind)
{
    // Kind 0 loses only its trailing blanks. Kind 3 keeps as many decimals as the field has after
    // its '.'; with no '.', the count expected is the field's length, so the five characters 00012
    // give 12.00000.
    struct Case {
        const char* field;
        int kind;
        const char* value;
    } cases[] = {
        {"  abc   ", 0, "  abc"},
        {"00001234", 1, "1234"},
        {"-0000012", 1, "-12"},
        {"        ", 1, "0"},
        {"123456789012345678", 1, "123456789012345678"},  // an 18-digit amount stays whole
        {"0012.340", 3, "12.340"},
        {"00012", 3, "12.00000"},
        {"0012.3", 2, "0012.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadTrField(c.field, static_cast<int>(std::strlen(c.field)), c.kind), c.value) << c.field;
}

// A broker field with a written '.' reads the same under a desktop locale whose decimal point is
// ',': the value is neither cut at the '.' nor written back with a ','.
TEST(TrField, DottedFieldsIgnoreTheLocale)
{
    test::CommaLocale comma;
    // Under a locale with a decimal point these rows would pass without testing anything, so the
    // test is skipped, not passed.
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma available";
    struct Case {
        const char* field;
        const char* value;
    } cases[] = {
        {"0012.340", "12.340"}, {"00012", "12.00000"},      {"0000070000.00", "70000.00"},
        {"-001.5", "-1.5"},     {"        ", "0.00000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadTrField(c.field, static_cast<int>(std::strlen(c.field)), 3), c.value) << c.field;
}

}  // namespace
}  // namespace ove
