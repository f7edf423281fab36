// The chart panes drawn on a recording canvas: candle and volume colours, the moving-average
// lines, the O chart's bars, hit cells, lines and trial recount, and the reverse chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include <QApplication>
#include <QMouseEvent>

#include "common/charts/CChartSeries.h"
#include "common/ui/MarketColors.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/charts/COVChartCandle.h"
#include "ui/charts/COVChartOV.h"
#include "ui/charts/COVChartPXR.h"
#include "ui/charts/COVChartVolume.h"
#include "ui/charts/ChartDrawing.h"
#include "ui/charts/tests/ChartTestHost.h"

namespace ovui::charts {
namespace {

using Op = RecordingCanvas::Op;
using test::U;

// Bars "open|high|low|close|volume" oldest first, dated from 2024-01-02 on, all shown.
void Load(ov::CChartSeries& s, const std::vector<std::array<int, 5>>& oldestFirst)
{
    std::string text;
    int n = static_cast<int>(oldestFirst.size());
    for (int i = n - 1; i >= 0; --i) {
        const auto& b = oldestFirst[static_cast<std::size_t>(i)];
        text += std::to_string(20240102 + i) + "|0|" + std::to_string(b[0]) + "|" + std::to_string(b[1]) + "|" +
                std::to_string(b[2]) + "|" + std::to_string(b[3]) + "|" + std::to_string(b[4]) + "\n";
    }
    s.ParseChartData(U(text));
    s.CalcMovingAverages();
    s.SetViewRange(n, 0);
}

std::vector<QColor> BodyColors(const RecordingCanvas& c, const Box& frame)
{
    std::vector<QColor> out;
    for (const auto& i : c.Of(Op::Fill))
        if (i.box.Width() < frame.Width() && i.box.top >= frame.top)
            out.push_back(i.color);
    return out;
}

template <class Pane>
struct Drawn {
    ov::CChartSeries series{u"005930"};
    ovp::test::Offscreen<Pane> pane;
    RecordingCanvas canvas;
    explicit Drawn(QSize size = {378, 200})
    {
        pane->resize(size);
        pane->series = &series;
    }
    void Draw()
    {
        canvas.items.clear();
        pane->Draw(canvas);
    }
};

TEST(CandlePane, ColoursByDirectionAndADojiKeepsThePreviousOne)
{
    Drawn<COVChartCandle> d;
    d.series.showMa5 = d.series.showMa20 = false;
    // Rise, fall, doji, rise, doji.
    Load(d.series, {{100, 110, 90, 105, 1},
                    {105, 106, 95, 96, 1},
                    {96, 99, 94, 96, 1},
                    {96, 101, 95, 100, 1},
                    {100, 100, 100, 100, 1}});
    d.Draw();
    const auto bodies = BodyColors(d.canvas, d.pane->Layout().frame);
    // Axis and frame fills come first; the last five fills are the bodies.
    ASSERT_GE(bodies.size(), 5u);
    const std::vector<QColor> last(bodies.end() - 5, bodies.end());
    EXPECT_EQ(last, (std::vector<QColor>{ov::colors::kRise, ov::colors::kFall, ov::colors::kFall, ov::colors::kRise,
                                         ov::colors::kRise}));
    // A flat candle is one pixel high.
    const auto fills = d.canvas.Of(Op::Fill);
    EXPECT_EQ(fills.back().box.Height(), 1);
}

TEST(CandlePane, AShortSeriesStandsAtTheRightAtANormalWidthAndAZoomKeepsItsPitch)
{
    // One bar of a new 3-minute chart is a candle of normal width at the right, not a box across
    // the plot; three bars stand beside it. Zoomed into a longer series the bars fill the plot.
    struct Case {
        int bars, viewEnd;
        bool fewAtRight;
    };
    for (const Case c : {Case{1, 1, true}, Case{3, 3, true}, Case{100, 2, false}}) {
        SCOPED_TRACE(c.bars);
        Drawn<COVChartCandle> d;
        d.series.showMa5 = d.series.showMa20 = false;
        std::vector<std::array<int, 5>> bars(std::size_t(c.bars), std::array<int, 5>{100, 110, 90, 105, 1});
        Load(d.series, bars);
        d.series.SetViewRange(c.viewEnd, 0);
        d.Draw();
        const PaneLayout& l = d.pane->Layout();
        const auto fills = d.canvas.Of(Op::Fill);
        const Box body = fills.back().box;  // the newest candle's body
        if (c.fewAtRight) {
            EXPECT_DOUBLE_EQ(l.pitch, kMaxFewBarsPitch);
            EXPECT_EQ(body.Width(), static_cast<int>(kMaxFewBarsPitch) - 1);
            EXPECT_LE(l.plot.right - body.right, 1);
            EXPECT_EQ(d.pane->TickAtX(body.left + 2), d.series.GetTickAt(0));
            EXPECT_EQ(d.pane->TickAtX(l.plot.right - c.bars * 15 - 20), nullptr) << "left of the bars lies no bar";
        } else {
            EXPECT_DOUBLE_EQ(l.pitch, static_cast<double>(l.plot.Width()) / 2);
        }
    }
}

TEST(CandlePane, MovingAverageLinesBridgeBarsWithoutOne)
{
    Drawn<COVChartCandle> d;
    std::vector<std::array<int, 5>> bars;
    for (int i = 0; i < 8; ++i)
        bars.push_back({100 + i, 100 + i, 100 + i, 100 + i, 10});
    Load(d.series, bars);
    d.Draw();
    const auto lines = d.canvas.Of(Op::Polyline);
    // MA5 and MA20 are shown; only MA5 has values (on the 3 newest bars), MA20 draws an empty line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].color, colors::kMa[0]);
    EXPECT_EQ(lines[0].points.size(), 3u);
    EXPECT_TRUE(lines[1].points.empty());
    // The legend names the averages shown.
    const auto texts = d.canvas.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "5"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "20"), texts.end());
}

