#pragma once
// Comparisons without regard to case, for names the system matches that way (settings sections
// and keys, host names, adapter addresses, stock names in searches). Case folding ignores the
// locale, so a result never depends on the user's language settings. Pure functions, any thread.
// Results are <0, 0 or >0 as strcmp; the folded texts are compared by code unit.
#include <string_view>

namespace ovp {

// ASCII letters fold; every other byte compares as it is (safe for UTF-8, whose multi-byte
// characters contain no ASCII bytes).
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// CP949 bytes: ASCII letters fold, but the second byte of a double-byte character (which may be
// an ASCII letter, as in 8C 63) never does.
int CompareNoCaseCp949(std::string_view a, std::string_view b);

// UTF-16: Unicode simple case folding of each unit (full-width Latin letters fold too).
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix);

}  // namespace ovp
