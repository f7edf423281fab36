// Painting a full tile view: as many tiles as fit a 1920 x 1080 view (by the tile view's own
// placement), each with 60 daily bars, volumes, averages and the information line, rendered into
// an image. Baseline: a bare QPainter drawing only the same bars and volume bars at the same
// places into an image of the same size, in the same run. The ratio is what the tiles' frames,
// texts, strip and window composition cost on top of the bars themselves.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "bench/ui/TileBenchFixture.h"
#include "common/ui/tiles/COVTile.h"

namespace {

using namespace ov::tiles;
using ov::TICK;
constexpr int kW = 1920, kH = 1080;

using ov::grid::NoStocksHub;
using tilebench::Fixture;

// How many 145 x 170 tiles fit the view whole.
int TilesThatFit()
{
    int content = 0;
    const std::vector<Box> cells = PlaceTiles(1000, kW, kTileHeight, 0, 0, &content);
    int n = 0;
    while (n < static_cast<int>(cells.size()) && cells[n].bottom <= kH)
        ++n;
    return n;
}

void BM_TileViewPaint(benchmark::State& state)
{
    NoStocksHub hub;
    COVTile view(hub);
    view.resize(kW, kH);
    std::vector<std::shared_ptr<const TileData>> records;
    const int n = TilesThatFit();
    for (int i = 0; i < n; ++i)
        records.push_back(Fixture(i));
    view.Rebuild(records, ov::category::kSurge);
    QImage image(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["tiles"] = n;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TileViewPaint)->Unit(benchmark::kMillisecond);

void BM_BareBarsPaint(benchmark::State& state)
{
    const int n = TilesThatFit();
    std::vector<std::shared_ptr<const TileData>> records;
    for (int i = 0; i < n; ++i)
        records.push_back(Fixture(i));
    int content = 0;
    const std::vector<Box> cells = PlaceTiles(n, kW, kTileHeight, 0, 0, &content);
    const TileAreas areas = LayoutTile(kTileWidth, kTileHeight, false);
    QImage image(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(image.rect(), QColor(218, 218, 218));
        for (int t = 0; t < n; ++t) {
            tilebench::PaintBareBars(p, *records[t], areas, QPoint(cells[t].left, cells[t].top));
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["tiles"] = n;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BareBarsPaint)->Unit(benchmark::kMillisecond);

}  // namespace

OV_TILE_BENCHMARK_MAIN()