TEST(CandlePane, MeasureLabelsAndValuesUnderAPoint)
{
    EXPECT_EQ(COVBaseChart::MeasureLabels(10000, 10500), std::make_pair(QString("10,000(5.00%)"), QString("10,500")));
    EXPECT_EQ(COVBaseChart::MeasureLabels(12000, 9000), std::make_pair(QString("12,000(-25.00%)"), QString("9,000")));
    // An O chart or an empty pane reads 0 at its anchor: no percentage from it.
    EXPECT_EQ(COVBaseChart::MeasureLabels(0, 500), std::make_pair(QString("0"), QString("500")));
    Drawn<COVChartCandle> d;
    Load(d.series, {{10000, 10500, 9900, 10400, 1}});
    d.Draw();
    const Box& plot = d.pane->Layout().plot;
    EXPECT_EQ(d.pane->ValueAtPoint(0, plot.top), d.series.maxPrice);
    EXPECT_EQ(d.pane->ValueAtPoint(0, plot.bottom), d.series.minPrice);
    int index = -1;
    EXPECT_EQ(d.pane->TickAtX(plot.left + 1, &index), d.series.GetTickAt(0));
    EXPECT_EQ(index, 0);
}

TEST(CandlePane, AMeasuringDragDrawsOverOneSnapshotUntilTheDataRepaints)
{
    Drawn<COVChartCandle> d;
    Load(d.series, {{10000, 10500, 9900, 10400, 1}, {10400, 10600, 10000, 10100, 1}});
    d.pane->measureWithMouse = true;
    d.pane.Grab();
    const Box plot = d.pane->Layout().plot;
    const QPoint anchor(plot.left + 100, plot.top + plot.Height() / 2), left(plot.left + 20, plot.top + 10);
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), d.pane->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(d.pane.get(), &e);
    };
    // The press takes the snapshot (one draw); the moves with the button held draw over it.
    const int before = d.pane->drawCount;
    mouse(QEvent::MouseButtonPress, anchor, Qt::LeftButton);
    EXPECT_TRUE(d.pane->Measuring());
    EXPECT_EQ(d.pane->MeasureAnchor(), anchor);
    EXPECT_EQ(d.pane->drawCount, before + 1);
    for (int dx : {30, 60, -80}) {
        mouse(QEvent::MouseMove, anchor + QPoint(dx, -20), Qt::LeftButton);
        d.pane.Grab();
    }
    EXPECT_EQ(d.pane->drawCount, before + 1);
    // The end point left of the anchor: the anchor's label right of it, the end's left of the end.
    EXPECT_EQ(d.pane->MeasureLast(), anchor + QPoint(-80, -20));
    EXPECT_EQ(d.pane->measureLabelRect1.left(), anchor.x() + 2);
    EXPECT_EQ(d.pane->measureLabelRect2.right() + 1, anchor.x() - 80 - 2);
    EXPECT_EQ(d.pane->measureLabelRect1.center().y(), anchor.y() - 1);
    // The line is on screen in the measuring colour.
    const QImage shot = d.pane->grab().toImage();
    const QPoint mid = anchor + QPoint(-40, -10);
    bool lineSeen = false;
    for (int dy = -1; dy <= 1; ++dy)
        lineSeen |= shot.pixelColor(mid.x(), mid.y() + dy) == colors::kLine;
    EXPECT_TRUE(lineSeen);
    // Moving without the button, or after the data repaints, draws no line.
    d.pane->InvalidateChart();
    EXPECT_FALSE(d.pane->Measuring());
    mouse(QEvent::MouseMove, anchor + QPoint(10, 10), Qt::NoButton);
    d.pane.Grab();
    EXPECT_GT(d.pane->drawCount, before + 1);
    // A pane the owner did not give the tool to measures nothing on a press.
    d.pane->measureWithMouse = false;
    mouse(QEvent::MouseButtonPress, anchor, Qt::LeftButton);
    EXPECT_FALSE(d.pane->Measuring());
}

