// Conversions between CP949, UTF-8 and UTF-16: round trips of the characters the broker's texts
// use, and bad input reported with its offset instead of crashing.
#include "platform/text/Codepage.h"
#include "platform/text/QtText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using ovp::ConvertResult;

// One text in both encodings. The name becomes part of the test's name, so it must be unique
// within the list and made of letters and digits.
struct RoundTrip {
    const char* name;
    std::string cp949;
    std::string utf8;
};

// GoogleTest finds this overload through the argument's namespace and prints the short name
// instead of the raw bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << c.name;
}

class CodepageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// The table has no UTF-16 column. The UTF-16 made from CP949 serves as the expected value for the
// one made from UTF-8, so the two decoders check each other before both encoders lead back to the
// bytes.
TEST_P(CodepageRoundTrip, ConvertsBothWaysThroughEveryForm)
{
    const RoundTrip& c = GetParam();
    ConvertResult r;
    EXPECT_EQ(ovp::Cp949ToUtf8(c.cp949, &r), c.utf8);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(ovp::Utf8ToCp949(c.utf8, &r), c.cp949);
    EXPECT_TRUE(r.ok);

    std::u16string utf16 = ovp::Cp949ToUtf16(c.cp949, &r);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(ovp::Utf8ToUtf16(c.utf8, &r), utf16);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(ovp::Utf16ToCp949(utf16, &r), c.cp949);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(ovp::Utf16ToUtf8(utf16, &r), c.utf8);
    EXPECT_TRUE(r.ok);
}

