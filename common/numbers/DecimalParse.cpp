/*
 * Reads numbers from text in two ways: a tolerant one that takes the leading number and falls back
 * to 0, and a strict one that gives none unless the whole text is a number within the caller's
 * bounds. The public functions at the end are thin, except the strict decimal read, which does its
 * own scan. The integer and tolerant double readers are templates over the character type, so
 * UTF-16 and narrow text follow the same rules. Nothing is kept between calls.
 */
#include "common/numbers/DecimalParse.h"

#include <charconv>
#include <limits>
#include <string>

namespace ov {
namespace {

template <class Ch>
bool IsBlank(Ch c)
{
    return c == Ch(' ') || c == Ch('\t') || c == Ch('\n') || c == Ch('\v') || c == Ch('\f') || c == Ch('\r');
}

template <class Ch>
std::int64_t ReadInt64(std::basic_string_view<Ch> text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    // One sign at most: in "+-5" the second sign is no digit, so the digit loop ends at once and
    // the result is 0.
    if (i < text.size() && (text[i] == Ch('+') || text[i] == Ch('-'))) {
        negative = text[i] == Ch('-');
        ++i;
    }
    // The magnitude is gathered unsigned, so that the most negative value reads exactly and more
    // digits saturate.
    constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t limit = negative ? kMaxPositive + 1 : kMaxPositive;
    std::uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= Ch('0') && text[i] <= Ch('9'); ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - Ch('0'));
        // Asks whether magnitude * 10 + digit would pass the limit, without computing it, since
        // the product itself could wrap. With limit 9223372036854775807 and magnitude
        // 922337203685477580, digit 7 still fits (the quotient is 922337203685477580), while digit
        // 8 does not (the quotient is 922337203685477579).
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        return static_cast<std::int64_t>(magnitude);
    // This magnitude has no positive int64 counterpart, so it cannot take the cast and negation
    // below.
    if (magnitude == kMaxPositive + 1)
        return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

int Clamp32(std::int64_t v)
{
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

template <class Ch>
double ReadDouble(std::basic_string_view<Ch> text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    // from_chars takes no '+' and no leading blanks, and reads only ASCII: copy the candidate
    // characters, stopping at the first one that cannot belong to a number.
    std::string ascii;
    if (i < text.size() && text[i] == Ch('+')) {
        ++i;
        // from_chars would take the '-' of "+-5" as the number's own sign: one sign only.
        if (i < text.size() && (text[i] == Ch('+') || text[i] == Ch('-')))
            return 0.0;
    }
    for (; i < text.size(); ++i) {
        const Ch c = text[i];
        // Must come before the narrowing cast: U+0131 would otherwise shrink to 0x31 and pass as
        // '1'. Where char is signed, high bytes of narrow text are negative, get past this test
        // and are stopped by the character list below.
        if (c > Ch(0x7F))
            break;
        const char a = static_cast<char>(c);
        // The list is wider than a number needs; from_chars decides where the number ends, so
        // "12abc" gives 12. Letters also let it see "inf" and "nan".
        if (!((a >= '0' && a <= '9') || a == '.' || a == '-' || a == '+' || a == 'e' || a == 'E' ||
              (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z')))
            break;
        ascii.push_back(a);
    }
    double value = 0.0;
    auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Also covers a value outside double's range: "1e999" gives 0, unlike the integer reads, which
    // saturate.
    if (result.ec != std::errc())
        return 0.0;
    return value;
}

template <class Ch>
bool IsDigit(Ch c)
{
    return c >= Ch('0') && c <= Ch('9');
}

template <class Ch>
std::optional<std::int64_t> ReadWholeInt64(std::basic_string_view<Ch> text, std::int64_t lo, std::int64_t hi)
{
    const bool negative = !text.empty() && text.front() == Ch('-');
    if (negative)
        text.remove_prefix(1);
    // Tested after the sign is removed, so a lone "-" is refused along with empty text.
    if (text.empty())
        return std::nullopt;
    // Gathered unsigned, so that the most negative value reads exactly; more digits than the
    // range holds are refused, not saturated.
    constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t limit = negative ? kMaxPositive + 1 : kMaxPositive;
    std::uint64_t magnitude = 0;
    for (const Ch c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - Ch('0'));
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    std::int64_t value;
    if (!negative)
        value = static_cast<std::int64_t>(magnitude);
    else if (magnitude == kMaxPositive + 1)
        value = std::numeric_limits<std::int64_t>::min();
    else
        value = -static_cast<std::int64_t>(magnitude);
    if (value < lo || value > hi)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int64_t> ParseWholeInt64(std::u16string_view text, std::int64_t lo, std::int64_t hi)
{
    return ReadWholeInt64(text, lo, hi);
}
std::optional<std::int64_t> ParseWholeInt64(std::string_view text, std::int64_t lo, std::int64_t hi)
{
    return ReadWholeInt64(text, lo, hi);
}

std::optional<double> ParseWholeDecimal(std::u16string_view text, double lo, double hi)
{
    // Digits, at most one point with digits on both sides, one leading '-'; a short text (no
    // exponent, no "inf" or "nan"), so the value is finite.
    constexpr std::size_t kLongest = 64;
    if (text.empty() || text.size() > kLongest)
        return std::nullopt;
    std::string ascii;
    std::size_t i = 0;
    if (text[0] == u'-') {
        ascii.push_back('-');
        ++i;
    }
    std::size_t before = 0, after = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A second point fails this test and is no digit either, so "1.2.3" is refused.
        if (c == u'.' && !point) {
            point = true;
        } else if (IsDigit(c)) {
            ++(point ? after : before);
        } else {
            return std::nullopt;
        }
        ascii.push_back(static_cast<char>(c));
    }
    // from_chars alone would accept "5." and ".5"; the counts refuse both, and a lone "-" too.
    if (before == 0 || (point && after == 0))
        return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // The range test is written as a negated "inside", so a NaN bound refuses the value instead of
    // letting it through.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size() || !(value >= lo && value <= hi))
        return std::nullopt;
    return value;
}

std::int64_t ParseDecimalInt64(std::u16string_view text)
{
    return ReadInt64(text);
}
std::int64_t ParseDecimalInt64(std::string_view text)
{
    return ReadInt64(text);
}
int ParseDecimalInt32(std::u16string_view text)
{
    // Limited twice: a 30-digit number first stops at the 64-bit limit, then at 2147483647, so it
    // never wraps into a plausible small value.
    return Clamp32(ReadInt64(text));
}
int ParseDecimalInt32(std::string_view text)
{
    return Clamp32(ReadInt64(text));
}
double ParseDecimalDouble(std::u16string_view text)
{
    return ReadDouble(text);
}
double ParseDecimalDouble(std::string_view text)
{
    return ReadDouble(text);
}

}  // namespace ov
