#pragma once
// The training's day list, the DATA of a 6501 reply: "date|time|open|high|low|close|volume|rate"
// lines in ascending date order (one leading '|' skipped). The first line only gives the second
// its previous close; every later line is a day whose previous close is the line before it. A
// line without a day (date 0 or none) is no day and gives no close. Pure; any thread.
#include <string_view>
#include <vector>

#include "common/charts/TICK.h"

namespace ovui::training {

struct TrainingDays {
    std::vector<ov::TICK> days;  // oldest first
    int st = 0;                  // the first training day after the load's rule
    int current = -1;            // the last day dated on or before st; -1 without days
};

std::vector<ov::TICK> ParseTrainingDays(std::u16string_view data);

// The days of `data` and where the training starts: a first day dated on or after `st` moves st to
// the second day's date; the current day is the last one dated on or before st, the first day
// when none is (a single day on or after st: there is nothing to step to).
TrainingDays LoadTrainingDays(std::u16string_view data, int st);

}  // namespace ovui::training
