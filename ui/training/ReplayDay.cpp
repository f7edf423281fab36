#include "ui/training/ReplayDay.h"

#include "common/numbers/DecimalParse.h"

namespace ovui::training {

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

std::vector<std::u16string_view> DayLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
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

PLAYTICK ParsePlayTick(std::u16string_view line)
{
    if (!line.empty() && line.front() == u'^')
        line.remove_prefix(1);
    std::u16string_view fields[9];
    for (int i = 0; i < 9; ++i) {
        const std::size_t cut = line.find(u'^');
        fields[i] = line.substr(0, cut);
        if (cut == std::u16string_view::npos) {
            line = {};
            for (int j = i + 1; j < 9; ++j)
                fields[j] = {};
            break;
        }
        line.remove_prefix(cut + 1);
    }
    PLAYTICK t;
    t.field0 = ov::ParseDecimalInt32(fields[0]);
    t.time = ov::ParseDecimalInt32(fields[1]);
    t.field2 = ov::ParseDecimalInt32(fields[2]);
    t.flag = fields[3].empty() ? u' ' : fields[3].front();
    t.bestAsk = ov::ParseDecimalInt32(fields[4]);
    t.totalAsk = ov::ParseDecimalInt32(fields[5]);
    t.bestBid = ov::ParseDecimalInt32(fields[6]);
    t.totalBid = ov::ParseDecimalInt32(fields[7]);
    t.levels.assign(fields[8]);
    return t;
}

ReplayDay ParseDayData(const ov::Packet& page, const DayDecoder& decode)
{
    ReplayDay day;
    const std::u16string data = decode(page.GetTagView("DATA"));
    const std::u16string cdata = decode(page.GetTagView("CDATA"));
    for (std::u16string_view line : DayLines(data))
        day.ticks.push_back(ParsePlayTick(line));
    for (std::u16string_view line : DayLines(cdata)) {
        ov::CPKT& snapshot = day.snapshots.emplace_back();
        snapshot.ParseFields(line, u'^');
    }
    return day;
}

}  // namespace ovui::training