TEST(VolumePane, UpOnlyWhenTheVolumeGrew)
{
    Drawn<COVChartVolume> d;
    Load(d.series, {{1, 1, 1, 1, 100}, {1, 1, 1, 1, 200}, {1, 1, 1, 1, 200}, {1, 1, 1, 1, 150}});
    d.Draw();
    const auto bodies = BodyColors(d.canvas, d.pane->Layout().frame);
    ASSERT_GE(bodies.size(), 4u);
    // The oldest compares with itself: equal, down.
    EXPECT_EQ(std::vector<QColor>(bodies.end() - 4, bodies.end()),
              (std::vector<QColor>{ov::colors::kFall, ov::colors::kRise, ov::colors::kFall, ov::colors::kFall}));
}

TEST(VolumePane, EmptyOrZeroHeightDrawsWithoutFault)
{
    Drawn<COVChartVolume> d(QSize(378, 2));
    Load(d.series, {{1, 1, 1, 1, 100}, {1, 1, 1, 1, 200}});
    d.Draw();
    EXPECT_EQ(d.pane->ValueAtPoint(10, 10), d.series.maxVolume);
    Drawn<COVChartCandle> c(QSize(100, 1));
    Load(c.series, {{1000000, 1100000, 900000, 1000000, 1}});
    c.Draw();
    EXPECT_EQ(c.pane->ValueAtPoint(0, 0), c.series.maxPrice);
}

TEST(OChartPane, BarsCellsAndLines)
{
    Drawn<COVChartOV> d;
    // Closes 1000, then days whose high and low move 2.0 / 0.5 %, -0.5 / -3.0 % and 3.0 / -3.0 %.
    Load(d.series, {{1000, 1000, 1000, 1000, 1},
                    {1000, 1020, 1005, 1000, 1},
                    {1000, 995, 970, 1000, 1},
                    {1000, 1030, 970, 1000, 1}});
    d.Draw();
    const PaneLayout& l = d.pane->Layout();
    const int half = l.plot.Height() / 2, zero = l.plot.top + half;
    auto h = [&](double pct) { return std::max(1, static_cast<int>(half * pct / 7)); };
    struct Fill {
        int top, bottom;
        QColor color;
    };
    std::vector<Fill> bars;
    for (const auto& i : d.canvas.Of(Op::Fill)) {
        if (i.box.top >= l.plot.top && i.box.bottom <= l.plot.bottom)
            bars.push_back({i.box.top, i.box.bottom, i.color});
    }
    // The oldest bar (0 %, 0 %): a 1-px down bar and a neutral sliver; then 2.0 / 0.5.
    ASSERT_GE(bars.size(), 6u);
    EXPECT_EQ(bars[2].color, ov::colors::kRise);
    EXPECT_EQ(bars[2].top, zero - h(2.0));
    EXPECT_EQ(bars[3].color, COVChartOV::kNeutral);
    EXPECT_EQ(bars[3].top, zero - h(0.5) + 1);
    // -0.5 / -3.0: blue down to -3 %, grey to -0.5 %.
    EXPECT_EQ(bars[4].color, ov::colors::kFall);
    EXPECT_EQ(bars[4].bottom, zero + h(3.0));
    EXPECT_EQ(bars[5].color, COVChartOV::kNeutral);
    EXPECT_EQ(bars[5].bottom, zero + h(0.5));
    // Exactly 3 % and -3 % mark no cell.
    EXPECT_EQ(d.pane->hitsTarget, 0);
    EXPECT_EQ(d.pane->hitsStop, 0);
}

