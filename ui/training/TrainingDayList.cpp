#include "ui/training/TrainingDayList.h"

#include <string>

#include "common/numbers/DecimalParse.h"

namespace ovui::training {
namespace {

std::u16string_view Field(std::u16string_view line, std::size_t k)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < k; ++i) {
        at = line.find(u'|', at);
        if (at == std::u16string_view::npos)
            return {};
        ++at;
    }
    return line.substr(at, line.find(u'|', at) - at);
}

std::int64_t Int(std::u16string_view v)
{
    std::int64_t n = 0;
    bool neg = false;
    std::size_t i = 0;
    while (i < v.size() && v[i] == u' ')
        ++i;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+'))
        neg = v[i++] == u'-';
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i)
        if (n < 1'000'000'000'000'000LL)
            n = n * 10 + (v[i] - u'0');
    return neg ? -n : n;
}

int Int32(std::u16string_view v)
{
    const std::int64_t n = Int(v);
    return n > 2'000'000'000 ? 2'000'000'000 : n < -2'000'000'000 ? -2'000'000'000 : static_cast<int>(n);
}

}  // namespace

std::vector<ov::TICK> ParseTrainingDays(std::u16string_view data)
{
    std::vector<ov::TICK> days;
    bool first = true;
    int prevClose = 0;
    for (std::size_t pos = 0; pos < data.size();) {
        std::size_t end = data.find(u'\n', pos);
        if (end == std::u16string_view::npos)
            end = data.size();
        std::u16string_view line = data.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line.front() == u'|')
            line.remove_prefix(1);
        ov::TICK t;
        t.date = Int32(Field(line, 0));
        if (t.date <= 0)
            continue;
        t.time = Int32(Field(line, 1));
        t.open = Int32(Field(line, 2));
        t.high = Int32(Field(line, 3));
        t.low = Int32(Field(line, 4));
        t.close = Int32(Field(line, 5));
        t.volume = Int(Field(line, 6));
        t.rate = static_cast<float>(ov::ParseDecimalDouble(Field(line, 7)));
        if (first) {
            first = false;
            prevClose = t.close;
            continue;
        }
        t.prevClose = prevClose;
        if (prevClose > 0) {
            t.highPct = (t.high - prevClose) * 100.0 / prevClose;
            t.lowPct = (t.low - prevClose) * 100.0 / prevClose;
        }
        prevClose = t.close;
        days.push_back(t);
    }
    return days;
}

TrainingDays LoadTrainingDays(std::u16string_view data, int st)
{
    TrainingDays out;
    out.days = ParseTrainingDays(data);
    out.st = st;
    if (out.days.empty())
        return out;
    if (out.days.front().date >= out.st && out.days.size() > 1)
        out.st = out.days[1].date;
    out.current = 0;
    for (std::size_t i = 0; i < out.days.size() && out.days[i].date <= out.st; ++i)
        out.current = static_cast<int>(i);
    return out;
}

}  // namespace ovui::training
