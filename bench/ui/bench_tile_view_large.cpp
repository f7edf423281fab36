// A category of 2,500 stocks in the tile view.
//  - BM_IdleTileView2500: the view shown with 2,500 tiles and left alone (no cursor over it); the
//    process's CPU per second of the Qt event loop. Baseline BM_IdleEmptyWindow: an empty window
//    of the same size, the same loop, in the same run. Goal: at most 1.2x.
//  - BM_FirstShowTiles2500: a fresh view (its pool empty) shown, the 2,500 records given to it and
//    the view painted: the time the GUI thread is blocked the first time such a category shows.
//    Baseline BM_BareTileFaces2500: a bare QPainter painting the same 2,500 tile faces (frames,
//    60 bars with volumes, the strip and the two text lines) one after another into one tile-sized
//    image. Goal: at most 3x (and under 100 ms). Where its wall time goes (the GUI thread, as the
//    scheduler counts it, per iteration): cpu_ms on a core, run_queue_ms ready but waiting for a
//    core (the machine's load), blocked_ms the rest (reads, pages brought in, waits); with
//    minor_faults, major_faults and blocking_waits.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/support/CpuMeter.h"
#include "bench/ui/TileBenchFixture.h"
#include "common/ui/MarketColors.h"
#include "common/ui/tiles/COVTile.h"

namespace {

using namespace ov::tiles;
using ov::TICK;
constexpr int kW = 1920, kH = 1080;
constexpr int kTiles = 2500;
constexpr int kIdleMs = 200;

using ov::grid::NoStocksHub;
using tilebench::Fixture;

const std::vector<std::shared_ptr<const TileData>>& Records()
{
    static const auto records = [] {
        std::vector<std::shared_ptr<const TileData>> r;
        for (int i = 0; i < kTiles; ++i)
            r.push_back(Fixture(i));
        return r;
    }();
    return records;
}

// Runs the event loop for kIdleMs per iteration; reports the process's CPU per second of it.
void IdleLoop(benchmark::State& state)
{
    std::int64_t cpu = 0, wall = 0;
    for (auto _ : state) {
        const std::int64_t c0 = ovbench::ProcessCpuNs();
        const std::int64_t w0 = ovbench::ClockNs(CLOCK_MONOTONIC);
        QEventLoop loop;
        QTimer::singleShot(kIdleMs, &loop, &QEventLoop::quit);
        loop.exec();
        const std::int64_t dw = ovbench::ClockNs(CLOCK_MONOTONIC) - w0;
        cpu += ovbench::ProcessCpuNs() - c0;
        wall += dw;
        state.SetIterationTime(static_cast<double>(dw) / 1e9);
    }
    state.counters["cpu_ms_per_s"] = wall > 0 ? static_cast<double>(cpu) / 1e6 / (static_cast<double>(wall) / 1e9) : 0;
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void BM_IdleTileView2500(benchmark::State& state)
{
    NoStocksHub hub;
    COVTile view(hub);
    view.resize(kW, kH);
    view.show();
    view.Rebuild(Records(), ov::category::kSurge);
    Settle();
    IdleLoop(state);
    state.counters["tiles"] = static_cast<double>(view.Records().size());
}
BENCHMARK(BM_IdleTileView2500)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_IdleEmptyWindow(benchmark::State& state)
{
    QWidget window;
    window.resize(kW, kH);
    window.show();
    Settle();
    IdleLoop(state);
}
BENCHMARK(BM_IdleEmptyWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FirstShowTiles2500(benchmark::State& state)
{
    NoStocksHub hub;
    const auto& records = Records();
    double wallNs = 0, cpuNs = 0, queueNs = 0, minor = 0, major = 0, waits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<COVTile>(hub);
        view->resize(kW, kH);
        view->show();
        Settle();
        state.ResumeTiming();
        const auto w0 = std::chrono::steady_clock::now();
        const ovbench::ThreadSched s0 = ovbench::ThreadSchedNow();
        view->Rebuild(records, ov::category::kSurge);
        view->repaint();
        const ovbench::ThreadSched s1 = ovbench::ThreadSchedNow();
        wallNs += double((std::chrono::steady_clock::now() - w0).count());
        cpuNs += double(s1.cpuNs - s0.cpuNs);
        queueNs += double(s1.runQueueNs - s0.runQueueNs);
        minor += double(s1.minorFaults - s0.minorFaults);
        major += double(s1.majorFaults - s0.majorFaults);
        waits += double(s1.voluntarySwitches - s0.voluntarySwitches);
        state.PauseTiming();
        view.reset();
        Settle();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["cpu_ms"] = cpuNs / n / 1e6;
    state.counters["run_queue_ms"] = queueNs / n / 1e6;
    state.counters["blocked_ms"] = (wallNs - cpuNs - queueNs) / n / 1e6;
    state.counters["minor_faults"] = minor / n;
    state.counters["major_faults"] = major / n;
    state.counters["blocking_waits"] = waits / n;
    state.counters["tiles"] = kTiles;
}
BENCHMARK(BM_FirstShowTiles2500)->Unit(benchmark::kMillisecond);

void BM_BareTileFaces2500(benchmark::State& state)
{
    const auto& records = Records();
    const TileAreas areas = LayoutTile(kTileWidth, kTileHeight, false);
    QImage image(kTileWidth, kTileHeight, QImage::Format_RGB32);
    const QFont font(QStringLiteral("NanumGothic"), 9);
    for (auto _ : state) {
        for (const auto& record : records) {
            const TileData& d = *record;
            QPainter p(&image);
            p.fillRect(image.rect(), QColor(218, 218, 218));
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            p.drawRect(QRect(QPoint(areas.priceBox.left, areas.priceBox.top),
                             QPoint(areas.priceBox.right - 1, areas.priceBox.bottom - 1)));
            p.drawRect(QRect(QPoint(areas.volumeBox.left, areas.volumeBox.top),
                             QPoint(areas.volumeBox.right - 1, areas.volumeBox.bottom - 1)));
            p.setBrush(Qt::NoBrush);
            tilebench::PaintBareBars(p, d, areas, QPoint(0, 0));
            const int w = StripCellWidth(kTileWidth);
            for (int i = 0; i < 10; ++i)
                p.fillRect(QRect(2 + i * (w + 1), kTileHeight - 11, w, 10), QColor(255, 0, 0, 25 * i));
            p.setFont(font);
            p.setPen(QColor(50, 50, 50));
            const int ty = areas.volumeBox.bottom + 2;
            p.drawText(QRect(1, ty, kTileWidth - 2, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdU16String(d.hname));
            p.setPen(ov::colors::kRise);
            p.drawText(QRect(1, ty + 17, kTileWidth - 2, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(d.quote->price));
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["tiles"] = kTiles;
}
BENCHMARK(BM_BareTileFaces2500)->Unit(benchmark::kMillisecond);

}  // namespace

OV_TILE_BENCHMARK_MAIN()
