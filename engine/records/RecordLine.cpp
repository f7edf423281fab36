/*
 * Builds and reads the '|' lines of the engine's records. The writing methods append one field
 * each to line_ and return the object for chaining, while the static methods split a line and turn
 * its pieces into numbers. Separators and line breaks inside text become blanks, so one value
 * cannot turn into two fields.
 */
#include "engine/records/RecordLine.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "common/numbers/DecimalParse.h"

namespace ove {

// Called first by each field method. It relies on first_ and not on line_ being empty, so an empty
// first field still gets its '|' before the second.
void RecordLine::Separator()
{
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
    // A NUL also becomes a blank here, which Text does not do.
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
    // A negative precision counts as 0, which also keeps the buffer size below from wrapping.
    if (decimals < 0)
        decimals = 0;
    // Sign, the 309 integer digits of DBL_MAX, the point and the decimals.
    std::string out(static_cast<std::size_t>(decimals) + 312, '\0');
    const auto r = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return {};
    // Cuts the buffer to the characters written: 3.14159 with 2 decimals leaves "3.14".
    out.resize(static_cast<std::size_t>(r.ptr - out.data()));
    return out;
}

// The pieces are views into the caller's text, which must outlive them. "a||b" gives "a", "" and
// "b"; an empty line gives one empty piece.
std::vector<std::string_view> RecordLine::Split(std::string_view line, bool skipLeadingEmpty)
{
    std::vector<std::string_view> pieces;
    // Removes a single bar: "||a" still starts with an empty piece.
    if (skipLeadingEmpty && !line.empty() && line.front() == '|')
        line.remove_prefix(1);
    std::size_t start = 0;
    while (true) {
        const auto bar = line.find('|', start);
        if (bar == std::string_view::npos) {
            pieces.push_back(line.substr(start));
            break;
        }
        pieces.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    return pieces;
}

// An index past the end reads as an empty piece, so short lines need no length check by the
// caller.
std::string_view RecordLine::Piece(const std::vector<std::string_view>& pieces, std::size_t i)
{
    return i < pieces.size() ? pieces[i] : std::string_view();
}

std::int64_t RecordLine::ReadInt64(std::string_view piece)
{
    return ov::ParseDecimalInt64(piece);
}

// Clamps instead of wrapping: 3000000000 reads as 2147483647.
int RecordLine::ReadInt(std::string_view piece)
{
    const std::int64_t v = ov::ParseDecimalInt64(piece);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double RecordLine::ReadDouble(std::string_view piece)
{
    // '.' is the point whatever the process locale says.
    const double v = ov::ParseDecimalDouble(piece);
    // Infinity and NaN become 0, so callers get a finite number.
    return std::isfinite(v) ? v : 0.0;
}

std::string RecordLine::Clean(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '|' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

}  // namespace ove
