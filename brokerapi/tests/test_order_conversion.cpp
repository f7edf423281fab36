// The order-input conversion: short blocks become the server's full layouts, full blocks get the
// media code, multiple orders are built item by item, and counts outside 1 to 7 are refused.
#include <gtest/gtest.h>

#include <string>

#include "brokerapi/orders/CConvertTR.h"

using namespace vexa;

namespace {

// A block of `n` bytes whose byte i names its position, so any misplaced copy shows.
std::string Input(int n, char base = 'a')
{
    // The letters repeat every 26 bytes. The default base gives lowercase letters, which can be
    // told apart from digits, blanks and an uppercase media code in the output.
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(char(base + i % 26));
    return s;
}

// `ptr` is what the converter returned: the work buffer, or the input itself when a block passes
// through. `bytes` is a copy, so it stays valid after the next conversion. `length` can be a
// negative error code.
struct Out {
    const std::uint8_t* ptr;
    int length;
    std::string bytes;
};

Out Convert(std::string_view code, const std::string& in, std::string_view media = "41")
{
    // All calls share this buffer and each one may overwrite it, so results are compared through
    // `bytes`; `ptr` serves only to check whether the input block came back.
    static std::uint8_t work[CConvertTR::kWorkSize];
    // Goes in as the input's size and comes back as the size of the result or as a negative error
    // code.
    int length = int(in.size());
    auto* src = reinterpret_cast<const std::uint8_t*>(in.data());
    const std::uint8_t* p = CConvertTR::Convert(code, work, src, length, media);
    Out o{p, length, {}};
    // A negative length cast to size_t would become a huge size, so refused input leaves `bytes`
    // empty.
    if (p && length > 0)
        o.bytes.assign(reinterpret_cast<const char*>(p), std::size_t(length));
    return o;
}

}  // namespace

TEST(OrderConversion, NewStockOrderShortBlockBecomesTheFullLayout)
{
    // The 84 input bytes are split 72 + 11 + 1 around the constants. The media code lands at 5 +
    // 72 + 4 = 81, and the last input byte moves from 83 to 97.
    const std::string in = Input(84);
    // Written out from the layout of the full new-order block.
    const std::string expected = "00001" + in.substr(0, 72) + "0000" + "41" + in.substr(72, 11) + "000" +
                                 in.substr(83, 1) + std::string(26, ' ') + std::string(64, '0');
    ASSERT_EQ(expected.size(), 188u);
    const Out o = Convert("CSPAT00600", in);
    EXPECT_EQ(o.length, 188);
    EXPECT_EQ(o.bytes, expected);
}

TEST(OrderConversion, SingleOrderRows)
{
    // `mediaAt` is the offset of the two-byte media code in the full layout; it holds for expanded
    // short blocks and for blocks that arrive full.
    struct Case {
        const char* code;
        int shortLen;
        int fullLen;
        int mediaAt;
    };
    const Case cases[] = {
        {"CSPAT00600", 84, 188, 81},  {"CSPAT00700", 82, 165, 87},  {"CSPAT00800", 66, 149, 71},
        {"CFOAT00100", 74, 215, 85},  {"CCEAT00100", 74, 215, 85},  {"CFOAT00200", 83, 214, 92},
        {"CCEAT00200", 83, 214, 92},  {"CFOAT00300", 66, 197, 75},  {"CCEAT00300", 50, 197, 75},
        {"CEXAT11100", 73, 105, 103}, {"CEXAT11200", 65, 115, 113}, {"CEXAT11300", 50, 73, 71},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string in = Input(c.shortLen);
        // The media code is uppercase here so that the filter for lowercase letters below doesn't
        // pick it up as input.
        const Out s = Convert(c.code, in, "MZ");
        ASSERT_EQ(s.length, c.fullLen);
        EXPECT_EQ(s.bytes.substr(0, 5), "00001");
        EXPECT_EQ(s.bytes.substr(std::size_t(c.mediaAt), 2), "MZ");
        // Every input byte lands in the output, in order (constants never hold letters).
        std::string letters;
        for (char ch : s.bytes)
            if (ch >= 'a' && ch <= 'z')
                letters.push_back(ch);
        // Equality catches a lost, a doubled and a swapped input byte at once.
        EXPECT_EQ(letters, in);

        // A full-length block goes as given except the media code.
        const std::string full = Input(c.fullLen, 'A');
        const Out f = Convert(c.code, full, "MZ");
        std::string want = full;
        want.replace(std::size_t(c.mediaAt), 2, "MZ");
        EXPECT_EQ(f.length, c.fullLen);
        EXPECT_EQ(f.bytes, want);

        // Any other length passes untouched, as the same block.
        const std::string odd = Input(c.shortLen + 1);
        // One byte more than the short length matches neither layout of the row, for example 85
        // for CSPAT00600. The equal pointer shows that nothing was copied to the work buffer.
        const Out u = Convert(c.code, odd);
        EXPECT_EQ(u.length, c.shortLen + 1);
        EXPECT_EQ(u.ptr, reinterpret_cast<const std::uint8_t*>(odd.data()));
    }
}

