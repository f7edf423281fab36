// The chart windows' two hot paths, each against its honest baseline in the same run:
//  - a live quote on a minute chart (ApplyQuoteToSeries): the same tick at 1,000 and at 100,000
//    bars, so the ratio of the two says whether a tick's cost grows with the series;
//  - one screen of a candle pane over a volume pane (2,000 bars, three averages) painted through
//    the chart canvas, against a bare QPainter drawing the same bodies, wicks, volume bars and
//    average lines into the same image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <mutex>
#include <string>

#include "common/charts/CChartSeries.h"
#include "common/records/CPKT.h"
#include "common/ui/MarketColors.h"
#include "ui/charts/COVChartCandle.h"
#include "ui/charts/COVChartVolume.h"
#include "ui/charts/ChartModel.h"

namespace {

using namespace ovui::charts;

std::unique_ptr<ov::CChartSeries> MinuteSeries(int bars)
{
    std::string text;
    text.reserve(std::size_t(bars) * 48);
    for (int i = 0; i < bars; ++i) {
        const int close = 10000 + (i * 37) % 400;
        const std::string c = std::to_string(close);
        // Today's 09:00 bar is the newest; older ones carry older dates, the same minute.
        text += std::to_string(i == 0 ? 20240105 : 20240104 - i / 400) + "|90000|" + c + "|" + c + "|" + c + "|" + c +
                "|1000\n";
    }
    auto s = std::make_unique<ov::CChartSeries>(u"005930");
    s->ParseChartData(std::u16string(text.begin(), text.end()));
    s->CalcMovingAverages();
    s->SetViewRange(400, 0);
    return s;
}

void QuoteTick(benchmark::State& state)
{
    auto s = MinuteSeries(static_cast<int>(state.range(0)));
    ov::CPKT up, down;
    up.ParseFields(std::string_view("90030|2|10|0.1|10010||10000||10010||9990|+|3|5000"), '|');
    down.ParseFields(std::string_view("90031|5|10|0.1|9990||10000||10010||9990|-|3|5003"), '|');
    int last = 0;
    bool flip = false;
    for (auto _ : state) {
        // Alternating prices: every tick changes the price, so every tick rescales.
        const QuoteEffect e = ApplyQuoteToSeries(*s, flip ? up : down, "m1", true, 20240105, true, last);
        benchmark::DoNotOptimize(e);
        flip = !flip;
    }
}
BENCHMARK(QuoteTick)->Arg(1000)->Arg(100000);

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_charts";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

struct Screen {
    ov::CChartSeries series{u"005930"};
    COVChartCandle candle;
    COVChartVolume volume;
    QImage image{900, 600, QImage::Format_RGB32};
    Screen()
    {
        std::string text;
        for (int i = 0; i < 2400; ++i) {
            const int close = 50000 + (i * 137) % 3000, open = close + (i % 7 - 3) * 40;
            text += std::to_string(20240105 - i) + "|0|" + std::to_string(open) + "|" +
                    std::to_string(std::max(open, close) + 80) + "|" + std::to_string(std::min(open, close) - 80) +
                    "|" + std::to_string(close) + "|" + std::to_string(100000 + (i * 7919) % 90000) + "\n";
        }
        series.ParseChartData(std::u16string(text.begin(), text.end()));
        series.showMa5 = series.showMa20 = series.showMa60 = true;
        series.CalcMovingAverages();
        series.SetViewRange(2000, 0);
        candle.series = &series;
        candle.timeAxisHeight = 20;
        candle.resize(900, 420);
        volume.series = &series;
        volume.resize(900, 180);
    }
};

void PaintScreen(benchmark::State& state)
{
    App();
    Screen screen;
    for (auto _ : state) {
        QPainter p(&screen.image);
        QtChartCanvas top(p);
        screen.candle.Draw(top);
        p.translate(0, 420);
        QtChartCanvas bottom(p);
        screen.volume.Draw(bottom);
    }
}
BENCHMARK(PaintScreen)->Unit(benchmark::kMicrosecond);

// The same points with a bare QPainter: frame fills, 2,000 bodies and wicks, 2,000 volume bars,
// three polylines.
void PaintBare(benchmark::State& state)
{
    App();
    Screen screen;
    screen.candle.CalcLayout();
    screen.volume.CalcLayout();
    struct Shape {
        QRect body, volume;
        QLine wick;
        bool up;
    };
    std::vector<Shape> shapes;
    std::vector<QPoint> lines[3];
    {
        std::scoped_lock hold(screen.series);
        for (int i = 1999, k = 0; i >= 0; --i, ++k) {
            const ov::TICK& b = *screen.series.GetTickAt(i);
            const PaneLayout& l = screen.candle.Layout();
            const int x = static_cast<int>(l.BarX(k)), r = std::max(static_cast<int>(x + l.barWidth), x + 1);
            const int yo = screen.candle.ValueToY(b.open), yc = screen.candle.ValueToY(b.close);
            shapes.push_back({QRect(QPoint(x, std::min(yo, yc)), QPoint(r, std::max(yo, yc) + 1)),
                              QRect(QPoint(x, 420 + screen.volume.ValueToY(b.volume)), QPoint(r, 600)),
                              QLine(x, screen.candle.ValueToY(b.high), x, screen.candle.ValueToY(b.low)),
                              b.close >= b.open});
            const double ma[3] = {b.ma5, b.ma20, b.ma60};
            for (int m = 0; m < 3; ++m)
                if (ma[m] > 0)
                    lines[m].emplace_back(x, screen.candle.ValueToY(static_cast<std::int64_t>(ma[m])));
        }
    }
    for (auto _ : state) {
        QPainter p(&screen.image);
        p.fillRect(0, 0, 900, 420, Qt::white);
        p.fillRect(0, 420, 900, 180, Qt::white);
        for (const Shape& s : shapes) {
            const QColor c = s.up ? ov::colors::kRise : ov::colors::kFall;
            p.fillRect(s.body, c);
            p.setPen(c);
            p.drawLine(s.wick);
            p.fillRect(s.volume, c);
        }
        for (int m = 0; m < 3; ++m) {
            p.setPen(colors::kMa[m]);
            p.drawPolyline(lines[m].data(), static_cast<int>(lines[m].size()));
        }
    }
}
BENCHMARK(PaintBare)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
