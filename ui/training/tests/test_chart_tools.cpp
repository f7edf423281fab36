// The training chart's tools: the zoom rules and the rows each drawing tool adds to the zones.
#include <gtest/gtest.h>

#include "platform/testing/OffscreenWindow.h"
#include "ui/training/TrainingChartTools.h"
#include "ui/training/tests/TrainingTestSeries.h"

namespace ovui::training {
namespace {

using ovp::test::Offscreen;

TEST(ChartTools, ZoomRules)
{
    struct Case {
        const char* name;
        int i1, i2, anchorX, releaseX, count;
        ViewRange view;
    } cases[] = {
        {"a click: the same bar", 7, 7, 300, 303, 120, {120, 0}},
        {"short drag right to left", 7, 9, 300, 281, 120, {120, 0}},
        {"long drag right to left", 7, 15, 300, 280, 120, {16, 7}},
        {"drag left to right", 15, 7, 280, 300, 120, {16, 7}},
        {"short drag left to right", 8, 7, 300, 305, 120, {9, 7}},
        {"up to the oldest bar", 119, 100, 10, 200, 120, {120, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoomByDrag(c.i1, c.i2, c.anchorX, c.releaseX, c.count), c.view) << c.name;
}

// The chart zones with the tools over them.
struct ToolHost : test::ChartZoneHost {
    explicit ToolHost(ov::CChartSeries* series) : ChartZoneHost(series), tools(candle, volume) {}
    TrainingChartTools tools;
};

TEST(ChartTools, EachToolAddsItsRows)
{
    auto series = test::DaySeries(40, 20);
    Offscreen<ToolHost> host(series.get());
    TrainingChartTools& tools = host->tools;
    const auto& plot = host->candle.Layout().plot;
    const auto barX = [&](int k) { return host->BarX(k); };
    const QPoint inCandle(barX(5), host->MidY());
    const QPoint inVolume(barX(5), host->volume.Layout().plot.top + 10);

    // 143: the value at the point, in the zone released over.
    tools.SetTool(TrainingChartTools::kHorizontal);
    EXPECT_TRUE(tools.LeftUp(inCandle).repaint);
    tools.LeftUp(inVolume);
    ASSERT_EQ(host->candle.chartLines.size(), 1u);
    ASSERT_EQ(host->volume.chartLines.size(), 1u);
    EXPECT_EQ(host->candle.chartLines[0].type, u'H');
    EXPECT_EQ(host->candle.chartLines[0].price1, host->candle.ValueAtPoint(inCandle.x(), inCandle.y()));
    EXPECT_EQ(host->volume.chartLines[0].price1, host->volume.ValueAtPoint(inVolume.x(), inVolume.y()));

    // 144: from the anchor's bar and value to the release's; none off the plot.
    tools.SetTool(TrainingChartTools::kTrend);
    const QPoint from(barX(2), plot.top + 20), to(barX(12), plot.bottom - 20);
    tools.LeftDown(from);
    tools.LeftUp(QPoint(plot.right + 5, to.y()));  // on the value axis
    EXPECT_EQ(host->candle.chartLines.size(), 1u);
    tools.LeftDown(from);
    tools.LeftUp(to);
    ASSERT_EQ(host->candle.chartLines.size(), 2u);
    const ChartLine& trend = host->candle.chartLines[1];
    EXPECT_EQ(trend.type, u'L');
    EXPECT_EQ(trend.date1, test::DayOf(19 - 2));  // the oldest shown bar is index 19
    EXPECT_EQ(trend.date2, test::DayOf(19 - 12));
    EXPECT_EQ(trend.price1, host->candle.ValueAtPoint(from.x(), from.y()));
    EXPECT_EQ(trend.price2, host->candle.ValueAtPoint(to.x(), to.y()));

    // 145: the bar's day on both zones.
    tools.SetTool(TrainingChartTools::kVertical);
    tools.LeftUp(inVolume);
    ASSERT_EQ(host->candle.chartLines.size(), 3u);
    ASSERT_EQ(host->volume.chartLines.size(), 2u);
    EXPECT_EQ(host->candle.chartLines[2].type, u'V');
    EXPECT_EQ(host->candle.chartLines[2].date1, test::DayOf(19 - 5));
    EXPECT_EQ(host->volume.chartLines[1], host->candle.chartLines[2]);

    // 149 clears everything, the back-test's lines too, and keeps the tool; they come back whole.
    ChartLine buy;
    buy.type = u'b';
    buy.price1 = 9500;
    buy.date1 = 2;
    host->candle.ReplaceStrategyLines({buy});
    EXPECT_TRUE(tools.SetTool(TrainingChartTools::kClear).repaint);
    EXPECT_TRUE(host->candle.chartLines.empty());
    EXPECT_TRUE(host->volume.chartLines.empty());
    EXPECT_EQ(tools.Tool(), TrainingChartTools::kVertical);
    host->candle.ReplaceStrategyLines({buy});
    EXPECT_EQ(host->candle.chartLines.size(), 1u);
}

TEST(ChartTools, AZoomDragGivesTheViewRange)
{
    auto series = test::DaySeries(40, 20);
    Offscreen<ToolHost> host(series.get());
    TrainingChartTools& tools = host->tools;
    const auto& plot = host->candle.Layout().plot;
    const auto barX = [&](int k) { return host->BarX(k); };
    const int y = host->MidY();
    struct Case {
        int from, to;  // bars from the left
        std::optional<ViewRange> view;
    } cases[] = {
        {4, 4, ViewRange{40, 0}},   // a click
        {3, 10, ViewRange{17, 9}},  // indices 16 .. 9
        {10, 3, ViewRange{17, 9}},  // right to left, far enough
    };
    for (const Case& c : cases) {
        tools.LeftDown({barX(c.from), y});
        const auto effect = tools.LeftUp({barX(c.to), y});
        EXPECT_EQ(effect.view, c.view) << c.from << "->" << c.to;
    }
    // A press outside the plot starts no drag.
    tools.LeftDown({plot.right + 10, y});
    EXPECT_FALSE(tools.LeftUp({barX(3), y}).view.has_value());
}

}  // namespace
}  // namespace ovui::training
