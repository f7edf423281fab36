// The chart lines: the typed record's checked parsing, the multiple-buy ladder's prices and what
// each kind of line draws on a pane.
#include <gtest/gtest.h>

#include "common/charts/CChartSeries.h"
#include "ui/charts/ChartLines.h"

namespace ovui::charts {
namespace {

TEST(ChartLine, ParseTakesPlainNumbersInRangeOnly)
{
    const auto h = ChartLine::Parse(u"H|D|000000012345||||");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->type, u'H');
    EXPECT_EQ(h->x, u"D");
    EXPECT_EQ(h->price1, 12345);
    const auto l = ChartLine::Parse(u"L|x|10000|20240102|0|10500|20240110|0");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->date2, 20240110);
    EXPECT_EQ(l->price2, 10500);
    // Refused: a kind of more than one letter, signs and letters in numbers, dates and times out
    // of range, numbers past 64 bits.
    for (const char16_t* bad : {u"HH|D|1||||", u"H|D|-5||||", u"H|D|12a||||", u"V|D|0|123456789|0|||",
                                u"V|D|0|20240102|1000000|||", u"H|D|99999999999999999999999||||", u"|D|1||||"})
        EXPECT_FALSE(ChartLine::Parse(bad)) << QString::fromStdU16String(bad).toStdString();
}

TEST(ChartLadder, OneRuleForTheChartAndTheBackTest)
{
    LadderSettings defaults;  // 4 levels, multiple 4, targets 2.5 %
    struct Case {
        std::int64_t base;
        int market, etf;
        std::vector<LadderLevel> levels;
    } cases[] = {
        // Each further buy 5 % below the average, rounded to its tick; the average of equal parts;
        // each target 2.5 % above the average, rounded to the target's tick.
        {10000, 1, 0, {{10000, 10000, 10250}, {9500, 9600, 9840}, {9120, 9216, 9450}, {8750, 8843, 9060}}},
        // The base price goes to its tick first (10,003 -> 10,000 on KOSPI's 50-won tick).
        {10003, 1, 0, {{10000, 10000, 10250}, {9500, 9600, 9840}, {9120, 9216, 9450}, {8750, 8843, 9060}}},
        // An ETF steps by 5 at any price.
        {10003, 1, 1, {{10005, 10005, 10255}, {9505, 9605, 9845}, {9125, 9221, 9450}, {8760, 8852, 9075}}},
    };
    for (const Case& c : cases) {
        const auto levels = MultiBuyLadder(c.base, defaults, c.market, c.etf);
        ASSERT_EQ(levels.size(), c.levels.size()) << c.base;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i].buy, c.levels[i].buy) << c.base << " level " << i + 1;
            EXPECT_EQ(levels[i].average, c.levels[i].average) << c.base << " level " << i + 1;
            EXPECT_EQ(levels[i].target, c.levels[i].target) << c.base << " level " << i + 1;
        }
    }
    LadderSettings none;
    none.limit = 0;
    EXPECT_TRUE(MultiBuyLadder(10000, none, 1, 0).empty());
    EXPECT_TRUE(MultiBuyLadder(0, defaults, 1, 0).empty());
}

TEST(ChartLadder, SettingsFromTheConfigurationPacket)
{
    ov::Packet config(ov::kind::kPlain);
    config.AddTag("TR_LIMIT", u"2");
    config.AddTag("TR_MULTI", u"1");
    config.AddTag("TR_TARGET2", u"4.0");
    const LadderSettings s = LadderSettings::FromConfig(config);
    EXPECT_EQ(s.limit, 2);
    EXPECT_EQ(s.multi, 1);
    EXPECT_DOUBLE_EQ(s.Target(1), 2.5);
    EXPECT_DOUBLE_EQ(s.Target(2), 4.0);
    const auto levels = MultiBuyLadder(10000, s, 1, 0);
    ASSERT_EQ(levels.size(), 2u);
    // 2 % below, average (9800 + 10000) / 2, target 4 % above it.
    EXPECT_EQ(levels[1].buy, 9800);
    EXPECT_EQ(levels[1].average, 9900);
    EXPECT_EQ(levels[1].target, 10300);
}

// A pane of 100 bars 1 px apart whose value -> y is 1000 - value / 10.
struct Pane {
    ov::CChartSeries series{u"005930"};
    PaneLayout layout = BaseLayout(100 + 78, 1100, 70, 0, 10);
    LadderSettings ladder;
    LinePane Make()
    {
        LinePane p;
        p.layout = &layout;
        p.series = &series;
        p.period = "D";
        p.valueToY = [](std::int64_t v) { return static_cast<int>(1000 - v / 10); };
        p.ladder = &ladder;
        return p;
    }
    Pane()
    {
        std::u16string text;
        for (int i = 0; i < 20; ++i) {
            const std::string line = std::to_string(20240130 - i) + "|0|100|110|90|100|10\n";
            text += std::u16string(line.begin(), line.end());
        }
        series.ParseChartData(text);
        series.SetViewRange(10, 0);  // bars 0..9 shown, pitch 10
    }
};

