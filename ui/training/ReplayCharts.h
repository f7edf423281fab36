#pragma once
// The replay player's two charts drawn from the replayed day, never from the live market's today:
// the minute bars are the day's trades up to the moment the player shows, minute by minute; the
// day bars are the relay's days before the replayed one, then the replayed day as far as it has
// played. The texts are chart rows ("date|time|open|high|low|close|volume", newest first) for the
// chart windows. No state; any thread.
#include <cstddef>
#include <string>
#include <string_view>

#include "ui/training/ReplayDay.h"

namespace ovui::training {

struct ReplayChartRows {
    std::u16string days, minutes;
};

// `shown` is how many of the day's snapshots the player has fed (its trades so far); `ymd` the
// replayed day YYYYMMDD; `relayDays` the decoded rows of the relay's day chart (any order of
// days, newest first as it sends them): its days from `ymd` on are left out. Minute bars span
// `minuteSpan` minutes each, on slots counted from midnight as the relay's minute charts are.
ReplayChartRows ReplayChartsAt(const ReplayDay& day, std::size_t shown, int ymd, std::u16string_view relayDays,
                               int minuteSpan = 1);

}  // namespace ovui::training
