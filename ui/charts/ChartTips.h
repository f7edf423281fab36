#pragma once
// The texts the chart windows show beside the cursor: the date tip under the vertical guide and the
// bar tooltip with the bar's prices against the previous close. Pure functions, any thread.
#include <string_view>

#include <QString>

#include "common/charts/TICK.h"

namespace ovui::charts {

// The bar's date as the period shows it: YYYY/MM/DD for days (and anything not listed), YYYY/MM for
// months, the week key with '/' after its fourth digit for weeks, MM/DD HH:MM for minutes.
QString DateTipText(const ov::TICK& bar, std::string_view period);

// The bar tooltip: date (with HH:MM for minutes), open, high, low and close with their change from
// the previous close in percent, and the volume, one a line.
QString BarTipText(const ov::TICK& bar, std::string_view period);

// True when a price lies on the bar's body or wicks (a hair's breadth beyond the low and high).
bool PriceOnBar(const ov::TICK& bar, double price);

}  // namespace ovui::charts
