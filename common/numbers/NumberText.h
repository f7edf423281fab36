#pragma once
// Number formatting and tolerant number parsing of the user-interface program: thousands
// separators, two decimals, and the numbers that appear in packets and edit boxes ("1,234",
// "12.5%", "50％"). No state; callable from any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace ov {

// "1,234,567"; "-" in front of a negative value unless noSign.
std::u16string FormatNumberWithCommas(std::int64_t value, bool noSign);
// "%.2f" of the value, of its magnitude when absolute.
std::u16string FormatFixed2(double value, bool absolute);
// True when every character is one of "0123456789-." (an empty text included).
bool IsNumericString(std::u16string_view text);
// Drops ',', '%' and '％', then reads a decimal integer (blanks, sign, digits; 0 when none).
std::int64_t ParseInt64(std::u16string_view text);
// The same clean-up, then a floating read, moved 0.001 away from zero (0 gives 0.001): the
// callers truncate what they read, and the nudge keeps 12.3 from becoming 12.29999.
double ParseDouble(std::u16string_view text);

}  // namespace ov
