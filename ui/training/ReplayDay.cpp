/*
 * Turns the recorded text of a day into the ticks and snapshots that the clock feeds to the book,
 * and converts between HHMMSS and milliseconds. ParseDayData decodes the page's two texts,
 * DayLines cuts them into trimmed lines, and each line is split at its carets and checked before a
 * record is made of it. A line is taken whole or not at all; a refused one only raises the damaged
 * count.
 */
#include "ui/training/ReplayDay.h"

#include <array>
#include <limits>

#include "common/numbers/DayTime.h"
#include "common/numbers/DecimalParse.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketTags.h"
#include "common/records/RecordLine.h"

namespace ovui::training {

// The digit pairs are weighted without a range check: 93015 gives 9 h, 30 min and 15 s, or
// 34215000 ms. Callers comparing recorded times with the clock go through here, because HHMMSS
// numbers are not evenly spaced (95959 is followed by 100000).
std::int64_t HhmmssToMs(int hhmmss)
{
    if (hhmmss < 0)
        return 0;
    const std::int64_t h = hhmmss / 10000, m = hhmmss / 100 % 100, s = hhmmss % 100;
    return h * 3600000 + m * 60000 + s * 1000;
}

int MsToHhmmss(std::int64_t ms)
{
    if (ms < 0)
        ms = 0;
    // The part of a second is cut, not rounded: 34215999 ms is still 93015.
    const std::int64_t seconds = ms / 1000;
    return static_cast<int>(seconds / 3600 * 10000 + seconds / 60 % 60 * 100 + seconds % 60);
}

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\n';
}

