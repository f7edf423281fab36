// The order book's ratio mini chart: the 3015 reply, live samples, time and ratio mapping and the
// scale of a short window.
#include <gtest/gtest.h>

#include "platform/testing/OffscreenWindow.h"
#include "ui/charts/CPXRChartSimpleV.h"

namespace ovui::charts {
namespace {

ov::Packet Reply(int kind, const char16_t* data)
{
    ov::Packet p(kind);
    p.AddTag("DATA", data);
    return p;
}

TEST(MiniChart, ReplyAndLiveSamples)
{
    ovp::test::Offscreen<CPXRChartSimpleV> chart(QSize(260, 400), [] { return 20240105; });
    // Before any reply a live sample is not kept.
    chart->AddSample(90000, 10, 20);
    EXPECT_TRUE(chart->Samples().empty());
    // Short keys and small numbers are skipped; the time is the key's last six digits.
    chart->OnPxrPacket(Reply(3015, u"20240105090000|300|100\n2024010509|1|1\n999|1|1\n20240105093000|100|100\n"));
    auto s = chart->Samples();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].time, 90000);
    EXPECT_EQ(s[0].askTotal, 300);
    EXPECT_EQ(s[0].bidTotal, 100);
    EXPECT_EQ(s[1].time, 93000);
    // Another kind leaves the samples; a live sample must be later than the last.
    chart->OnPxrPacket(Reply(3014, u"20240105100000|1|1\n"));
    chart->AddSample(93000, 5, 6);
    EXPECT_EQ(chart->Samples().size(), 2u);
    chart->AddSample(93001, 5, 6);
    s = chart->Samples();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2].key, "20240105093001");
    EXPECT_EQ(s[2].askTotal, 5);
    EXPECT_EQ(s[2].bidTotal, 6);
}

TEST(MiniChart, TimeToYAndRatioToX)
{
    ovp::test::Offscreen<CPXRChartSimpleV> chart(QSize(260, 400), [] { return 20240105; });
    const int top = CPXRChartSimpleV::topMargin;
    struct T {
        int time, y;
    } times[] = {{90000, top + 1},
                 {123000, top + (400 - top) / 2 + 1},
                 {160000, 400 + 1},
                 {85959, top + 1},  // before 09:00: at the top, not above the chart
                 {170000, 400 + 1}};
    for (const T& t : times)
        EXPECT_EQ(chart->TimeToY(t.time), t.y) << t.time;
    const int unit = chart->unitWidth, centre = chart->centreX;
    ASSERT_EQ(unit, 20);
    struct R {
        long long a, b;
        int x;
    } ratios[] = {{300, 100, centre - 3 * unit},
                  {100, 300, centre + 3 * unit},
                  {100, 100, centre - 1},
                  {0, 0, centre - 1},
                  {0, 5, centre + 5 * unit},
                  {100, 1000, 259},
                  {1000, 100, 21},
                  {100, 101, centre + 1 * unit}};
    for (const R& r : ratios)
        EXPECT_EQ(chart->RatioToX(r.a, r.b), r.x) << r.a << "/" << r.b;
    RecordingCanvas canvas;
    chart->OnPxrPacket(Reply(3015, u"20240105090000|300|100\n20240105090100|100|300\n"));
    chart->DrawSamples(canvas);
    const auto lines = canvas.Of(RecordingCanvas::Op::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].color, CPXRChartSimpleV::kAsksOver);
    EXPECT_EQ(lines[0].b.x(), centre + 3 * unit);
    EXPECT_EQ(lines[1].color, CPXRChartSimpleV::kBidsOver);
}

TEST(MiniChart, AShortWindowScalesItsChart)
{
    EXPECT_DOUBLE_EQ(CPXRChartSimpleV::ScaleFor(150), 0.75);
    EXPECT_DOUBLE_EQ(CPXRChartSimpleV::ScaleFor(199), 0.995);
    EXPECT_DOUBLE_EQ(CPXRChartSimpleV::ScaleFor(200), 1.0);
    ovp::test::Offscreen<CPXRChartSimpleV> chart(QSize(130, 150), [] { return 20240105; });
    chart->OnPxrPacket(Reply(3015, u"20240105150000|300|100\n"));
    const QImage shot = chart.Grab();
    // The 15:00 sample lies near the bottom of a 200-px chart: at 3/4 of that in this window.
    const int y = static_cast<int>(chart->TimeToY(150000) * 0.75);
    EXPECT_EQ(shot.pixelColor(chart->centreX + 5, y), CPXRChartSimpleV::kAsksOver);
}

}  // namespace
}  // namespace ovui::charts