TEST(OrderConversion, FuturesAndForeignRowsHoldTheirConstants)
{
    const Out fo = Convert("CFOAT00100", Input(74));
    EXPECT_EQ(fo.bytes.substr(5, 2), "40");
    EXPECT_EQ(fo.bytes.substr(48, 2), "00");
    EXPECT_EQ(fo.bytes.substr(52, 2), "03");
    EXPECT_EQ(fo.bytes.substr(116, 56), std::string(56, '0'));
    EXPECT_EQ(fo.bytes.substr(205, 10), std::string(10, '0'));
    // Both codes must give the same block byte for byte.
    EXPECT_EQ(Convert("CCEAT00100", Input(74)).bytes, fo.bytes);
    const Out ce = Convert("CCEAT00300", Input(50));
    // This short block is 16 bytes shorter than the one of CFOAT00300 (50 against 66) but fills
    // the same 197-byte layout; zeros take the place of the missing bytes, right before the media
    // code at 75.
    EXPECT_EQ(ce.bytes.substr(59, 16), std::string(16, '0'));
    // The constant fills the gap between the input, which ends at 5 + 73 = 78, and the media code
    // at 103.
    EXPECT_EQ(Convert("CEXAT11100", Input(73)).bytes.substr(78, 25), "0000000000000000.00000000");
    EXPECT_EQ(Convert("CEXAT11200", Input(65)).bytes.substr(55, 2), "  ");
}

TEST(OrderConversion, OtherCodesPassUnchanged)
{
    // 84 is the short length of CSPAT00600, so it is the code and not the length that keeps this
    // block unchanged.
    const std::string in = Input(84);
    const Out o = Convert("t0424", in);
    EXPECT_EQ(o.ptr, reinterpret_cast<const std::uint8_t*>(in.data()));
    EXPECT_EQ(o.length, 84);
}

namespace {

// Builds a multiple-order input: 5 filler bytes, 28 account bytes, the five-digit count, then the
// items, which start at 38. Item k consists of the digit k throughout, so a mixed-up item shows.
// `count` and `items` are separate so that they can disagree.
std::string Multi(const std::string& count, int items, int itemLen)
{
    std::string in = "xxxxx" + std::string(28, '#');
    for (int i = 0; i < 28; ++i)
        in[std::size_t(5 + i)] = char('A' + i % 26);
    in += count;
    for (int k = 0; k < items; ++k)
        in += std::string(std::size_t(itemLen), char('0' + k));
    return in;
}

}  // namespace

