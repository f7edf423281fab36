// The training's chart zones: which bar lies under an x, the volume labels, and the strategy
// lines as drawn (a buy step's dotted line and tag, the average's solid line, the day marker only
// for a day in view), probed on the painted window and on a recording canvas.
#include <gtest/gtest.h>

#include "platform/testing/OffscreenWindow.h"
#include "ui/training/tests/TrainingTestSeries.h"

namespace ovui::training {
namespace {

using ovp::test::Offscreen;
using ovui::charts::RecordingCanvas;
using test::DayOf;
using test::DaySeries;

const QColor kBlue{0, 0, 184};
const QColor kMarker{206, 32, 183};

using ChartHost = test::ChartZoneHost;

int CountOnRow(const QImage& image, int y, int from, int to, const QColor& color)
{
    int n = 0;
    for (int x = from; x < to; ++x)
        n += image.pixelColor(x, y) == color;
    return n;
}

int CountAll(const QImage& image, const QColor& color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        n += CountOnRow(image, y, 0, image.width(), color);
    return n;
}

TEST(ChartZones, TickAtXFollowsThePitchInLogicalCoordinates)
{
    auto series = DaySeries(60, 20);
    series->SetViewRange(30, 10);  // bars 10..29 shown, 29 the oldest at the left
    Offscreen<ChartHost> host(series.get());
    host->candle.CalcLayout();
    const auto& l = host->candle.Layout();
    ASSERT_GT(l.pitch, 0);
    EXPECT_EQ(l.frame.left, 21);  // the zone's own origin, inset by its border
    const auto at = [&](double bars) { return static_cast<int>(l.plot.left + bars * l.pitch); };
    struct Case {
        int x;
        int index;
    } cases[] = {
        {at(0.5), 29},  // the oldest bar shown
        {at(1.5), 28},
        {at(19.5), 10},           // the newest bar shown
        {at(25), 10},             // right of the bars: kept in the view
        {l.plot.left - 200, 30},  // far left: the view's end, as the chart panes do
    };
    for (const Case& c : cases) {
        int index = -2;
        const ov::TICK* bar = host->candle.TickAtX(c.x, &index);
        EXPECT_EQ(index, c.index) << c.x;
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->date, DayOf(c.index));
    }
    // No bars, or no view: no bar.
    ov::CChartSeries empty(u"000000");
    host->candle.SetSeries(&empty);
    host->candle.CalcLayout();
    int index = 0;
    EXPECT_EQ(host->candle.TickAtX(at(0.5), &index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST(ChartZones, VolumeLabelsByTheScaleStep)
{
    auto series = DaySeries(5, 5);
    COVChartVolumeObj volume;
    volume.SetSeries(series.get());
    struct Case {
        std::int64_t step, value;
        const char* label;
    } cases[] = {
        {100000, 250000, "250K"},   {100000000, 300000000, "300M"}, {99998, 250000, "250,000"},
        {99999, 1234567, "1,234K"}, {99999998, 5000000, "5,000K"},  {99999999, 1500000000, "1,500M"},
        {0, 987654, "987,654"},
    };
    for (const Case& c : cases) {
        series->volumeStep = c.step;
        EXPECT_EQ(volume.FormatVolumeLabel(c.value), QString::fromUtf8(c.label)) << c.step << " " << c.value;
    }
}

TEST(ChartZones, BuyLinesDrawAStepTagOrTheAverageLine)
{
    auto series = DaySeries(40, 20);
    const int price = (series->maxPrice + series->minPrice) / 2;
    struct Case {
        int date1;
        bool tagged;  // dotted blue with "N차"; else the solid average line
    } cases[] = {{3, true}, {2, true}, {1, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date1);
        Offscreen<ChartHost> host(series.get());
        ChartLine line;
        line.type = u'b';
        line.price1 = price;
        line.date1 = c.date1;
        host->candle.ReplaceStrategyLines({line});
        const QImage shot = host.Grab();
        const auto& plot = host->candle.Layout().plot;
        const int y = host->candle.ValueToY(price);
        const int from = plot.left + 40, to = plot.right - 1;  // right of the tag; the end pixel is not drawn
        if (c.tagged) {
            const int blue = CountOnRow(shot, y, from, to, kBlue);
            EXPECT_GT(blue, (to - from) / 4);  // dotted: about every other pixel
            EXPECT_LT(blue, (to - from) * 3 / 4);
            // The tag: a blue box at the plot's left holding white text.
            EXPECT_GT(CountOnRow(shot, y - 3, plot.left, plot.left + 12, kBlue), 3);
            int white = 0;
            for (int yy = y - 6; yy <= y + 6; ++yy)
                white += CountOnRow(shot, yy, plot.left, plot.left + 30, Qt::white);
            EXPECT_GT(white, 0);
        } else {
            EXPECT_EQ(CountOnRow(shot, y, from, to, QColor(160, 10, 10)), to - from);
            EXPECT_EQ(CountOnRow(shot, y - 3, plot.left, plot.left + 12, kBlue), 0);
        }
        RecordingCanvas canvas;
        host->candle.DrawOn(canvas);
        const auto texts = canvas.Texts();
        const bool tag =
            std::find(texts.begin(), texts.end(), QString::number(c.date1) + QStringLiteral("차")) != texts.end();
        EXPECT_EQ(tag, c.tagged);
    }
}

TEST(ChartZones, TheDayMarkerShowsOnlyForADayInView)
{
    auto series = DaySeries(40, 20);  // bars 0..19 in view
    struct Case {
        int bar;
        bool shown;
    } cases[] = {{5, true}, {19, true}, {0, true}, {25, false}, {39, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        Offscreen<ChartHost> host(series.get());
        ChartLine day;
        day.type = u'v';
        day.date1 = DayOf(c.bar);
        host->candle.ReplaceStrategyLines({day});
        const QImage shot = host.Grab();
        EXPECT_EQ(CountAll(shot, kMarker) > 0, c.shown);
        RecordingCanvas canvas;
        host->candle.DrawOn(canvas);
        const QString label =
            QString::asprintf("%04d/%02d/%02d", DayOf(c.bar) / 10000, DayOf(c.bar) / 100 % 100, DayOf(c.bar) % 100);
        const auto texts = canvas.Texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), label), c.shown ? 1 : 0);
    }
}

TEST(ChartZones, StrategyLinesAreReplacedWholeAndTheUsersStay)
{
    auto series = DaySeries(30, 20);
    Offscreen<ChartHost> host(series.get());
    auto& lines = host->candle.chartLines;
    ChartLine user;
    user.type = u'H';
    user.price1 = 10000;
    lines.push_back(user);
    ChartLine target;
    target.type = u't';
    target.price1 = 10500;
    host->candle.ReplaceStrategyLines({target, target});
    ASSERT_EQ(lines.size(), 3u);
    ChartLine stop;
    stop.type = u'c';
    stop.price1 = 9000;
    host->candle.ReplaceStrategyLines({stop});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].type, u'H');
    EXPECT_EQ(lines[1].type, u'c');
    RecordingCanvas canvas;
    host->candle.DrawOn(canvas);
    const auto texts = canvas.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("손절가 : 9,000")), texts.end());
    // The candle zone leaves window messages to its host.
    EXPECT_EQ(host->candle.DefWindowProcW(ovzone::WM_LBUTTONDOWN, 0, 0), 0);
}

TEST(ChartZones, ValuesAtPointsInsideAndOutside)
{
    auto series = DaySeries(30, 20);
    Offscreen<ChartHost> host(series.get());
    host->candle.CalcLayout();
    host->volume.CalcLayout();
    const auto& p = host->candle.Layout().plot;
    EXPECT_EQ(host->candle.ValueAtPoint(p.left + 10, p.top - 5), 0);  // above the plot
    const std::int64_t top = host->candle.ValueAtPoint(p.left + 10, p.top);
    const std::int64_t mid = host->candle.ValueAtPoint(p.left + 10, (p.top + p.bottom) / 2);
    EXPECT_GT(top, mid);
    EXPECT_NEAR(static_cast<double>(top), series->maxPrice, series->priceStep / 20.0 + 1);
    const auto& vf = host->volume.Layout().frame;
    EXPECT_EQ(host->volume.ValueAtPoint(vf.left - 1, vf.top + 5), 0);
    EXPECT_GT(host->volume.ValueAtPoint(vf.left + 5, host->volume.Layout().plot.top), 0);
}

}  // namespace
}  // namespace ovui::training
