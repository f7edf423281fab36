#pragma once
// One recorded trading day of one stock as the replay player plays it: the order-book ticks and
// the quote snapshots, in the order of the downloaded page. Parsed off the GUI thread and handed
// over whole; after that it is only read (a shared_ptr<const ReplayDay>).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"
#include "common/records/CPKT.h"

namespace ovui::training {

// One recorded order-book tick: one line of the decoded DATA text, fields counted from 0.
struct PLAYTICK {
    int field0 = 0;         // 0, kept
    int time = 0;           // 1, HHMMSS as a number
    int field2 = 0;         // 2, kept
    char16_t flag = u' ';   // 3, its first character, a blank when empty
    int bestAsk = 0;        // 4, lower bound of the ask levels
    int bestBid = 0;        // 6, upper bound of the bid levels
    int totalBid = 0;       // 7, 0 = not given
    int totalAsk = 0;       // 5
    std::u16string levels;  // 8, "stamp|price|ask qty|bid qty" entries separated by ','
};

struct ReplayDay {
    std::vector<PLAYTICK> ticks;
    std::vector<ov::CPKT> snapshots;
    std::size_t damaged = 0;  // lines of either text left out as not wholly sane
};

// HHMMSS as milliseconds since midnight (a negative time counts as 0).
std::int64_t HhmmssToMs(int hhmmss);
// Milliseconds since midnight as HHMMSS.
int MsToHhmmss(std::int64_t ms);

// One DATA line, already trimmed; a leading '^' is skipped. None when the line is not wholly sane:
// field 1 a time of the day, fields 4 and 6 0 or a price, fields 5 and 7 whole numbers, fields 0
// and 2 (kept, not used) empty or whole numbers, and every entry of the levels "stamp|price|ask
// qty|bid qty" with a price and quantities that are whole numbers (a price below the exchange's
// limit).
std::optional<PLAYTICK> ParsePlayTick(std::u16string_view line);
// One CDATA line as a quote snapshot ('^' fields, one leading '^' skipped). None when it is not
// wholly sane: the time a time of the day, the sign 1 to 5, the price above 0 with the day's open
// and the price between the day's low and high, every field the player shows (change, rate, open,
// high, low, trade quantity, volume) wholly a number, and the other number fields empty or wholly
// numbers.
std::optional<ov::CPKT> ParseSnapshot(std::u16string_view line);
// The lines of a decoded text: broken at CR and LF (a run of them is one break), each trimmed,
// empty ones left out.
std::vector<std::u16string_view> DayLines(std::u16string_view text);

// The whole page: DATA and CDATA read from the page's packet text, each decoded with `decode`,
// DATA into ticks, CDATA into snapshots ('^'-separated quote fields); damaged lines of either are
// left out and counted, never played.
using DayDecoder = std::function<std::u16string(std::u16string_view encoded)>;
ReplayDay ParseDayData(const ov::Packet& page, const DayDecoder& decode);

}  // namespace ovui::training
