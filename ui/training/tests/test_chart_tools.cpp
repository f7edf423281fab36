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

namespace ovui::training {
namespace {

TEST(ChartTools, SliderAndScrollBarRules)
{
    EXPECT_EQ(ViewAtSlider(1, 0), (ViewRange{1, 0}));  // one bar
    EXPECT_EQ(ViewAtSlider(30, 0), (ViewRange{30, 0}));
    EXPECT_EQ(ViewAtSlider(5, 5), (ViewRange{1, 0}));  // nothing left: one bar from the newest
    struct Case {
        int code, track, current, expected;
    } cases[] = {
        {ovzone::SB_LINEUP, 0, 10, 9},     {ovzone::SB_LINEDOWN, 0, 10, 11},    {ovzone::SB_PAGEUP, 0, 10, 0},
        {ovzone::SB_PAGEDOWN, 0, 10, 20},  {ovzone::SB_THUMBTRACK, 37, 10, 37}, {ovzone::SB_THUMBPOSITION, 99, 10, 50},
        {ovzone::SB_ENDSCROLL, 0, 10, 10}, {ovzone::SB_LINEUP, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollPosition(c.code, c.track, c.current, 10, 0, 50), c.expected) << c.code;
    EXPECT_EQ(ViewAtScroll(100, 40, 30), (ViewRange{90, 60}));
    EXPECT_EQ(ViewAtScroll(100, 120, 30), (ViewRange{30, 0}));
}

TEST(ChartTools, TheScrollTimerRunsOnlyWhileAChangeIsPending)
{
    ScrollApply scroll;
    scroll.Reset(20);
    EXPECT_FALSE(scroll.Pending());
    EXPECT_TRUE(scroll.Scrolled(25));   // arms the timer
    EXPECT_FALSE(scroll.Scrolled(27));  // already armed
    EXPECT_EQ(scroll.OnTimer(100, 30), (ViewRange{103, 73}));
    EXPECT_FALSE(scroll.Pending());  // the caller stops the timer
    EXPECT_TRUE(scroll.Scrolled(27));
    EXPECT_EQ(scroll.OnTimer(100, 30), std::nullopt);  // back where it was applied: nothing to do
}

TEST(ChartTools, DayTooltip)
{
    ov::TICK bar;
    bar.date = 20240305;
    bar.open = 10100;
    bar.high = 10500;
    bar.low = 9800;
    bar.close = 9900;
    bar.prevClose = 10000;
    bar.volume = 1234567;
    EXPECT_EQ(DayTooltipText(bar, "D"),
              QStringLiteral("날짜 : 2024/03/05\n시가 : 10,100 (1.00%)\n고가 : 10,500 (5.00%)\n"
                             "저가 : 9,800 (-2.00%)\n종가 : 9,900 (-1.00%)\n거래량 : 1,234,567"));
    struct Case {
        std::int64_t value;
        bool shows;
    } cases[] = {{9800, true}, {10500, true}, {10000, true}, {9797, false}, {10511, false}, {0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(TooltipShows(bar, c.value), c.shows) << c.value;
    EXPECT_EQ(DayTooltipBox(QSize(100, 60), QPoint(200, 50), 1000), QRect(205, 55, 120, 80));
    EXPECT_EQ(DayTooltipBox(QSize(100, 60), QPoint(900, 50), 1000), QRect(745, 55, 120, 80));
}

TEST(ChartTools, TheCrossHairFollowsTheMouseOverThePlot)
{
    auto series = test::DaySeries(40, 20);
    Offscreen<ToolHost> host(series.get());
    const QImage before = host.Grab();
    const QPoint at(host->BarX(6), host->MidY());
    host->tools.Move(at);
    EXPECT_EQ(host->tools.LastPoint(), at);
    QImage guided = before;
    {
        QPainter dc(&guided);
        host->tools.DrawGuides(dc);
    }
    const int left = host->candle.Layout().plot.left + 5;
    EXPECT_NE(guided.pixelColor(left, at.y()), before.pixelColor(left, at.y()));                // the horizontal hair
    EXPECT_NE(guided.pixelColor(at.x(), at.y() - 40), before.pixelColor(at.x(), at.y() - 40));  // the vertical
    EXPECT_EQ(guided.pixelColor(at.x() - 30, at.y() - 40), before.pixelColor(at.x() - 30, at.y() - 40));
    // Off the plot there is no point and nothing to draw; a right press forgets it too.
    host->tools.Move(QPoint(host->candle.Layout().plot.right + 20, at.y()));
    EXPECT_EQ(host->tools.LastPoint(), QPoint(-1, -1));
    host->tools.Move(at);
    EXPECT_TRUE(host->tools.RightDown().repaint);
    EXPECT_EQ(host->tools.LastPoint(), QPoint(-1, -1));
}

}  // namespace
}  // namespace ovui::training
