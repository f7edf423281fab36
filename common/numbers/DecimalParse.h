#pragma once
// The C library's tolerant decimal reads, made defined everywhere: leading white space, an
// optional sign, then as much of a number as fits; nothing convertible gives 0. Integers saturate
// at their range instead of overflowing; doubles ignore the process locale ('.' is the point).
// Texts in UTF-16 (user interface) or narrow bytes (engine, ASCII digits).
#include <cstdint>
#include <string_view>

namespace ov {

std::int64_t ParseDecimalInt64(std::u16string_view text);
std::int64_t ParseDecimalInt64(std::string_view text);
// The 32-bit read, clamped to the 32-bit range.
int ParseDecimalInt32(std::u16string_view text);
int ParseDecimalInt32(std::string_view text);
double ParseDecimalDouble(std::u16string_view text);
double ParseDecimalDouble(std::string_view text);

}  // namespace ov