TEST(ChartLines, EachKindDraws)
{
    Pane pane;
    RecordingCanvas canvas;
    const std::vector<ChartLine> lines = {
        *ChartLine::Parse(u"H|D|5000||||"),
        // 20240125 is bar 5, the sixth from the newest: k = 4 from the oldest shown (bar 9).
        *ChartLine::Parse(u"V|D|0|20240125|0|||"),
        // Bar 15 is scrolled out of view: its date line draws nothing.
        *ChartLine::Parse(u"V|D|0|20240115|0|||"),
        *ChartLine::Parse(u"L|D|4000|20240127|0|5000|20240125|0"),
        *ChartLine::Parse(u"b|D|1000||||"),
    };
    DrawChartLines(canvas, pane.Make(), lines);
    EXPECT_EQ(canvas.Texts(), (std::vector<QString>{"5,000", "2024/01/25", "4,000(25.00%)", "5,000"}));
    const auto drawn = canvas.Of(RecordingCanvas::Op::Line);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].a, QPoint(4, 500));
    const int x = 4 + 4 * 10 + 5;
    EXPECT_EQ(drawn[1].a, QPoint(x, 21));
    // The segment: x of bar i is (viewEnd - i) x pitch + left - pitch / 2.
    EXPECT_EQ(drawn[2].a, QPoint((10 - 3) * 10 + 4 - 5, 600));
    EXPECT_EQ(drawn[2].b, QPoint((10 - 5) * 10 + 4 - 5, 500));
    for (const auto& l : drawn)
        EXPECT_EQ(l.color, colors::kLine);
}

TEST(ChartLines, DayLinesFindTheirDayWhateverItsTime)
{
    // The day's bar of a quote carried its time (10:05:00) when the line was drawn; the server's
    // bar of that day carries 0. A minute line keeps its exact time.
    const struct {
        const char16_t* record;
        const char* period;
        std::size_t lines;
    } cases[] = {
        {u"V|D|0|20240125|100500|||", "D", 1},  {u"L|D|4000|20240127|100500|5000|20240125|0", "D", 1},
        {u"V|M|0|20240125|100500|||", "M", 1},  {u"V|D|0|20240125|100500|||", "m1", 0},
        {u"V|m|0|20240125|100500|||", "m1", 0}, {u"V|D|0|20240124|100500|||", "D", 1},
        {u"V|D|0|20240101|0|||", "D", 0},
    };
    for (const auto& c : cases) {
        Pane pane;
        LinePane p = pane.Make();
        p.period = c.period;
        RecordingCanvas canvas;
        DrawChartLines(canvas, p, {*ChartLine::Parse(c.record)});
        EXPECT_EQ(canvas.Of(RecordingCanvas::Op::Line).size(), c.lines) << QString::fromUtf16(c.record).toStdString();
    }
}

TEST(ChartLines, LadderLinesThenTheirLabels)
{
    Pane pane;
    pane.ladder.limit = 2;
    RecordingCanvas canvas;
    DrawChartLines(canvas, pane.Make(), {*ChartLine::Parse(u"M|D|10000||||")});
    const auto lines = canvas.Of(RecordingCanvas::Op::Line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].a.y(), 0);    // buy 10,000
    EXPECT_EQ(lines[1].a.y(), -25);  // target 10,250, dotted, dark red
    EXPECT_TRUE(lines[1].dotted);
    EXPECT_EQ(lines[1].color, colors::kLadderTarget);
    EXPECT_EQ(lines[2].a.y(), 50);  // buy 9,500
    EXPECT_EQ(canvas.Texts(), (std::vector<QString>{"1차", "1목", "2차", "2목"}));
    // The boxes come last, so they cover the lines.
    EXPECT_EQ(canvas.items.back().op, RecordingCanvas::Op::Text);
    // Without a series only 'H' lines draw.
    RecordingCanvas bare;
    LinePane noSeries = pane.Make();
    noSeries.series = nullptr;
    DrawChartLines(bare, noSeries, {*ChartLine::Parse(u"M|D|10000||||"), *ChartLine::Parse(u"H|D|100||||")});
    EXPECT_EQ(bare.Texts(), (std::vector<QString>{"100"}));
}

}  // namespace
}  // namespace ovui::charts
