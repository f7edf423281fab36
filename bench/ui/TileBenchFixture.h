/*
 * Builds repeatable tile records and draws their bars with plain painter calls, giving the tile
 * benchmarks a bare drawing to compare with. Fixture computes each value from the index alone, so
 * equal indexes give equal records. While adding bars it also gathers the price and volume
 * extremes, which PaintBareBars later uses as its scales. The macro supplies the program entry and
 * leaves a platform already set in the environment as it is.
 */
#pragma once
// What the tile-view benchmarks share: a hub that knows no stock, and record i of a category,
// with 60 daily bars, volumes, averages, a strip and a quote.
#include <algorithm>
#include <memory>
#include <string>

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "common/ui/grid/GridRecords.h"
#include "common/ui/tiles/TileModel.h"

namespace tilebench {

inline std::shared_ptr<const ov::tiles::TileData> Fixture(int i)
{
    auto d = std::make_shared<ov::tiles::TileData>();
    d->valid = 1;
    d->order = i;
    std::u16string code = u"000000";
    // Digits are written from the right over the zeros: 42 gives 000042, 0 leaves all zeros, and
    // an index beyond six digits keeps its low six.
    for (int k = 5, v = i; k >= 0 && v > 0; --k, v /= 10)
        code[static_cast<std::size_t>(k)] = static_cast<char16_t>(u'0' + v % 10);
    d->shcode = code;
    d->hname = u"종목" + std::u16string(1, char16_t(u'A' + i % 26));
    d->pxrYmd = u"10,50,90,130,170,210,250,30,70,110";
    int price = 10000 + 37 * i;
    // Starts above the prices made here, so the first bar's low replaces it.
    d->minPrice = 1 << 30;
    for (int b = 0; b < 60; ++b) {
        ov::TICK t;
        t.date = 20261214 - b;
        t.prevClose = price;
        t.open = price;
        // The move runs from -50 to +50 in tens. Since 7 and 11 share no factor, eleven bars in a
        // row take each move once and sum to zero, so the price does not drift. For i = 0 the
        // first moves are -50, +20, -20.
        t.close = price + ((b * 7 + i) % 11 - 5) * 10;
        // The 30 added on both sides keeps high above low even when open equals close, so the
        // painter never divides by a zero price range.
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

// The bare baselines' drawing of a tile's 60 bars and volume bars, the tile at `origin`.
inline void PaintBareBars(QPainter& p, const ov::tiles::TileData& d, const ov::tiles::TileAreas& areas, QPoint origin)
{
    const ov::tiles::Box plot = areas.pricePlot, vplot = areas.volumePlot;
    const int ox = origin.x(), oy = origin.y();
    const int pitch = ov::tiles::BarPitch(plot.Width(), 60, 2);
    const double range = d.maxPrice - d.minPrice;
    int x = ox + plot.left;
    // Bar 0 has the highest date, so counting down puts it rightmost. The record must hold at
    // least 60 bars.
    for (int i = 59; i >= 0; --i) {
        const ov::TICK& b = d.bars[i];
        // The highest price maps to the plot's top: with height 100 and prices 9900 to 10100,
        // 10000 lands 50 below it.
        auto y = [&](int v) { return oy + plot.top + static_cast<int>(plot.Height() * (d.maxPrice - v) / range); };
        const QColor c = b.open > b.close ? QColor(0, 0, 255) : QColor(255, 0, 0);
        // One pixel of the pitch stays free as a gap, and a bar with equal open and close still
        // gets a height of 1.
        p.fillRect(QRect(x + 1, y(std::max(b.open, b.close)), pitch - 1,
                         std::max(1, y(std::min(b.open, b.close)) - y(std::max(b.open, b.close)))),
                   c);
        p.setPen(c);
        p.drawLine(x + pitch / 2, y(b.high), x + pitch / 2, y(b.low));
        const int vtop = oy + vplot.top + static_cast<int>(vplot.Height() * (d.maxVolume - b.volume) / d.maxVolume);
        // A QRect made from two points includes both corners, so this bar is as wide as the body
        // above.
        p.fillRect(QRect(QPoint(x + 1, vtop), QPoint(x + pitch - 1, oy + vplot.bottom)), c);
        x += pitch;
    }
}

}  // namespace tilebench

// main() of the tile benchmarks: a QApplication on the offscreen platform first.
#define OV_TILE_BENCHMARK_MAIN()                                                                                       \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);                                                                   \
        QApplication app(argc, argv);                                                                                  \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
