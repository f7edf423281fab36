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
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        return static_cast<std::int64_t>(magnitude);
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
        if (c > Ch(0x7F))
            break;
        const char a = static_cast<char>(c);
        if (!((a >= '0' && a <= '9') || a == '.' || a == '-' || a == '+' || a == 'e' || a == 'E' ||
              (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z')))
            break;
        ascii.push_back(a);
    }
    double value = 0.0;
    auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (result.ec != std::errc())
        return 0.0;
    return value;
}

}  // namespace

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