TEST(OrderConversion, MultipleOrders)
{
    const std::string account = Multi("00003", 0, 0).substr(5, 28);
    {
        SCOPED_TRACE("three stock items");
        const std::string in = Multi("00003", 3, 89);
        const Out o = Convert("CSPAT03800", in);
        ASSERT_EQ(o.length, 753);
        // The header is 5 + 2 + 6 + 5 = 18 bytes and holds the count twice, first with six digits,
        // then with five. The filler that opens the input is replaced.
        EXPECT_EQ(o.bytes.substr(0, 18), "00001"
                                         "41"
                                         "000003"
                                         "00003");
        for (int k = 0; k < 3; ++k) {
            // Items grow from 89 to 245 bytes: item 2 is read at 38 + 2 * 89 = 216 and written at
            // 18 + 2 * 245 = 508.
            const std::string item = o.bytes.substr(std::size_t(18 + 245 * k), 245);
            const std::string i = in.substr(std::size_t(38 + 89 * k), 89);
            EXPECT_EQ(item.substr(0, 11), i.substr(0, 11));
            // The input names the account once, in its header; the output repeats it in each item.
            EXPECT_EQ(item.substr(11, 28), account);
            EXPECT_EQ(item.substr(39, 44), i.substr(11, 44));
            EXPECT_EQ(item.substr(83, 2), "00");
            EXPECT_EQ(item.substr(85, 3), i.substr(55, 3));
            EXPECT_EQ(item.substr(88, 12), std::string(12, ' '));
            EXPECT_EQ(item.substr(100, 11), i.substr(58, 11));
            EXPECT_EQ(item[111], '0');
            // With this piece the item's input is used up: 11 + 44 + 3 + 11 + 20 = 89. The rest of
            // the 245 bytes is blank.
            EXPECT_EQ(item.substr(112, 20), i.substr(69, 20));
            EXPECT_EQ(item.substr(132), std::string(113, ' '));
        }
    }
    struct Case {
        const char* code;
        int itemIn;
        int itemOut;
        int error;
    };
    const Case futures[] = {{"CFOAT71200", 46, 86, -36}, {"CFOAT71300", 55, 83, -36}, {"CFOAT71400", 38, 66, -36}};
    for (const auto& c : futures) {
        SCOPED_TRACE(c.code);
        const std::string in = Multi("00002", 2, c.itemIn);
        const Out o = Convert(c.code, in);
        // The futures header has no six-digit count, so it is 12 bytes long; two CFOAT71200 items
        // give 12 + 2 * 86 = 184.
        ASSERT_EQ(o.length, 12 + 2 * c.itemOut);
        EXPECT_EQ(o.bytes.substr(0, 12), "00001"
                                         "41"
                                         "00002");
        // The second item is checked because a wrong item size would shift it. For CFOAT71200 it
        // starts at 98.
        const std::string second = o.bytes.substr(std::size_t(12 + c.itemOut), std::size_t(c.itemOut));
        EXPECT_EQ(second.substr(0, 28), account);
        EXPECT_EQ(second.substr(28, std::size_t(c.itemIn)), std::string(std::size_t(c.itemIn), '1'));
        // CFOAT71200 pads 86 - 28 - 46 = 12 blanks. For the other two codes account and item fill
        // the output exactly, so both sides are empty strings.
        EXPECT_EQ(second.substr(std::size_t(28 + c.itemIn)), std::string(std::size_t(c.itemOut - 28 - c.itemIn), ' '));
    }
}

TEST(OrderConversion, MultipleOrderCountsOutsideOneToSevenAndShortInputsAreRefused)
{
    // `want` is the length that comes back: the size of the built block, or the negative code of a
    // refusal, -30 for the stock order and -36 for the futures orders.
    struct Case {
        const char* name;
        const char* code;
        std::string in;
        int want;
    };
    // The first row carries all eight items, so only the count can refuse it. In the fourth, 38 +
    // 2 * 89 = 216 bytes are given where a count of 3 needs 305. The last row ends before the
    // 38-byte header does.
    const Case cases[] = {
        {"count 8", "CSPAT03800", Multi("00008", 8, 89), -30},
        {"count 0", "CFOAT71400", Multi("00000", 0, 38), -36},
        {"count 7 is the most", "CSPAT03800", Multi("00007", 7, 89), 18 + 7 * 245},
        {"fewer items than counted", "CSPAT03800", Multi("00003", 2, 89), -30},
        {"shorter than the header", "CFOAT71200", std::string(20, '0'), -36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Convert(c.code, c.in).length, c.want);
    }
}
