#pragma once
// Searches in UTF-16 text eight units at a time where the processor allows it: the standard
// library's char16_t searches go one unit at a time, and packet texts (a stock master is hundreds
// of kilobytes) are long.
#include <cstddef>
#include <string_view>

namespace ov {

// Index of the first `c` in `text` at or after `from`, or npos.
std::size_t FindUnit(std::u16string_view text, char16_t c, std::size_t from = 0);
// Index of the first `needle` in `text` at or after `from`, or npos (as std::u16string_view::find).
std::size_t FindText(std::u16string_view text, std::u16string_view needle, std::size_t from = 0);
// Index of the first `needle` at or after `from` that stands as a whole field of `text` (at its
// start or behind `separator`, and at its end or before `separator`), or npos.
std::size_t FindField(std::u16string_view text, std::u16string_view needle, char16_t separator, std::size_t from = 0);

}  // namespace ov
