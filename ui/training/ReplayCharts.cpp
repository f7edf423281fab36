/*
 * Builds chart rows for a day being replayed, so neither chart shows a trade the player has not
 * reached. The first `shown` snapshots are folded into minute bars, the last of them supplies the
 * day bar, and the relay's older days follow it. Nothing is kept between calls: each call gathers
 * the bars anew from the day it is given.
 */
#include "ui/training/ReplayCharts.h"

#include <algorithm>
#include <vector>

#include "common/numbers/DecimalParse.h"
#include "common/records/RecordLine.h"
#include "platform/text/Lines.h"

namespace ovui::training {

namespace {

struct Bar {
    int date = 0, time = 0, open = 0, high = 0, low = 0, close = 0;
    std::int64_t volume = 0;
};

void Append(std::u16string& rows, const Bar& b)
{
    // Only digits, signs, bars and a newline are written, so widening char by char into UTF-16 is
    // exact.
    const std::string line = std::to_string(b.date) + "|" + std::to_string(b.time) + "|" + std::to_string(b.open) +
                             "|" + std::to_string(b.high) + "|" + std::to_string(b.low) + "|" +
                             std::to_string(b.close) + "|" + std::to_string(b.volume) + "\n";
    rows.append(line.begin(), line.end());
}

}  // namespace

ReplayChartRows ReplayChartsAt(const ReplayDay& day, std::size_t shown, int ymd, std::u16string_view relayDays,
                               int minuteSpan)
{
    // A span of 0 or less would divide by zero below, so it counts as one minute.
    const int span = std::max(1, minuteSpan);
    ReplayChartRows rows;
    const std::size_t count = std::min(shown, day.snapshots.size());
    // Minute bars, oldest first while gathering; each trade's own quantity is its minute's volume.
    std::vector<Bar> minutes;
    for (std::size_t i = 0; i < count; ++i) {
        const ov::CPKT& q = day.snapshots[i];
        // With span 3, 93512 is minute 575 of the day, slot 573, and so the bar 93300.
        const int ofDay = q.time / 10000 * 60 + q.time / 100 % 100;
        const int slot = ofDay / span * span;
        const int minute = slot / 60 * 10000 + slot % 60 * 100;
        // Only the newest bar is compared, so the snapshots must come in time order; a minute
        // without trades gets no bar.
        if (minutes.empty() || minutes.back().time != minute) {
            minutes.push_back({ymd, minute, q.price, q.price, q.price, q.price, q.tradeVolume});
            continue;
        }
        Bar& b = minutes.back();
        b.high = std::max(b.high, q.price);
        b.low = std::min(b.low, q.price);
        b.close = q.price;
        b.volume += q.tradeVolume;
    }
    for (auto it = minutes.rbegin(); it != minutes.rend(); ++it)
        Append(rows.minutes, *it);

    // The replayed day's bar: the day's figures of the last trade shown.
    if (count > 0) {
        const ov::CPKT& q = day.snapshots[count - 1];
        Append(rows.days, {ymd, 0, q.open, q.high, q.low, q.price, q.volume});
    }
    for (std::u16string_view line : ovp::SplitLines(relayDays)) {
        const auto f = ov::RecordLine::Split(line, false);
        const auto date = f.empty() ? std::nullopt : ov::ParseWholeInt64(f[0], 0, 99991231);
        // A line whose first field is no date, such as a heading, is dropped too.
        if (!date || *date >= ymd)
            continue;  // the replayed day and the days after it are not yet history
        rows.days.append(line);
        rows.days.push_back(u'\n');
    }
    return rows;
}

}  // namespace ovui::training
