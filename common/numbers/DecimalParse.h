#pragma once
// The C library's tolerant decimal reads, made defined everywhere: leading white space, an
// optional sign, then as much of a number as fits; nothing convertible gives 0. Integers saturate
// at their range instead of overflowing; doubles ignore the process locale ('.' is the point).
// Texts in UTF-16 (user interface) or narrow bytes (engine, ASCII digits).
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov {

std::int64_t ParseDecimalInt64(std::u16string_view text);
std::int64_t ParseDecimalInt64(std::string_view text);
// The 32-bit read, clamped to the 32-bit range.
int ParseDecimalInt32(std::u16string_view text);
int ParseDecimalInt32(std::string_view text);
double ParseDecimalDouble(std::u16string_view text);
double ParseDecimalDouble(std::string_view text);

// The strict reads, for a field of a record where a number belongs: the whole text is the number,
// an optional '-' then decimal digits (the decimal read may go on with '.' and digits), with no
// blanks, no '+', no separators and nothing after it, and the value lies within [lo, hi].
// Anything else (empty, a number with junk after it, too large) gives none: the record is damaged.
std::optional<std::int64_t> ParseWholeInt64(std::u16string_view text, std::int64_t lo, std::int64_t hi);
std::optional<std::int64_t> ParseWholeInt64(std::string_view text, std::int64_t lo, std::int64_t hi);
std::optional<double> ParseWholeDecimal(std::u16string_view text, double lo, double hi);

}  // namespace ov
