/*
 * Converts values to and from fixed-width character fields. FormatTrField picks the layout by
 * kind, and the kinds with decimals share WriteNumber; ReadTrField goes the other way and returns
 * text, which callers parse again when they need a number. Values that are too long are cut
 * without an error, so lengths must be checked before the call.
 */
#include "engine/broker/TrField.h"

#include <algorithm>
#include <cstring>

#include "common/numbers/DecimalParse.h"
#include "common/records/RecordLine.h"

namespace ove {
namespace {

// Kinds 2 and 3: integer part right-aligned in its area (its first characters when too long),
// fraction digits left-aligned after it, cut to `decimals`.
void WriteNumber(char* out, int width, std::string_view text, int decimals, bool dot)
{
    // The zeros supply the padding on both sides: width 13, two decimals and a point turn 5.5 into
    // 0000000005.50.
    std::memset(out, '0', width);
    decimals = std::clamp(decimals, 0, width);
    int intArea = width - decimals - (dot ? 1 : 0);
    if (intArea < 0) {
        // No room for the '.': a field narrower than its decimals is all fraction.
        intArea = 0;
        // Width 2 with two decimals thus turns 0.75 into 75.
        dot = false;
    }
    const auto point = text.find('.');
    const std::string_view intPart = text.substr(0, point);
    const std::string_view frac = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (static_cast<int>(intPart.size()) <= intArea)
        std::memcpy(out + intArea - intPart.size(), intPart.data(), intPart.size());
    else
        std::memcpy(out, intPart.data(), intArea);
    int fracStart = intArea;
    if (dot) {
        out[intArea] = '.';
        fracStart = intArea + 1;
    }
    const int room = width - fracStart;
    // Extra decimals are cut, not rounded: 1.239 with two decimals keeps 23.
    const int n = std::min<int>({decimals, static_cast<int>(frac.size()), room});
    if (n > 0)
        std::memcpy(out + fracStart, frac.data(), n);
}

}  // namespace

void FormatTrField(char* out, int width, std::string_view text, int kind, int decimals)
{
    if (!out || width <= 0)
        return;
    switch (kind) {
    case kTrText:
        std::memset(out, ' ', width);
        std::memcpy(out, text.data(), std::min<std::size_t>(width, text.size()));
        break;
    case kTrDigits:
        std::memset(out, '0', width);
        if (static_cast<int>(text.size()) <= width)
            std::memcpy(out + width - text.size(), text.data(), text.size());
        else
            std::memcpy(out, text.data(), width);
        break;
    case kTrImplied:
        WriteNumber(out, width, text, decimals, false);
        break;
    case kTrDotted:
        WriteNumber(out, width, text, decimals, true);
        break;
    case kTrSigned:
        if (!text.empty() && text.front() == '-') {
            WriteNumber(out, width, text.substr(1), decimals, false);
            // The sign goes in last, over the zero padding: -12 in six characters without decimals
            // gives -00012.
            out[0] = '-';
        } else {
            WriteNumber(out, width, text, decimals, false);
        }
        break;
    default:
        break;
    }
}

std::string ReadTrField(const char* source, int width, int kind)
{
    if (!source || width <= 0)
        return {};
    std::string field(source, width);
    switch (kind) {
    case kTrText: {
        // Leading blanks stay. A field of blanks finds no last character and is erased whole.
        const auto last = field.find_last_not_of(" \t\r\n\v\f");
        field.erase(last == std::string::npos ? 0 : last + 1);
        return field;
    }
    case kTrDigits:
        // 64 bits: an 18-digit amount must not wrap.
        return std::to_string(ov::ParseDecimalInt64(field));
    case kTrDotted: {
        const auto point = field.find('.');
        // Keeps as many decimals as the field shows: 001.25 has 6 - 3 - 1 = 2 and reads 1.25.
        // Without a point the width serves as the count, which adds zeros but leaves the value
        // alone: 000012 becomes 12.000000.
        const int d = point == std::string::npos ? width : static_cast<int>(field.size() - point - 1);
        // '.' is the point in the broker's fields whatever the process locale says.
        return ov::RecordLine::FormatFixed(ov::ParseDecimalDouble(field), d);
    }
    // Kinds 2 and 4 come back as raw characters, since the number of decimals is not known here.
    default:
        return field;
    }
}

}  // namespace ove
