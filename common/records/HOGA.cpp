/*
 * Reads one order book level from a text line and formats its time for display. Parse stores the
 * time as raw text, and FormatTime later picks a layout from its length, the given day and the
 * row.
 */
#include "common/records/HOGA.h"

#include <algorithm>

#include "common/numbers/DecimalParse.h"

namespace ov {

std::u16string HOGA::FormatTime(std::u16string_view today) const
{
    const std::u16string_view t = time;
    if (t.size() >= 14) {
        std::u16string out;
        // Equal only if `today` is the same eight characters, YYYYMMDD; otherwise the month and
        // day are shown and the seconds dropped.
        if (t.substr(0, 8) == today) {
            out.append(t.substr(8, 2)).append(u":").append(t.substr(10, 2)).append(u":").append(t.substr(12, 2));
        } else {
            out.append(t.substr(4, 2)).append(u"/").append(t.substr(6, 2)).append(u" ");
            out.append(t.substr(8, 2)).append(u":").append(t.substr(10, 2));
        }
        return out;
    }
    // "093005" gives "09:30:05" on row 11 and an empty text on row 10.
    if (t.size() == 6 && row > 10) {
        std::u16string out;
        out.append(t.substr(0, 2)).append(u":").append(t.substr(2, 2)).append(u":").append(t.substr(4, 2));
        return out;
    }
    return {};
}

bool HOGA::Parse(std::u16string_view line)
{
    std::u16string_view field[4];
    // A short line ends the loop early: after the last piece `at` is one past the size. For
    // "093005|500" both quantities stay empty and are parsed as 0.
    for (std::size_t i = 0, at = 0; i < 4 && at <= line.size(); ++i) {
        const std::size_t bar = std::min(line.find(u'|', at), line.size());
        field[i] = line.substr(at, bar - at);
        at = bar + 1;
    }
    time.assign(field[0]);
    price = ParseDecimalInt32(field[1]);
    qty = ParseDecimalInt32(field[2]);
    qty2 = ParseDecimalInt32(field[3]);
    return true;
}

}  // namespace ov