TEST(OChartPane, TrialRecountLeavesTheLines)
{
    Drawn<COVChartOV> d;
    Load(d.series, {{1000, 1000, 1000, 1000, 1},
                    {1000, 1020, 990, 1000, 1},
                    {1000, 1010, 960, 1000, 1},
                    {1000, 1040, 995, 1000, 1}});
    d.Draw();
    EXPECT_EQ(d.pane->hitsTarget, 1);  // 4 % > 3 %
    EXPECT_EQ(d.pane->hitsStop, 1);    // -4 % < -3 %
    const auto linesBefore = d.canvas.Of(Op::Line);
    d.pane->RecountHits(1.5);
    d.Draw();
    EXPECT_EQ(d.pane->hitsTarget, 2);  // 2 % and 4 % pass 1.5 %
    EXPECT_EQ(d.pane->hitsStop, 1);
    EXPECT_DOUBLE_EQ(d.pane->targetPct, 3.0);
    const auto linesAfter = d.canvas.Of(Op::Line);
    ASSERT_EQ(linesBefore.size(), linesAfter.size());
    EXPECT_EQ(linesBefore.back().a, linesAfter.back().a);
    d.pane->RecountHits(-0.5);
    d.Draw();
    EXPECT_EQ(d.pane->hitsTarget, 1);
    EXPECT_EQ(d.pane->hitsStop, 2);  // -1 % and -4 %; -0.5 % is not below -0.5 %
    d.pane->ClearTrial();
    d.Draw();
    EXPECT_EQ(d.pane->hitsStop, 1);
}

TEST(OChartPane, TooManyBarsDrawOnlyTheOutline)
{
    Drawn<COVChartOV> d;
    std::u16string text;
    for (int i = 0; i < 40001; ++i)
        text += u"20240102|0|1|1|1|1|1\n";
    d.series.ParseChartData(text);
    d.series.SetViewRange(100, 0);
    d.Draw();
    EXPECT_EQ(d.canvas.Of(Op::Frame).size(), 1u);
    for (const auto& i : d.canvas.Of(Op::Fill))
        EXPECT_FALSE(i.color == ov::colors::kRise || i.color == COVChartOV::kTargetCell);
}

TEST(PxrPane, BarsHangFromTheTop)
{
    Drawn<COVChartPXR> d;
    d.series.ParseChartData(U("20240105|370|0|0|0|0|0\n20240104|100|0|0|0|0|0\n20240103|200|0|0|0|0|0\n"));
    d.series.SetViewRange(3, 0);
    d.Draw();
    const PaneLayout& l = d.pane->Layout();
    std::vector<RecordingCanvas::Item> bars;
    for (const auto& i : d.canvas.Of(Op::Fill))
        if (i.box.top == l.plot.top && i.box.Width() < l.plot.Width())
            bars.push_back(i);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[2].box.bottom, l.plot.bottom);
    EXPECT_EQ(bars[0].color, ov::colors::kFall);
    EXPECT_EQ(bars[1].color, ov::colors::kFall);
    EXPECT_EQ(bars[2].color, ov::colors::kRise);
    EXPECT_EQ(d.pane->ValueAtClient(l.plot.bottom), 370);
    EXPECT_EQ(d.pane->ValueAtClient(0), 0);
}

}  // namespace
}  // namespace ovui::charts
