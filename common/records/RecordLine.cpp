/*
 * Builds '|' lines field by field and takes received ones apart again. Each append first goes
 * through Separator and then adds text in which no bar or line break is left, so positions hold.
 * Reading runs the other way: Split cuts a line into pieces, Piece picks one by position and the
 * Read functions turn it into a number. The pieces are views into the caller's line, so that text
 * must outlive them.
 */
#include "common/records/RecordLine.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "common/numbers/DecimalParse.h"

namespace ov {

void RecordLine::Separator()
{
    // A flag rather than a test for an empty line, because an empty first field still counts:
    // Text("") then Int(5) gives "|5".
    if (!first_)
        line_.push_back('|');
    first_ = false;
}

RecordLine& RecordLine::Text(std::string_view text)
{
    Separator();
    for (char c : text)
        line_.push_back(c == '|' || c == '\r' || c == '\n' ? ' ' : c);
    return *this;
}

RecordLine& RecordLine::Char(char c)
{
    Separator();
    // NUL becomes a blank too, so the field is exactly one character.
    line_.push_back(c == '|' || c == '\r' || c == '\n' || c == '\0' ? ' ' : c);
    return *this;
}

RecordLine& RecordLine::Int(std::int64_t value)
{
    Separator();
    line_ += std::to_string(value);
    return *this;
}

RecordLine& RecordLine::Fixed2(double value)
{
    Separator();
    line_ += FormatFixed(value, 2);
    return *this;
}

std::string RecordLine::FormatFixed(double value, int decimals)
{
    // Not printf: the engine runs under the desktop's locale, and a ',' for a decimal point would
    // shift what the user interface and the relay server read. Same digits as "%.*f" otherwise.
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (decimals < 0)
        decimals = 0;
    // Sign, the 309 integer digits of DBL_MAX, the point and the decimals.
    std::string out(static_cast<std::size_t>(decimals) + 312, '\0');
    const auto r = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return {};
    // to_chars writes no terminating NUL, so r.ptr marks the end: 1.5 with two decimals keeps 4 of
    // the 314 bytes, "1.50".
    out.resize(static_cast<std::size_t>(r.ptr - out.data()));
    return out;
}

namespace {

template <class Ch>
std::vector<std::basic_string_view<Ch>> SplitLine(std::basic_string_view<Ch> line, bool skipLeadingEmpty)
{
    std::vector<std::basic_string_view<Ch>> pieces;
    // Drops one bar at most: "|a|b" gives "a" and "b", while "||a" still starts with an empty
    // piece.
    if (skipLeadingEmpty && !line.empty() && line.front() == Ch('|'))
        line.remove_prefix(1);
    std::size_t start = 0;
    while (true) {
        const auto bar = line.find(Ch('|'), start);
        // The rest after the last bar is a piece even when empty: "a|" gives "a" and "", and an
        // empty line gives one empty piece.
        if (bar == std::basic_string_view<Ch>::npos) {
            pieces.push_back(line.substr(start));
            break;
        }
        pieces.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    return pieces;
}

template <class V>
V PieceOf(const std::vector<V>& pieces, std::size_t i)
{
    return i < pieces.size() ? pieces[i] : V();
}

int Saturate(std::int64_t v)
{
    // Clamped before the cast, which would otherwise change the value: 3000000000 reads as
    // 2147483647.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double Finite(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace

std::vector<std::string_view> RecordLine::Split(std::string_view line, bool skipLeadingEmpty)
{
    return SplitLine(line, skipLeadingEmpty);
}

std::vector<std::u16string_view> RecordLine::Split(std::u16string_view line, bool skipLeadingEmpty)
{
    return SplitLine(line, skipLeadingEmpty);
}

std::string_view RecordLine::Piece(const std::vector<std::string_view>& pieces, std::size_t i)
{
    return PieceOf(pieces, i);
}

std::u16string_view RecordLine::Piece(const std::vector<std::u16string_view>& pieces, std::size_t i)
{
    return PieceOf(pieces, i);
}

std::int64_t RecordLine::ReadInt64(std::string_view piece)
{
    return ParseDecimalInt64(piece);
}

std::int64_t RecordLine::ReadInt64(std::u16string_view piece)
{
    return ParseDecimalInt64(piece);
}

int RecordLine::ReadInt(std::string_view piece)
{
    return Saturate(ParseDecimalInt64(piece));
}

int RecordLine::ReadInt(std::u16string_view piece)
{
    return Saturate(ParseDecimalInt64(piece));
}

// '.' is the point whatever the process locale says.
double RecordLine::ReadDouble(std::string_view piece)
{
    return Finite(ParseDecimalDouble(piece));
}

double RecordLine::ReadDouble(std::u16string_view piece)
{
    return Finite(ParseDecimalDouble(piece));
}

std::string RecordLine::Clean(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '|' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

}  // namespace ov
