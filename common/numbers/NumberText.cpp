#include "common/numbers/NumberText.h"

#include <cmath>
#include <cstdio>

#include "common/numbers/DecimalParse.h"

namespace ov {
namespace {

std::u16string Widen(const char* ascii)
{
    std::u16string out;
    for (; *ascii; ++ascii)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*ascii)));
    return out;
}

// The text without ',', '%' and the full-width '％' that packets store in place of '%'.
std::u16string WithoutSeparators(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c != u',' && c != u'%' && c != u'\uFF05')
            out.push_back(c);
    }
    return out;
}

}  // namespace

std::u16string FormatNumberWithCommas(std::int64_t value, bool noSign)
{
    // The magnitude as unsigned: the most negative value has no positive twin.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(magnitude));
    const std::u16string plain = Widen(digits);
    std::u16string out;
    if (value < 0 && !noSign)
        out.push_back(u'-');
    const std::size_t d = plain.size();
    for (std::size_t i = 0; i < d; ++i) {
        out.push_back(plain[i]);
        if (d - i != 1 && (d - i) % 3 == 1)
            out.push_back(u',');
    }
    return out;
}

std::u16string FormatFixed2(double value, bool absolute)
{
    char text[400];
    std::snprintf(text, sizeof text, "%.2f", absolute ? std::fabs(value) : value);
    return Widen(text);
}

bool IsNumericString(std::u16string_view text)
{
    for (char16_t c : text) {
        if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'.'))
            return false;
    }
    return true;
}

std::int64_t ParseInt64(std::u16string_view text)
{
    return ParseDecimalInt64(WithoutSeparators(text));
}

double ParseDouble(std::u16string_view text)
{
    const double value = ParseDecimalDouble(WithoutSeparators(text));
    return value < 0 ? value - 0.001 : value + 0.001;
}

}  // namespace ov
