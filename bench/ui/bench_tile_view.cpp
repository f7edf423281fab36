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

#include "common/ui/tiles/COVTile.h"

namespace {

using namespace ov::tiles;
using ov::TICK;
constexpr int kW = 1920, kH = 1080;

class NullHub : public ov::grid::GridHub {
public:
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view) const override { return nullptr; }
    bool IsFavorite(std::u16string_view) const override { return false; }
    bool IsClosePriceStock(std::u16string_view) const override { return false; }
    void SetContextStock(std::u16string_view, int) override {}
};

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

std::shared_ptr<const TileData> Fixture(int i)
{
    auto d = std::make_shared<TileData>();
    d->valid = 1;
    d->shcode = u"0" + std::u16string(1, char16_t(u'0' + i % 10)) + u"0000";
    d->hname = u"종목" + std::u16string(1, char16_t(u'A' + i % 26));
    d->pxrYmd = u"10,50,90,130,170,210,250,30,70,110";
    int price = 10000 + 37 * i;
    d->minPrice = 1 << 30;
    for (int b = 0; b < 60; ++b) {
        TICK t;
        t.date = 20261214 - b;
        t.prevClose = price;
        t.open = price;
        t.close = price + ((b * 7 + i) % 11 - 5) * 10;
        t.high = std::max(t.open, t.close) + 30;
        t.low = std::min(t.open, t.close) - 30;
        t.volume = 1000 + (b * 131 + i * 17) % 5000;
        t.ma5 = price;
        t.ma20 = price - 20;
        d->maxPrice = std::max(d->maxPrice, t.high);
        d->minPrice = std::min(d->minPrice, t.low);
        d->maxVolume = std::max(d->maxVolume, t.volume);
        d->bars.push_back(t);
        price = t.close;
    }
    d->barCount = 60;
    ov::CPKT q;
    q.price = price;
    q.change = 120;
    q.sign = 2;
    d->quote = q;
    return d;
}

void BM_TileViewPaint(benchmark::State& state)
{
    NullHub hub;
    COVTile view(hub);
    view.resize(kW, kH);
    std::vector<std::shared_ptr<const TileData>> records;
    const int n = TilesThatFit();
    for (int i = 0; i < n; ++i)
        records.push_back(Fixture(i));
    view.Rebuild(records, 3004);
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
            const TileData& d = *records[t];
            const Box plot = areas.pricePlot, vplot = areas.volumePlot;
            const int ox = cells[t].left, oy = cells[t].top;
            const int pitch = BarPitch(plot.Width(), 60, 2);
            const double range = d.maxPrice - d.minPrice;
            int x = ox + plot.left;
            for (int i = 59; i >= 0; --i) {
                const TICK& b = d.bars[i];
                auto y = [&](int v) {
                    return oy + plot.top + static_cast<int>(plot.Height() * (d.maxPrice - v) / range);
                };
                const QColor c = b.open > b.close ? QColor(0, 0, 255) : QColor(255, 0, 0);
                p.fillRect(QRect(x + 1, y(std::max(b.open, b.close)), pitch - 1,
                                 std::max(1, y(std::min(b.open, b.close)) - y(std::max(b.open, b.close)))),
                           c);
                p.setPen(c);
                p.drawLine(x + pitch / 2, y(b.high), x + pitch / 2, y(b.low));
                const int vtop =
                    oy + vplot.top + static_cast<int>(vplot.Height() * (d.maxVolume - b.volume) / d.maxVolume);
                p.fillRect(QRect(QPoint(x + 1, vtop), QPoint(x + pitch - 1, oy + vplot.bottom)), c);
                x += pitch;
            }
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["tiles"] = n;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BareBarsPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
