/*
 * Maps a chart window's controls to a short period code, and that code to a relay packet, a button
 * id or a bar length. The code string is the link: PeriodOfControl yields it, and the other
 * functions compare it literally, so a new code must be added to each. MakeTime stands apart,
 * turning packed integers into seconds.
 */
#include "ui/charts/ChartRequest.h"

#include "common/packet/PacketTags.h"

namespace ovui::charts {

std::string MinutePeriod(int comboSelection)
{
    static const char* const kPeriods[] = {"m1", "m3", "m5", "m10", "m30", "m60"};
    return comboSelection >= 0 && comboSelection < 6 ? kPeriods[comboSelection] : "m1";
}

std::string PeriodOfControl(int controlId, int comboSelection)
{
    switch (controlId) {
    case kMonthButton:
        return "M";
    case kWeekButton:
        return "J";
    case kDayButton:
        return "D";
    default:
        return MinutePeriod(comboSelection);
    }
}

int ButtonOfPeriod(std::string_view period)
{
    if (period == "M")
        return kMonthButton;
    if (period == "J")
        return kWeekButton;
    if (period == "D")
        return kDayButton;
    // The empty check must come first, as period[0] may not be read on an empty view.
    return !period.empty() && period[0] == 'm' ? kMinuteButton : 0;
}

ov::Packet MakeChartRequest(const std::u16string& code, std::string_view period, int chartId)
{
    ov::Packet p(ov::kind::kChartData);
    p.AddTag(ov::tag::STKCD, code);
    // Widens char by char, which is enough for the ASCII period codes.
    p.AddTag(ov::tag::TM, std::u16string(period.begin(), period.end()));
    p.AddTagInt64(ov::tag::CHART_ID, chartId);
    if (period == "D" || period == "m1")
        p.AddTagInt64(ov::tag::CNT, 1200);
    return p;
}

std::int64_t MakeTime(int yyyymmdd, int hhmmss)
{
    // Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
    int y = yyyymmdd / 10000;
    const int m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
    // January and February count to the year before, so a leap day ends its year: 20240105 gives y
    // 2023.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    // The time unpacks by decimal places: 93000 is 9 * 3600 + 30 * 60 = 34200.
    return days * 86400 + hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100;
}

int MinuteSpan(std::string_view period)
{
    if (period == "m3")
        return 180;
    if (period == "m5")
        return 300;
    if (period == "m10")
        return 600;
    if (period == "m30")
        return 1800;
    if (period == "m60")
        return 3600;
    return 60;
}

}  // namespace ovui::charts