// A hex escape swallows every hex digit that follows it, so the Mixed literals are split before
// "1"; unsplit, \x63 and 1 would be read as one escape.
INSTANTIATE_TEST_SUITE_P(Cases, CodepageRoundTrip,
                         ::testing::Values(RoundTrip{"Empty", "", ""},
                                           RoundTrip{"Ascii", "Order 123;=[]", "Order 123;=[]"},
                                           RoundTrip{"FullwidthPercent", "\xA3\xA5", "\xEF\xBC\x85"},  // U+FF05
                                           RoundTrip{"Ttom", "\x8C\x63", "\xEB\x98\xA0"},   // 똠, extended area
                                           RoundTrip{"Bwelk", "\x94\xEE", "\xEB\xB7\x81"},  // 뷁, extended area
                                           RoundTrip{"Hangul", "\xC1\xD6\xB9\xAE \xBC\xF6\xB7\xAE",  // 주문 수량
                                                     "\xEC\xA3\xBC\xEB\xAC\xB8 \xEC\x88\x98\xEB\x9F\x89"},
                                           RoundTrip{"Mixed",
                                                     "A\x8C\x63"
                                                     "1\xA3\xA5z",
                                                     "A\xEB\x98\xA0"
                                                     "1\xEF\xBC\x85z"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Codepage, KoreanLiteralsRoundTrip)
{
    const std::string text = "똠뷁％ 매수 매도";
    ConvertResult r;
    std::string cp = ovp::Utf8ToCp949(text, &r);
    ASSERT_TRUE(r.ok);
    // The first three characters take two bytes each in CP949, so six bytes cover exactly those.
    EXPECT_EQ(cp.substr(0, 6), "\x8C\x63\x94\xEE\xA3\xA5");
    EXPECT_EQ(ovp::Cp949ToUtf8(cp), text);
    EXPECT_EQ(ovp::Utf16ToUtf8(ovp::Utf8ToUtf16(text)), text);
    // The expected text is the surrogate pair D83D DE00, two UTF-16 units from four UTF-8 bytes.
    EXPECT_EQ(ovp::Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");  // outside the BMP
}

// badAt is a byte offset from 0 and names the start of the bad sequence, not the byte at which it
// was found out.
struct BadCase {
    const char* name;
    std::string input;
    std::size_t badAt;
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

class Cp949BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(Cp949BadInput, ReportsFirstBadByteAndKeepsTheRest)
{
    const BadCase& c = GetParam();
    ConvertResult r;
    std::string out = ovp::Cp949ToUtf8(c.input, &r);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.badAt, c.badAt);
    EXPECT_NE(out.find("\xEF\xBF\xBD"), std::string::npos);         // U+FFFD in place of the bad byte
    // The prefix is ASCII, one byte in either encoding, so the input offset can also cut the
    // output.
    EXPECT_EQ(out.substr(0, c.badAt), c.input.substr(0, c.badAt));  // the ASCII before it survives
    std::u16string u16 = ovp::Cp949ToUtf16(c.input, &r);
    EXPECT_FALSE(r.ok);
    // The offset counts input bytes here too, not units of the UTF-16 output.
    EXPECT_EQ(r.badAt, c.badAt);
}

// In BadSecondByte, B0 at offset 1 opens a pair that 20 cannot complete, so 1 is reported, not 2.
// In TruncatedAtEnd the lead byte at 3 has nothing after it.
INSTANTIATE_TEST_SUITE_P(Cases, Cp949BadInput,
                         ::testing::Values(BadCase{"LoneTrailByte",
                                                   "ab\xFF"
                                                   "cd",
                                                   2},
                                           BadCase{"TruncatedAtEnd", "abc\xB0", 3},
                                           BadCase{"BadSecondByte", "x\xB0\x20y", 1}, BadCase{"Byte80", "\x80", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Codepage, BadUnicodeInputIsReportedWithItsOffset)
{
    struct Case {
        std::string utf8;
        std::size_t badAt;
    };
    // C0 AF would decode to 2F, and F4 90 80 80 to 110000, one past the last code point. Each
    // offset is that of the sequence's first byte.
    const Case utf8Cases[] = {
        {"ab\xC3", 2},            // truncated sequence
        {"\xC0\xAF", 0},          // overlong '/'
        {"ok\xED\xA0\x80", 2},    // encoded surrogate
        {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
        {"a\x80"
         "b",
         1},  // lone continuation byte
    };
    for (const Case& c : utf8Cases) {
        ConvertResult r;
        std::u16string out = ovp::Utf8ToUtf16(c.utf8, &r);
        EXPECT_FALSE(r.ok) << c.utf8;
        EXPECT_EQ(r.badAt, c.badAt) << c.utf8;
        EXPECT_NE(out.find(u'\xFFFD'), std::u16string::npos);
        // The path to CP949 must report the same UTF-8 offset, whatever it does in between.
        ovp::Utf8ToCp949(c.utf8, &r);
        EXPECT_FALSE(r.ok) << c.utf8;
        EXPECT_EQ(r.badAt, c.badAt) << c.utf8;
    }

    ConvertResult r;
    const std::u16string loneHigh = u"ab" + std::u16string(1, char16_t(0xD800)) + u"c";
    EXPECT_EQ(ovp::Utf16ToUtf8(loneHigh, &r), "ab\xEF\xBF\xBD"
                                              "c");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.badAt, 2u);
    // CP949 has no U+FFFD, so the replacement is a question mark. The offset counts UTF-16 units
    // here.
    EXPECT_EQ(ovp::Utf16ToCp949(loneHigh, &r), "ab?c");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.badAt, 2u);
}

TEST(Codepage, CharactersWithoutCp949FormBecomeQuestionMarks)
{
    ConvertResult r;
    EXPECT_EQ(ovp::Utf8ToCp949("a\xF0\x9F\x98\x80"
                               "b",
                               &r),
              "a?b");  // emoji
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.badAt, 1u);
    EXPECT_EQ(ovp::Utf16ToCp949(u"가\U0001F600나", &r), "\xB0\xA1?\xB3\xAA");
    EXPECT_FALSE(r.ok);
    // The emoji's two units give a single question mark, and the offset is 1 because the syllable
    // before it is one unit, although it takes two bytes in the output.
    EXPECT_EQ(r.badAt, 1u);
    // A fresh call starts clean: the result is not sticky between calls.
    ovp::Cp949ToUtf8("fine", &r);
    EXPECT_TRUE(r.ok);
}

TEST(QtText, EveryFormToQtAndBack)
{
    // The row with a NUL passes its length of 3, since a string built from a bare pointer would
    // end at the NUL.
    struct Case {
        std::u16string utf16;
        std::string cp949;
    } cases[] = {
        {u"", ""},
        {u"삼성전자", "\xBB\xEF\xBC\xBA\xC0\xFC\xC0\xDA"},
        {u"A|1,000", "A|1,000"},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},  // a NUL inside is kept
    };
    for (const auto& c : cases) {
        const QString q = ovp::ToQString(c.utf16);
        // Both sizes count UTF-16 units, so a text cut at the NUL would show here.
        EXPECT_EQ(q.size(), qsizetype(c.utf16.size()));
        EXPECT_EQ(ovp::FromQString(q), c.utf16);
        EXPECT_EQ(ovp::Cp949ToQString(c.cp949), q);
        EXPECT_EQ(ovp::QStringToCp949(q), c.cp949);
    }
    EXPECT_EQ(ovp::Cp949ToQString("a\xFF"), QString::fromUtf16(u"a\xFFFD"));  // a bad sequence
}

}  // namespace
