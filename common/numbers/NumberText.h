#pragma once
// Number formatting and tolerant number parsing of the user-interface program: thousands
// separators, two decimals, and the numbers that appear in packets and edit boxes ("1,234",
// "12.5%", "50％"). No state; callable from any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov {

// "1,234,567"; "-" in front of a negative value unless noSign.
std::u16string FormatNumberWithCommas(std::int64_t value, bool noSign);
// The same text written into `out`, which holds kNumberWithCommasMax characters; its length. A
// window that draws a number a quote formats it here, on its stack, without an allocation.
inline constexpr std::size_t kNumberWithCommasMax = 26;  // "-9,223,372,036,854,775,808"
std::size_t WriteNumberWithCommas(char16_t* out, std::int64_t value, bool noSign);
// "%.2f" of the value, of its magnitude when absolute.
std::u16string FormatFixed2(double value, bool absolute);
// A profit or loss in won as every window writes one: separators, and a loss keeps its minus
// sign beside its colour ("-73,500"): a colour alone is no sign to every reader or screen.
std::u16string FormatProfit(std::int64_t won);
// Its rate in percent, two decimals, a loss with its minus sign ("-2.92").
std::u16string FormatProfitRate(double percent);
// True when every character is one of "0123456789-." (an empty text included).
bool IsNumericString(std::u16string_view text);
// Drops ',', '%' and '％', then reads a decimal integer (blanks, sign, digits; 0 when none).
std::int64_t ParseInt64(std::u16string_view text);
// The same clean-up, then a floating read, moved 0.001 away from zero (0 gives 0.001): the
// callers truncate what they read, and the nudge keeps 12.3 from becoming 12.29999.
double ParseDouble(std::u16string_view text);

// What a user typed into a number field, read only when the whole text is a number: blanks around
// it, an optional '-', then digits with ',' only between digits ("1,000"); "1a0", "abc", "1.5" and
// an empty text are not whole numbers. More digits than 64 bits hold saturate (a bound check then
// refuses them), so twenty 9s read as the largest value, not as a wrapped one.
std::optional<std::int64_t> ReadWholeNumber(std::u16string_view text);
// The same for a decimal: an optional '-', digits with ',' between them, at most one '.', and an
// optional '%' at the end ("-3", "2.5", "12.5%"). The value as typed, without ParseDouble's nudge.
std::optional<double> ReadDecimalNumber(std::u16string_view text);

}  // namespace ov
