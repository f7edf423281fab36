#pragma once
// The '|' line form of the account records the engine writes and the user interface reads: a
// writer that appends fields in order (engine, narrow text) and a reader of the pieces of one
// received line (either program; narrow or UTF-16 text). Text fields are cleaned as they are
// written ('|', CR and LF become blanks), so a stock name or a peer's text can never shift the
// fields the user interface and the relay server read by position. A missing field reads as empty
// text, empty text as 0, and numbers use '.' as the point whatever the locale. No state beyond
// the object; any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

class RecordLine {
public:
    // --- writing ---
    RecordLine& Text(std::string_view text);
    RecordLine& Char(char c);
    RecordLine& Int(std::int64_t value);
    RecordLine& Fixed2(double value);
    std::string Take() { return std::move(line_); }

    // --- reading ---
    // The pieces of `line` between '|'; `skipLeadingEmpty` drops the empty piece before a
    // leading '|'.
    static std::vector<std::string_view> Split(std::string_view line, bool skipLeadingEmpty);
    static std::vector<std::u16string_view> Split(std::u16string_view line, bool skipLeadingEmpty);
    // Piece i or "" when absent.
    static std::string_view Piece(const std::vector<std::string_view>& pieces, std::size_t i);
    static std::u16string_view Piece(const std::vector<std::u16string_view>& pieces, std::size_t i);
    // Leading blanks, optional sign, digits; 0 when none; saturated to the type's range.
    static int ReadInt(std::string_view piece);
    static int ReadInt(std::u16string_view piece);
    static std::int64_t ReadInt64(std::string_view piece);
    static std::int64_t ReadInt64(std::u16string_view piece);
    // The leading decimal number (C library rules, '.' the point in every locale); 0 when none
    // and when it is not finite.
    static double ReadDouble(std::string_view piece);
    static double ReadDouble(std::u16string_view piece);
    // "%.*f" of the value with '.' as the point in every locale.
    static std::string FormatFixed(double value, int decimals);
    // The text with '|', CR and LF replaced by blanks.
    static std::string Clean(std::string_view text);

private:
    void Separator();
    std::string line_;
    bool first_ = true;
};

}  // namespace ov
