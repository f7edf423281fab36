#pragma once
// The chart-data request (3011) that every chart window sends on the relay socket, and the period
// its buttons and minute combo choose. Pure functions; any thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/packet/Packet.h"

namespace ovui::charts {

// Period buttons and the minute combo of the chart windows.
inline constexpr int kMonthButton = 101, kWeekButton = 102, kDayButton = 103, kMinuteButton = 104;
inline constexpr int kMinuteCombo = 105;

// "m1", "m3", "m5", "m10", "m30", "m60" by the combo's selection 0..5; "m1" for any other.
std::string MinutePeriod(int comboSelection);
// The period a button or the combo asks for: 101 "M", 102 "J", 103 "D", 104 and 105 the combo's.
std::string PeriodOfControl(int controlId, int comboSelection);
// The button that shows a period as chosen ("분" for every minute period), 0 for none.
int ButtonOfPeriod(std::string_view period);

// {GBN 3011, STKCD, TM, CHART_ID} with CNT 1200 for "D" and "m1" only.
ov::Packet MakeChartRequest(const std::u16string& code, std::string_view period, int chartId);

// Seconds of a local date YYYYMMDD and time HHMMSS on a plain calendar (no time zone: the market's
// clock has no daylight saving), so minute slots are compared without asking the system.
std::int64_t MakeTime(int yyyymmdd, int hhmmss);
// The minute-bar span in seconds of a minute period ("m60" an hour, "m3" 3 minutes, others 1).
int MinuteSpan(std::string_view period);

}  // namespace ovui::charts
