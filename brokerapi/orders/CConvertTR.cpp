/*
 * Looks a TR code up in two constant tables and rebuilds its block in the caller's buffer. Single
 * orders run the list of copy, fill and text steps named by their table row, so their layouts are
 * data rather than code; multiple orders repeat the account bytes in each item. A block converted
 * either way starts with "00001" and gets the media code at the place its layout fixes. The new
 * length goes back through the in/out argument, so it must be read together with the returned
 * pointer.
 */
#include "brokerapi/orders/CConvertTR.h"

#include <cstdio>
#include <cstring>

namespace vexa {
namespace {

constexpr std::string_view kDecimalZero = "0000000000000000.00000000";  // 25 characters

// One step of a single-order layout: copy input bytes, or write a character run or a text.
struct Op {
    // Text takes its length from the text itself, so its count stays 0.
    enum Kind { Copy, Fill, Text } kind;
    int out;
    int in;     // Copy: input offset
    int count;  // Copy and Fill: number of bytes
    char fill;  // Fill
    std::string_view text;
};

constexpr Op C(int out, int in, int count)
{
    return {Op::Copy, out, in, count, 0, {}};
}
constexpr Op F(int out, char c, int count)
{
    return {Op::Fill, out, 0, count, c, {}};
}
constexpr Op T(int out, std::string_view t)
{
    return {Op::Text, out, 0, 0, 0, t};
}

// The steps leave out the first five bytes and the two at mediaAt, because ConvertSingle writes
// those itself.
struct SingleLayout {
    int shortLength;
    int fullLength;
    int mediaAt;
    const Op* ops;
    int opCount;
};

constexpr Op kSpat600[] = {C(5, 0, 72),  T(77, "0000"),  C(83, 72, 11),  T(94, "000"),
                           C(97, 83, 1), F(98, ' ', 26), F(124, '0', 64)};
constexpr Op kSpat700[] = {C(5, 0, 82), F(89, ' ', 26), F(115, '0', 50)};
// Traced: 66 input bytes go to 5..70, the media code to 71..72, blanks to 73..98 and zeros to
// 99..148, which ends exactly at the full length of 149.
constexpr Op kSpat800[] = {C(5, 0, 66), F(73, ' ', 26), F(99, '0', 50)};
constexpr Op kFo100[] = {T(5, "40"),    C(7, 0, 41),    T(48, "00"),     C(50, 41, 2),    T(52, "03"),
                         C(54, 43, 31), F(87, ' ', 29), F(116, '0', 56), F(172, ' ', 33), F(205, '0', 10)};
constexpr Op kFo200[] = {T(5, "40"),     C(7, 0, 40),     T(47, "00"),     C(49, 40, 43),
                         F(94, ' ', 29), F(123, '0', 50), F(173, ' ', 21), F(194, '0', 20)};
constexpr Op kFo300[] = {T(5, "40"),     C(7, 0, 40),     T(47, "00"),     C(49, 40, 26),
                         F(77, ' ', 29), F(106, '0', 50), F(156, ' ', 21), F(177, '0', 20)};
// Same output as kFo300, but the short input ends after 50 bytes instead of 66, so the 16 bytes
// from 59 become zeros rather than a copy.
constexpr Op kCe300[] = {T(5, "40"),     C(7, 0, 40),     T(47, "00"),     C(49, 40, 10),  F(59, '0', 16),
                         F(77, ' ', 29), F(106, '0', 50), F(156, ' ', 21), F(177, '0', 20)};
constexpr Op kEx111[] = {C(5, 0, 73), T(78, kDecimalZero)};
constexpr Op kEx112[] = {C(5, 0, 50), F(55, ' ', 2), C(57, 50, 15), F(72, '0', 16), T(88, kDecimalZero)};
constexpr Op kEx113[] = {C(5, 0, 50), F(55, '0', 16)};

// The step count comes from the array type and cannot drift from the list. Only a pointer is kept,
// so the array must have static lifetime.
template <std::size_t N>
constexpr SingleLayout L(int shortLen, int fullLen, int media, const Op (&ops)[N])
{
    return {shortLen, fullLen, media, ops, int(N)};
}

struct SingleEntry {
    std::string_view code;
    SingleLayout layout;
};

constexpr SingleEntry kSingles[] = {
    {"CSPAT00600", L(84, 188, 81, kSpat600)}, {"CSPAT00700", L(82, 165, 87, kSpat700)},
    {"CSPAT00800", L(66, 149, 71, kSpat800)}, {"CFOAT00100", L(74, 215, 85, kFo100)},
    {"CCEAT00100", L(74, 215, 85, kFo100)},   {"CFOAT00200", L(83, 214, 92, kFo200)},
    {"CCEAT00200", L(83, 214, 92, kFo200)},   {"CFOAT00300", L(66, 197, 75, kFo300)},
    {"CCEAT00300", L(50, 197, 75, kCe300)},   {"CEXAT11100", L(73, 105, 103, kEx111)},
    {"CEXAT11200", L(65, 115, 113, kEx112)},  {"CEXAT11300", L(50, 73, 71, kEx113)},
};

struct MultiEntry {
    std::string_view code;
    int itemIn;
    // Includes the 28 account bytes: for CFOAT71300 28 + 55 fills all 83, for CFOAT71200 28 + 46 =
    // 74 leaves the last 12 of 86 blank.
    int itemOut;
    int error;
};

constexpr MultiEntry kMultis[] = {
    {"CSPAT03800", 89, 245, -30},
    {"CFOAT71200", 46, 86, -36},
    {"CFOAT71300", 55, 83, -36},
    {"CFOAT71400", 38, 66, -36},
};

constexpr int kAccountPart = 28;  // input bytes 5..32
constexpr int kCountAt = 33;      // five decimal digits
constexpr int kItemsAt = 38;

void WriteMedia(std::uint8_t* out, int at, std::string_view media)
{
    out[at] = std::uint8_t(media.size() > 0 ? media[0] : ' ');
    out[at + 1] = std::uint8_t(media.size() > 1 ? media[1] : ' ');
}

const std::uint8_t* ConvertSingle(const SingleLayout& l, std::uint8_t* work, const std::uint8_t* in, int& length,
                                  std::string_view media)
{
    // Such a block keeps its own first five bytes; only the media code is overwritten. The input
    // must not overlap work, here or in the conversion below.
    if (length == l.fullLength) {
        std::memcpy(work, in, std::size_t(length));
        WriteMedia(work, l.mediaAt, media);
        return work;
    }
    if (length != l.shortLength)
        return in;
    // Bytes no step names stay blank, as the server's layouts expect of unused room.
    std::memset(work, ' ', std::size_t(l.fullLength));
    std::memcpy(work, "00001", 5);
    for (int i = 0; i < l.opCount; ++i) {
        const Op& op = l.ops[i];
        switch (op.kind) {
        case Op::Copy:
            std::memcpy(work + op.out, in + op.in, std::size_t(op.count));
            break;
        case Op::Fill:
            std::memset(work + op.out, op.fill, std::size_t(op.count));
            break;
        case Op::Text:
            std::memcpy(work + op.out, op.text.data(), op.text.size());
            break;
        }
    }
    WriteMedia(work, l.mediaAt, media);
    length = l.fullLength;
    return work;
}

// The count field as a decimal number, leading blanks and a sign allowed; anything else ends it.
int ReadCount(const std::uint8_t* p)
{
    // Five characters at most, so n cannot overflow. "   3 " gives 3, "  -2 " gives -2 and five
    // blanks give 0; the caller refuses the last two.
    int i = 0;
    while (i < 5 && p[i] == ' ')
        ++i;
    bool negative = false;
    if (i < 5 && (p[i] == '-' || p[i] == '+'))
        negative = p[i++] == '-';
    int n = 0;
    for (; i < 5 && p[i] >= '0' && p[i] <= '9'; ++i)
        n = n * 10 + (p[i] - '0');
    return negative ? -n : n;
}

const std::uint8_t* ConvertMulti(const MultiEntry& m, std::uint8_t* work, const std::uint8_t* in, int& length,
                                 std::string_view media)
{
    // An input too short for its own count is refused rather than read past its end.
    if (length < kItemsAt) {
        length = m.error;
        return nullptr;
    }
    const int n = ReadCount(in + kCountAt);
    // The range is tested before n is used as a factor. Two CFOAT71300 items need 38 + 2 * 55 =
    // 148 input bytes; extra bytes are ignored. The limit of 7 also protects work: seven
    // CSPAT03800 items take 18 + 7 * 245 = 1733 bytes, while nine would take 2223 and overrun the
    // 2048.
    if (n < 1 || n > 7 || length < kItemsAt + n * m.itemIn) {
        length = m.error;
        return nullptr;
    }
    const std::uint8_t* account = in + 5;
    std::memcpy(work, "00001", 5);
    WriteMedia(work, 5, media);
    int header;
    if (m.code == "CSPAT03800") {
        // This TR carries the count twice, as six digits and then as the five input bytes
        // unchanged: "    3" becomes "000003" followed by "    3". That makes the header 5 + 2 + 6
        // + 5 = 18 bytes.
        char count[8];
        std::snprintf(count, sizeof count, "%06d", n);
        std::memcpy(work + 7, count, 6);
        std::memcpy(work + 13, in + kCountAt, 5);
        header = 18;
    } else {
        std::memcpy(work + 7, in + kCountAt, 5);
        header = 12;
    }
    // Blanks go in first because the copies below leave gaps, in a CSPAT03800 item at 88..99 and
    // from 132 to its end.
    std::memset(work + header, ' ', std::size_t(n * m.itemOut));
    for (int k = 0; k < n; ++k) {
        const std::uint8_t* item = in + kItemsAt + k * m.itemIn;
        std::uint8_t* out = work + header + k * m.itemOut;
        if (m.code == "CSPAT03800") {
            std::memcpy(out + 0, item + 0, 11);
            std::memcpy(out + 11, account, kAccountPart);
            std::memcpy(out + 39, item + 11, 44);
            std::memcpy(out + 83, "00", 2);
            std::memcpy(out + 85, item + 55, 3);
            std::memcpy(out + 100, item + 58, 11);
            out[111] = '0';
            std::memcpy(out + 112, item + 69, 20);
        } else {
            std::memcpy(out, account, kAccountPart);
            std::memcpy(out + kAccountPart, item, std::size_t(m.itemIn));
        }
    }
    length = header + n * m.itemOut;
    return work;
}

}  // namespace

const std::uint8_t* CConvertTR::Convert(std::string_view trCode, std::uint8_t (&work)[kWorkSize],
                                        const std::uint8_t* in, int& length, std::string_view media)
{
    // A null input comes back as nullptr with the length untouched, so nullptr alone does not mean
    // a refused order.
    if (!in || length < 0)
        return in;
    for (const auto& s : kSingles)
        if (s.code == trCode)
            return ConvertSingle(s.layout, work, in, length, media);
    for (const auto& m : kMultis)
        if (m.code == trCode)
            return ConvertMulti(m, work, in, length, media);
    return in;
}

}  // namespace vexa
