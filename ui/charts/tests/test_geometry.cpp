// Chart geometry without windows: the pane layout, which bar lies under an x, value <-> y mapping
// (flat scales, zero heights, million-won prices), the value axes' ticks and labels and the time
// grid's separators and labels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "common/charts/CChartSeries.h"
#include "ui/charts/ChartGeometry.h"

namespace ovui::charts {
namespace {

TEST(ChartLayout, PlotInsetFollowsTheClientHeight)
{
    struct Case {
        int height, plotTop;
    } cases[] = {{45, 6}, {49, 6}, {50, 11}, {99, 11}, {100, 21}, {300, 21}};
    for (const Case& c : cases) {
        const PaneLayout l = BaseLayout(400, c.height, 70, 0, 10);
        EXPECT_EQ(l.plot.top, c.plotTop) << c.height;
    }
    const PaneLayout l = BaseLayout(400, 200, 70, 20, 10);
    EXPECT_EQ(l.frame, (Box{1, 1, 329, 179}));
    EXPECT_EQ(l.plot, (Box{4, 21, 326, 178}));
    EXPECT_EQ(l.valueAxis, (Box{329, 0, 400, 179}));
    EXPECT_EQ(l.timeAxis, (Box{0, 179, 400, 200}));
}

TEST(ChartLayout, BarWidthFromPitch)
{
    struct Case {
        int plotWidth, bars;
        double pitch, barWidth;
    } cases[] = {{300, 200, 1.5, 1.5}, {300, 750, 0.4, 1.0}, {300, 100, 3.0, 2.0}, {300, 150, 2.0, 2.0}};
    for (const Case& c : cases) {
        // Client width = plot width + 2 borders + 6 inset + 70 axis.
        const PaneLayout l = BaseLayout(c.plotWidth + 78, 200, 70, 0, c.bars);
        EXPECT_DOUBLE_EQ(l.pitch, c.pitch) << c.bars;
        EXPECT_DOUBLE_EQ(l.barWidth, c.barWidth) << c.bars;
    }
    // No bars: nothing to divide by.
    EXPECT_DOUBLE_EQ(BaseLayout(378, 200, 70, 0, 0).pitch, 0.0);
}

TEST(ChartLayout, BarIndexAtX)
{
    // Plot from x 4, pitch 10, view [5, 15): the oldest shown bar (14) at the left.
    const PaneLayout l = BaseLayout(100 + 78, 200, 70, 0, 10);
    ASSERT_DOUBLE_EQ(l.pitch, 10.0);
    struct Case {
        int x, index;
    } cases[] = {{4, 14}, {13, 14}, {14, 13}, {103, 5}, {200, 5}, {-1, 14}, {-7, 15}, {-100, 15}};
    for (const Case& c : cases)
        EXPECT_EQ(BarIndexAtX(l, c.x, 5, 15), c.index) << c.x;
    EXPECT_EQ(BarIndexAtX(l, 50, 5, 5), -1);
}

TEST(ChartMapping, PricesVolumesPercentagesAndReverseValues)
{
    const Box plot{0, 10, 100, 110};
    // Candle: the scale 1000..2000 over 100 px; a flat scale maps to the top; million-won prices
    // over a tall plot do not overflow.
    EXPECT_EQ(PriceToY(plot, 2000, 1000, 2000), 10);
    EXPECT_EQ(PriceToY(plot, 2000, 1000, 1500), 60);
    EXPECT_EQ(PriceToY(plot, 2000, 1000, 1000), 110);
    EXPECT_EQ(PriceToY(plot, 5000, 5000, 4000), 10);
    const Box tall{0, 0, 100, 30000};
    EXPECT_EQ(PriceToY(tall, 3'000'000, 1'000'000, 2'000'000), 15000);
    // Price at y: units of priceStep / 20; a plot of no height reads the top of the scale.
    EXPECT_EQ(PriceAtY(plot, 2000, 1000, 100, 10), 2000);
    EXPECT_EQ(PriceAtY(plot, 2000, 1000, 100, 43), 1670);
    EXPECT_EQ(PriceAtY(plot, 2000, 1000, 100, 44) % 5, 0);
    EXPECT_EQ(PriceAtY(Box{0, 10, 100, 10}, 2000, 1000, 100, 50), 2000);
    EXPECT_EQ(PriceAtY(plot, 2000, 1000, 0, 43), 1670);
    // Volume.
    EXPECT_EQ(VolumeToY(plot, 1000, 0), 110);
    EXPECT_EQ(VolumeToY(plot, 1000, 250), 85);
    EXPECT_EQ(VolumeToY(plot, 0, 250), 10);
    EXPECT_EQ(VolumeAtY(plot, 1000, 85), 250);
    EXPECT_EQ(VolumeAtY(Box{0, 5, 10, 5}, 1000, 85), 1000);
    EXPECT_EQ(VolumeToY(plot, 6'000'000'000LL, 3'000'000'000LL), 60);
    // Reverse chart: 370 at the bottom; above the frame reads 0.
    const Box frame{0, 9, 100, 116};
    EXPECT_EQ(PxrToY(plot, 370), 110);
    EXPECT_EQ(PxrToY(plot, 185), 60);
    EXPECT_EQ(PxrAtY(plot, frame, 110), 370);
    EXPECT_EQ(PxrAtY(plot, frame, 5), 0);
    EXPECT_EQ(PxrAtY(Box{0, 9, 10, 9}, frame, 10), 0);
    // Percent: +7 at the top, -7 at the bottom, a tiny plot in double.
    EXPECT_DOUBLE_EQ(PercentAtY(plot, 7, 10), 7.0);
    EXPECT_DOUBLE_EQ(PercentAtY(plot, 7, 60), 0.0);
    EXPECT_DOUBLE_EQ(PercentAtY(plot, 7, 110), -7.0);
    EXPECT_DOUBLE_EQ(PercentAtY(Box{0, 0, 10, 10}, 7, 5), 0.0);
    EXPECT_DOUBLE_EQ(PercentAtY(Box{0, 0, 10, 0}, 7, 5), 0.0);
    // Line offsets: clamped to the range, never 0.
    EXPECT_EQ(PercentOffset(plot, 7, 3.5), 25);
    EXPECT_EQ(PercentOffset(plot, 7, 10.0), 50);
    EXPECT_EQ(PercentOffset(plot, 7, -3.5), -25);
    EXPECT_EQ(PercentOffset(plot, 7, 0.0), 1);
}

std::vector<QString> Labels(const std::vector<AxisTick>& ticks)
{
    std::vector<QString> out;
    for (const AxisTick& t : ticks)
        if (!t.label.isEmpty())
            out.push_back(t.label);
    return out;
}

TEST(ChartAxes, LabelsOfEachKind)
{
    const Box plot{0, 0, 60, 300};
    // Price: a label (and a grid line) every fifth tick.
    const auto price = PriceAxisTicks(plot, 12700, 11900, 100);
    EXPECT_EQ(Labels(price),
              (std::vector<QString>{"11,900", "12,000", "12,100", "12,200", "12,300", "12,400", "12,500", "12,600"}));
    EXPECT_EQ(price.size(), 40u);
    EXPECT_EQ(price[1].length, 2);
    EXPECT_EQ(price[5].length, 6);
    EXPECT_TRUE(PriceAxisTicks(plot, 100, 0, 0).empty());
    // Volume: thousands separators below a step of 99999, then K, then M.
    EXPECT_EQ(Labels(VolumeAxisTicks(plot, 170000, 40000)), (std::vector<QString>{"80,000", "160,000"}));
    EXPECT_EQ(Labels(VolumeAxisTicks(plot, 1700000, 400000)), (std::vector<QString>{"800K", "1,600K"}));
    EXPECT_EQ(FormatVolumeLabel(250'000'000, 100'000'000), "250M");
    EXPECT_TRUE(VolumeAxisTicks(plot, 0, 2).empty());
    // Percent: odd ranges halve with one decimal.
    EXPECT_EQ(Labels(PercentAxisTicks(plot, 7)), (std::vector<QString>{"7％", "3.5％", "0％", "-3.5％", "-7％"}));
    EXPECT_EQ(Labels(PercentAxisTicks(plot, 8)), (std::vector<QString>{"8％", "4％", "0％", "-4％", "-8％"}));
    // Reverse: 100, 200 and 300 labelled with grid lines.
    EXPECT_EQ(Labels(PxrAxisTicks(plot)), (std::vector<QString>{"100", "200", "300"}));
}

TEST(ChartAxes, LabelsNeverTouchEachOtherInAShortPane)
{
    // Labels are 12 px high on their ticks: in a short pane some go, the ticks stay.
    using Ticks = std::function<std::vector<AxisTick>(const Box&)>;
    const std::pair<const char*, Ticks> axes[] = {
        {"price", [](const Box& p) { return PriceAxisTicks(p, 12700, 11900, 100); }},
        {"wide price", [](const Box& p) { return PriceAxisTicks(p, 70000, -10000, 2000); }},
        {"volume", [](const Box& p) { return VolumeAxisTicks(p, 1700000, 40000); }},
        {"percent", [](const Box& p) { return PercentAxisTicks(p, 7); }},
        {"reverse", [](const Box& p) { return PxrAxisTicks(p); }},
    };
    for (const auto& [name, ticks] : axes)
        for (const int height : {300, 90, 45, 30, 20}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(height));
            const auto all = ticks(Box{0, 0, 60, height});
            std::vector<int> ys;
            for (const AxisTick& t : all)
                if (!t.label.isEmpty())
                    ys.push_back(t.y);
            for (std::size_t i = 0; i < ys.size(); ++i)
                for (std::size_t j = i + 1; j < ys.size(); ++j)
                    EXPECT_GE(std::abs(ys[i] - ys[j]), 12) << ys[i] << " and " << ys[j];
            if (height == 300) {
                EXPECT_EQ(all.size(), ticks(Box{0, 0, 60, 30}).size()) << "a short pane keeps every tick";
            }
        }
}

// Bars "date|time|..." newest first.
void Load(ov::CChartSeries& s, const std::vector<std::pair<int, int>>& newestFirst)
{
    std::u16string text;
    for (const auto& [date, time] : newestFirst) {
        const std::string line = std::to_string(date) + "|" + std::to_string(time) + "|100|110|90|100|10\n";
        text += std::u16string(line.begin(), line.end());
    }
    s.ParseChartData(text);
    s.SetViewRange(s.GetTickCount(), 0);
}

std::vector<QString> DrawnLabels(const std::vector<GridMark>& marks)
{
    std::vector<QString> out;
    for (const GridMark& m : marks)
        out.push_back(m.labelDrawn ? m.label : u'-' + m.label);
    return out;
}

TEST(ChartTimeGrid, DaySeparatorsAreLabelledWithTheYearOrTheMonth)
{
    ov::CChartSeries s(u"005930");
    std::vector<std::pair<int, int>> days;
    for (int d : {20140203, 20140131, 20140102, 20131231, 20131230})
        days.push_back({d, 0});
    Load(s, days);
    const PaneLayout l = BaseLayout(500 + 78, 200, 70, 20, 5);
    const auto marks = TimeGrid(l, s, "D", 20, [](const QString& t) { return 6 * int(t.size()); });
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(DrawnLabels(marks), (std::vector<QString>{"2014", "02"}));
    // The separator lies at the centre of the first bar of the new month (k = 2 and 4).
    EXPECT_EQ(marks[0].x, 4 + 2 * 100 + 50);
    EXPECT_EQ(marks[1].x, 4 + 4 * 100 + 50);
    EXPECT_EQ(marks[0].color, colors::kGrid);
    // No time axis: separators without labels.
    EXPECT_EQ(DrawnLabels(TimeGrid(l, s, "D", 0, [](const QString&) { return 0; })), (std::vector<QString>{"-", "-"}));
}

TEST(ChartTimeGrid, MinuteLabelsSkipOverlapsButNotANewDay)
{
    ov::CChartSeries s(u"005930");
    // Three hours of the first day, then the next day's first hours, 10 px apart.
    Load(s, {{20240103, 100000}, {20240103, 90000}, {20240102, 150000}, {20240102, 140000}, {20240102, 130000}});
    const PaneLayout l = BaseLayout(50 + 78, 200, 70, 20, 5);
    const auto marks = TimeGrid(l, s, "m60", 20, [](const QString& t) { return 6 * int(t.size()); });
    // 14 and 15 would overlap "13"'s box (no separator for the oldest: nothing older); 01/03
    // overlaps too but a new day is always labelled; 10 overlaps it.
    EXPECT_EQ(DrawnLabels(marks), (std::vector<QString>{"14", "-15", "01/03", "-10"}));
}

// A value-axis label keeps inside its axis: the lowest price's label at the plot's bottom edge is
// drawn whole, moved up, instead of cut by the pane's edge.
TEST(ChartAxes, ALabelAtThePanesEdgeIsMovedInsideIt)
{
    const Box axis{300, 0, 360, 200};
    struct Case {
        int y, top;
    } cases[] = {{100, 94}, {6, 0}, {2, 0}, {194, 188}, {199, 188}, {200, 188}};
    for (const Case& c : cases)
        EXPECT_EQ(AxisLabelBox(axis, c.y), (Box{307, c.top, 360, c.top + 12})) << c.y;
}

// The percentages of the O chart's cells and its recommended lines: a value that rounds to zero
// reads "0.0", never "-0.0".
TEST(ChartText, FixedDecimalsNeverShowANegativeZero)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {-0.04, 1, "0.0"},  {-0.001, 2, "0.00"}, {-0.0, 2, "0.00"},  {0.0, 1, "0.0"},
        {-0.06, 1, "-0.1"}, {-1.5, 1, "-1.5"},   {-10, 2, "-10.00"}, {3.25, 2, "3.25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fixed(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value;
}

}  // namespace
}  // namespace ovui::charts
