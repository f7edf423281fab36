#pragma once
// The lines a chart pane carries over its bars: the user's horizontal price lines ('H'), vertical
// date lines ('V'), segments ('L') and the multiple-buy ladder ('M') drawn from the training
// strategy's settings. A line is a typed record; text from the server or a file becomes one only
// through Parse, which refuses a kind, date, time or price that is not a plain number in range.
// The ladder's prices are one rule for the chart and the training's back-test (MultiBuyLadder).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"
#include "ui/charts/ChartCanvas.h"
#include "ui/charts/ChartGeometry.h"

namespace ov {
class CChartSeries;
struct TICK;
}  // namespace ov

namespace ovui::charts {

struct ChartLine {
    char16_t type = u'H';  // 'H', 'V', 'L', 'M' here; the training's own kinds are lower case
    std::u16string x;      // kept for storage, not drawn
    std::int64_t price1 = 0;
    int date1 = 0;  // YYYYMMDD
    int time1 = 0;  // compared with the bar's time field
    std::int64_t price2 = 0;
    int date2 = 0;
    int time2 = 0;

    // From the eight fields "TYPE|X|PRICE1|DATE1|TIME1|PRICE2|DATE2|TIME2" (empty numbers read 0);
    // none when the type is not one letter, a number is not plain decimal, a date lies outside
    // 0..99991231, a time outside 0..999999 or a price outside 0..10^12.
    static std::optional<ChartLine> Parse(std::u16string_view text);
    bool operator==(const ChartLine&) const = default;
};

// One level of the ladder: the buy price, the average price after that buy and the target line.
struct LadderLevel {
    int buy = 0;
    int average = 0;
    int target = 0;
};

// The training's settings of the ladder, with their defaults.
struct LadderSettings {
    int limit = 4;                // TR_LIMIT: number of buys
    int multi = 4;                // TR_MULTI: each further buy spends this many times what is held
    std::vector<double> targets;  // TR_TARGET1..: target percent of each level (2.5 when absent)
    static LadderSettings FromConfig(const ov::Packet& config);
    double Target(int level) const;
};

// The levels from a first buy at `basePrice`: the first buy is the base price on its tick; each
// further buy falls (multi + 1) percent below the average (rounded half up to a won, then to a
// tick), the average becomes (buy x multi + average) / (multi + 1), and each target lies its
// percent above the average (half up to a won, then to the tick of the target).
std::vector<LadderLevel> MultiBuyLadder(std::int64_t basePrice, const LadderSettings& settings, int market, int etf);

// What DrawChartLines needs of its pane.
struct LinePane {
    const PaneLayout* layout = nullptr;
    const ov::CChartSeries* series = nullptr;  // null: only 'H' lines are drawn
    std::string_view period;
    std::function<int(std::int64_t)> valueToY;
    const LadderSettings* ladder = nullptr;
};

// A bar's date as a line's label shows it: YYYY/MM/DD for "D", YYYY/MM for "M", the time field with
// "/" after its fourth digit for "J", MM/DD HH:MM for minute periods.
QString DateLabel(const ov::TICK& bar, std::string_view period);

// Draws the lines in order; a kind other than H, V, L and M is skipped.
void DrawChartLines(ChartCanvas& canvas, const LinePane& pane, const std::vector<ChartLine>& lines);

}  // namespace ovui::charts
