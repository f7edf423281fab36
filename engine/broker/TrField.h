#pragma once
// Writer and reader of the fixed-width character fields of broker request and reply blocks.
// Kinds: 0 text (left, blank-padded), 1 digits (right, zero-padded), 2 number with implied
// decimals, 3 number with a written '.', 4 signed number. The caller owns `out`/`source` and
// guarantees `width` characters there. Numbers are read in 64 bits: account amounts have 18 digits.
#include <string>
#include <string_view>

namespace ove {

enum TrFieldKind { kTrText = 0, kTrDigits = 1, kTrImplied = 2, kTrDotted = 3, kTrSigned = 4 };

// Writes exactly `width` characters at `out` (no NUL); an unknown kind writes nothing.
void FormatTrField(char* out, int width, std::string_view text, int kind, int decimals);
// Reads exactly `width` characters at `source`.
std::string ReadTrField(const char* source, int width, int kind);

}  // namespace ove
