/*
 * Turns numbers into UTF-16 display text and reads them back at two levels of strictness. The
 * comma formatters share one routine that fills a caller's buffer, while the two-decimal ones go
 * through snprintf and are widened. The Parse functions strip separators wherever they stand and
 * pass the rest on, whereas the Read functions trim the outer blanks, take off one minus sign and
 * let FieldDigits reject a malformed text before any conversion.
 */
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

std::size_t WriteNumberWithCommas(char16_t* out, std::int64_t value, bool noSign)
{
    // The magnitude as unsigned: the most negative value has no positive twin.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Written from the last digit back, a comma before every third.
    char16_t reversed[kNumberWithCommasMax];
    std::size_t n = 0;
    // The test for zero comes after the digit is written, so 0 still gives "0". A comma is written
    // only once another digit is due: 1234 is stored as "432,1", and 123 gets no comma.
    for (int digits = 0;; ++digits) {
        if (digits > 0 && digits % 3 == 0)
            reversed[n++] = u',';
        reversed[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
        if (magnitude == 0)
            break;
    }
    std::size_t size = 0;
    if (value < 0 && !noSign)
        out[size++] = u'-';
    while (n > 0)
        out[size++] = reversed[--n];
    // No NUL is written, so the caller must use this length.
    return size;
}

std::u16string FormatNumberWithCommas(std::int64_t value, bool noSign)
{
    char16_t text[kNumberWithCommasMax];
    return std::u16string(text, WriteNumberWithCommas(text, value, noSign));
}

std::u16string FormatFixed2(double value, bool absolute)
{
    // The longest finite double has 309 digits before the point; with sign, point, two decimals
    // and NUL that is 314 characters.
    char text[400];
    std::snprintf(text, sizeof text, "%.2f", absolute ? std::fabs(value) : value);
    return Widen(text);
}

std::u16string FormatProfit(std::int64_t won)
{
    return FormatNumberWithCommas(won, false);
}

std::u16string FormatProfitRate(double percent)
{
    return FormatFixed2(percent, false);
}

// Tests characters only, not their order: "1-2" and "--" pass.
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

namespace {

bool IsFieldDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsFieldBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

std::u16string_view WithoutOuterBlanks(std::u16string_view text)
{
    while (!text.empty() && IsFieldBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsFieldBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Digits with ',' only between two digits; at most `points` '.' (each between digits too). The
// text without its commas, or nothing.
std::optional<std::u16string> FieldDigits(std::u16string_view body, int points)
{
    std::u16string out;
    bool digits = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char16_t c = body[i];
        if (IsFieldDigit(c)) {
            digits = true;
            out.push_back(c);
            continue;
        }
        // Neighbours are taken from the original text, so "1,,2" fails at its first comma. The
        // bounds tests come first to keep both indexes inside the body.
        const bool between = i > 0 && i + 1 < body.size() && IsFieldDigit(body[i - 1]) && IsFieldDigit(body[i + 1]);
        if (c == u',' && between)
            continue;
        // A point needs a digit only behind it: ".5" passes, "5." does not.
        if (c == u'.' && points > 0 && (between || (i + 1 < body.size() && IsFieldDigit(body[i + 1])))) {
            --points;
            out.push_back(c);
            continue;
        }
        return std::nullopt;
    }
    // Only an empty body gets here without a digit, such as a lone "-" after its sign was removed.
    if (!digits)
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::int64_t> ReadWholeNumber(std::u16string_view text)
{
    text = WithoutOuterBlanks(text);
    const bool negative = !text.empty() && text.front() == u'-';
    if (negative)
        text.remove_prefix(1);
    const auto digits = FieldDigits(text, 0);
    if (!digits)
        return std::nullopt;
    // The sign goes back on before parsing because the magnitude of the lowest 64-bit value does
    // not fit as a positive number.
    return ParseDecimalInt64((negative ? u"-" : u"") + *digits);
}

std::optional<double> ReadDecimalNumber(std::u16string_view text)
{
    text = WithoutOuterBlanks(text);
    // Trimming again after the sign lets "12.5 %" read as 12.5; a second percent sign is refused
    // by FieldDigits.
    if (!text.empty() && (text.back() == u'%' || text.back() == u'\uFF05'))
        text = WithoutOuterBlanks(text.substr(0, text.size() - 1));
    const bool negative = !text.empty() && text.front() == u'-';
    if (negative)
        text.remove_prefix(1);
    const auto digits = FieldDigits(text, 1);
    if (!digits)
        return std::nullopt;
    const double v = ParseDecimalDouble(*digits);
    return negative ? -v : v;
}

}  // namespace ov
