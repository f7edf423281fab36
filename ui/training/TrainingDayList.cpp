/*
 * Reads the day-list text into bars and finds the bar the training starts from. LoadTrainingDays
 * runs ParseTrainingDays first, then adjusts the start date, then looks up the current index,
 * which depends on that adjusted date.
 */
#include "ui/training/TrainingDayList.h"

#include "common/numbers/DecimalParse.h"
#include "common/records/RecordLine.h"
#include "platform/text/Lines.h"

namespace ovui::training {

std::vector<ov::TICK> ParseTrainingDays(std::u16string_view data)
{
    std::vector<ov::TICK> days;
    bool first = true;
    int prevClose = 0;
    for (const std::u16string_view line : ovp::SplitLines(data)) {
        if (line.empty())
            continue;
        const auto f = ov::RecordLine::Split(line, true);
        const auto field = [&f](std::size_t k) { return ov::RecordLine::Piece(f, k); };
        ov::TICK t;
        t.date = ov::ParseDecimalInt32(field(0));
        // Skipped before `first` is looked at, so the first line with a date is the one that only
        // gives its close.
        if (t.date <= 0)
            continue;
        t.time = ov::ParseDecimalInt32(field(1));
        t.open = ov::ParseDecimalInt32(field(2));
        t.high = ov::ParseDecimalInt32(field(3));
        t.low = ov::ParseDecimalInt32(field(4));
        t.close = ov::ParseDecimalInt32(field(5));
        t.volume = ov::ParseDecimalInt64(field(6));
        t.rate = static_cast<float>(ov::ParseDecimalDouble(field(7)));
        if (first) {
            first = false;
            prevClose = t.close;
            continue;
        }
        t.prevClose = prevClose;
        // A previous close of 0 or less leaves both percentages unset. From 10000, a high of 10500
        // gives 5.0.
        if (prevClose > 0) {
            // In double: a price read at the end of the int range cannot overflow the difference.
            t.highPct = (double(t.high) - prevClose) * 100.0 / prevClose;
            t.lowPct = (double(t.low) - prevClose) * 100.0 / prevClose;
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
    // Days dated 5, 8 and 9 with st 3 move st to 8 and current to 1.
    if (out.days.front().date >= out.st && out.days.size() > 1)
        out.st = out.days[1].date;
    out.current = 0;
    // Stops at the first later date, so it relies on ascending order.
    for (std::size_t i = 0; i < out.days.size() && out.days[i].date <= out.st; ++i)
        out.current = static_cast<int>(i);
    return out;
}

}  // namespace ovui::training