std::u16string_view Trim(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace

// The lines returned are views into `text`, which must outlive them. Lines of blanks only are left
// out, so they never count as damaged.
std::vector<std::u16string_view> DayLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    // The end may equal the size, where find and substr still work; the step past it then ends the
    // loop. A CR LF pair yields one empty piece between the two, which is dropped.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos)
            end = text.size();
        const std::u16string_view line = Trim(text.substr(start, end - start));
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

namespace {

// The first N '^' fields of a line after one leading '^'; missing ones empty, the rest ignored.
template <std::size_t N>
std::array<std::u16string_view, N> CaretFields(std::u16string_view line)
{
    if (!line.empty() && line.front() == u'^')
        line.remove_prefix(1);
    // The fields are views into the caller's line, so nothing is copied. Once the line runs out,
    // `line` is empty and the remaining fields come out empty.
    std::array<std::u16string_view, N> f{};
    for (std::u16string_view& field : f) {
        const std::size_t cut = line.find(u'^');
        field = line.substr(0, cut);
        line = cut == std::u16string_view::npos ? std::u16string_view() : line.substr(cut + 1);
    }
    return f;
}

constexpr std::int64_t kMaxPrice = ov::kPriceLimit - 1;
constexpr std::int64_t kMaxInt = std::numeric_limits<int>::max();

std::optional<std::int64_t> Whole(std::u16string_view text, std::int64_t lo, std::int64_t hi)
{
    return ov::ParseWholeInt64(text, lo, hi);
}

// An entry of the levels: "stamp|price|ask qty|bid qty", its numbers wholly numbers.
bool SaneLevels(std::u16string_view levels)
{
    while (!levels.empty()) {
        const std::size_t comma = levels.find(u',');
        std::u16string_view entry = levels.substr(0, comma);
        levels = comma == std::u16string_view::npos ? std::u16string_view() : levels.substr(comma + 1);
        // Empty entries are passed over, so a trailing comma or an empty levels text is accepted.
        // The stamp, piece 0, is not checked here.
        if (entry.empty())
            continue;
        const auto f = [pieces = ov::RecordLine::Split(entry, false)](std::size_t i) {
            return ov::RecordLine::Piece(pieces, i);
        };
        if (!Whole(f(1), 0, kMaxPrice) || !Whole(f(2), 0, kMaxInt) || !Whole(f(3), 0, kMaxInt))
            return false;
    }
    return true;
}

}  // namespace

// Nothing is stored until every field has passed, so a caller gets a full tick or none. The levels
// stay as text, checked here but not yet split into rows.
std::optional<PLAYTICK> ParsePlayTick(std::u16string_view line)
{
    const auto f = CaretFields<9>(line);
    // Fields 0 and 2 are kept, not used: empty reads as 0.
    const auto kept = [](std::u16string_view text) {
        return text.empty() ? std::optional<std::int64_t>(0) : Whole(text, std::numeric_limits<int>::min(), kMaxInt);
    };
    const auto field0 = kept(f[0]);
    const auto time = Whole(f[1], 0, 235959);
    const auto field2 = kept(f[2]);
    const auto bestAsk = Whole(f[4], 0, kMaxPrice), bestBid = Whole(f[6], 0, kMaxPrice);
    const auto totalAsk = Whole(f[5], 0, kMaxInt), totalBid = Whole(f[7], 0, kMaxInt);
    // The bound of 235959 alone would let 126100 through, so the time is checked as a time of day
    // as well. The test for a value stands before its use, since `*time` may only be read when
    // there is one.
    if (!field0 || !time || !ov::IsTimeOfDay(*time) || !field2 || !bestAsk || !bestBid || !totalAsk || !totalBid ||
        !SaneLevels(f[8]))
        return std::nullopt;
    PLAYTICK t;
    t.field0 = int(*field0);
    t.time = int(*time);
    t.field2 = int(*field2);
    // The flag is a single character; a missing one reads as a space.
    t.flag = f[3].empty() ? u' ' : f[3].front();
    t.bestAsk = int(*bestAsk);
    t.totalAsk = int(*totalAsk);
    t.bestBid = int(*bestBid);
    t.totalBid = int(*totalBid);
    t.levels.assign(f[8]);
    return t;
}

// Acts as a gate before ParseFields: the values parsed here are only tested and then discarded,
// and the record is filled from the line itself. Unlike in a tick, the time is field 0.
std::optional<ov::CPKT> ParseSnapshot(std::u16string_view line)
{
    const auto f = CaretFields<26>(line);
    const auto time = Whole(f[0], 0, 235959);
    const auto sign = Whole(f[1], 1, 5);
    const auto price = Whole(f[4], 1, kMaxPrice);
    // Prices start at 1, so a 0 refuses the line. Open and price must also lie between low and
    // high: low 100, high 110 and price 111 is refused.
    const auto open = Whole(f[6], 1, kMaxPrice), high = Whole(f[8], 1, kMaxPrice), low = Whole(f[10], 1, kMaxPrice);
    if (!time || !ov::IsTimeOfDay(*time) || !sign || !price || !open || !high || !low || *low > *high || *open < *low ||
        *open > *high || *price < *low || *price > *high)
        return std::nullopt;
    // These fields are required: an empty one is not a number and refuses the line, unlike the
    // optional figures below.
    if (!Whole(f[2], -kMaxPrice, kMaxPrice) || !ov::ParseWholeDecimal(f[3], -100.0, 1000.0) ||
        !Whole(f[12], 0, kMaxInt) || !Whole(f[13], 0, std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    // The figures the player does not show may be missing; when given they are numbers too.
    const auto absentOrWhole = [&f](std::size_t k, std::int64_t hi) { return f[k].empty() || Whole(f[k], 0, hi); };
    const std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
    if (!absentOrWhole(14, kMax64) || !absentOrWhole(15, kMax64) || !absentOrWhole(16, kMaxInt) ||
        !absentOrWhole(17, kMax64) || !absentOrWhole(18, kMaxInt) || !absentOrWhole(20, kMaxPrice) ||
        !absentOrWhole(21, kMaxPrice) || !absentOrWhole(22, kMaxPrice) || !absentOrWhole(24, kMax64) ||
        !(f[19].empty() || ov::ParseWholeDecimal(f[19], 0.0, 1e9)))
        return std::nullopt;
    ov::CPKT snapshot;
    snapshot.ParseFields(line, u'^');
    return snapshot;
}

// Ticks and snapshots keep the order of their lines and are not sorted; the clock walks both lists
// forward and stops at the first entry not yet due, so the recording must be in time order.
ReplayDay ParseDayData(const ov::Packet& page, const DayDecoder& decode)
{
    ReplayDay day;
    // Both decoded texts are held in locals because the lines cut from them are views; the records
    // must not keep such views past the return.
    const std::u16string data = decode(page.GetTagView(ov::tag::DATA));
    const std::u16string cdata = decode(page.GetTagView(ov::tag::CDATA));
    for (std::u16string_view line : DayLines(data)) {
        if (auto tick = ParsePlayTick(line))
            day.ticks.push_back(std::move(*tick));
        else
            ++day.damaged;
    }
    // Damaged lines of both texts go into the one count, and the good lines around them are kept.
    for (std::u16string_view line : DayLines(cdata)) {
        if (auto snapshot = ParseSnapshot(line))
            day.snapshots.push_back(std::move(*snapshot));
        else
            ++day.damaged;
    }
    return day;
}

}  // namespace ovui::training
