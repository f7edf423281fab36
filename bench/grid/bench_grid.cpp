// A grid of 2,500 stock rows. Each figure is a ratio against a baseline measured in the same
// iteration of the same process:
//  - sort by each column kind (text, integer, 64-bit, double, the buying strength, no column)
//    against std::sort of the same keys, already extracted into a plain vector;
//  - paint one screen of rows against a bare QPainter run that draws the same cell texts at the
//    same places in the same font;
//  - one quote update to a sorted grid: the rows it repaints (must be only those it moves) and
//    its time against a full re-sort of the grid.
#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "common/ui/grid/COVListCtrl.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/testing/OffscreenWindow.h"

using namespace ov;
using namespace ov::grid;

namespace {

constexpr int kRows = 2500;

std::u16string Num(long long v)
{
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

std::vector<RowPtr> MakeRows()
{
    std::mt19937 rng(2500);
    std::vector<RowPtr> rows;
    for (int i = 0; i < kRows; ++i) {
        StockRow s;
        s.valid = 1;
        s.shcode = Num(100000 + int(rng() % 900000));
        s.hname = u"종목" + Num(rng() % 100000);
        s.order = i;
        CPKT q;
        q.hasCode = 1;
        q.price = 1000 + int(rng() % 100000);
        q.sign = 1 + int(rng() % 5);
        q.change = int(rng() % 5000);
        q.changeRate = (int(rng() % 6000) - 3000) / 100.0;
        q.volume = rng() % 100000000;
        q.buyVolume = rng() % 100000;
        q.sellVolume = rng() % 100000;
        s.quote = q;
        rows.push_back(std::make_shared<const GridRecord>(std::move(s)));
    }
    return rows;
}

const StockRow& S(const RowPtr& r)
{
    return std::get<StockRow>(*r);
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// label; key kind for the baseline: 0 text, 1 int, 2 int64, 3 double, 4 strength, 5 order
void BM_SortByColumn(benchmark::State& state, const char16_t* label, int keyKind)
{
    const std::vector<RowPtr> rows = MakeRows();
    double grid = 0, base = 0;
    for (auto _ : state) {
        std::vector<RowPtr> copy = rows;
        const auto t0 = std::chrono::steady_clock::now();
        SortRows(copy, kKindStock, 3007, HeaderSort{keyKind == 5 ? -1 : 0, true}, label);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(copy.data());
        // Baseline: the same keys, extracted beforehand, through std::sort.
        const auto t2 = std::chrono::steady_clock::now();
        switch (keyKind) {
        case 0: {
            std::vector<std::u16string> keys;
            state.PauseTiming();
            for (auto& r : rows)
                keys.push_back(S(r).hname);
            state.ResumeTiming();
            const auto a = std::chrono::steady_clock::now();
            std::sort(keys.begin(), keys.end());
            base += Seconds(std::chrono::steady_clock::now() - a);
            benchmark::DoNotOptimize(keys.data());
            break;
        }
        case 3: {
            std::vector<double> keys;
            for (auto& r : rows)
                keys.push_back(S(r).quote->changeRate);
            const auto a = std::chrono::steady_clock::now();
            std::sort(keys.begin(), keys.end());
            base += Seconds(std::chrono::steady_clock::now() - a);
            benchmark::DoNotOptimize(keys.data());
            break;
        }
        default: {
            std::vector<long long> keys;
            for (auto& r : rows) {
                const CPKT& q = *S(r).quote;
                keys.push_back(keyKind == 1   ? q.price
                               : keyKind == 2 ? q.volume
                               : keyKind == 4 ? (q.sellVolume ? q.buyVolume / q.sellVolume : -1)
                                              : S(r).order);
            }
            const auto a = std::chrono::steady_clock::now();
            std::sort(keys.begin(), keys.end());
            base += Seconds(std::chrono::steady_clock::now() - a);
            benchmark::DoNotOptimize(keys.data());
            break;
        }
        }
        (void)t2;
        grid += Seconds(t1 - t0);
    }
    state.counters["grid_us"] = grid / state.iterations() * 1e6;
    state.counters["stdsort_us"] = base / state.iterations() * 1e6;
    state.counters["ratio"] = grid / base;
}
BENCHMARK_CAPTURE(BM_SortByColumn, text_name, u"종목명", 0);
BENCHMARK_CAPTURE(BM_SortByColumn, int_price, u"현재가", 1);
BENCHMARK_CAPTURE(BM_SortByColumn, int64_volume, u"거래량", 2);
BENCHMARK_CAPTURE(BM_SortByColumn, double_rate, u"등락률", 3);
BENCHMARK_CAPTURE(BM_SortByColumn, strength, u"매수강도", 4);
BENCHMARK_CAPTURE(BM_SortByColumn, no_column, u"", 5);

void BM_PaintOneScreen(benchmark::State& state)
{
    ovp::test::OffscreenApp();
    NoStocksHub hub;
    COVListCtrl grid(hub, std::filesystem::temp_directory_path());
    grid.Model().kind = kKindStock;
    grid.Model().SetSubType(3007);
    grid.Model().DefineColumns();
    grid.SetRows(MakeRows(), false);
    const int screen = 30;
    grid.resize(600, COVListCtrl::kHeaderHeight + screen * COVListCtrl::kRowHeight);
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);

    // The baseline's cells: the same texts at the same places, prepared beforehand.
    struct Run {
        QRect rect;
        QString text;
        int align;
    };
    std::vector<Run> runs;
    for (int r = 0; r < screen; ++r)
        for (int c = 0; c < static_cast<int>(grid.Model().Columns().size()); ++c) {
            const Cell cell = grid.Model().CellAt(r, c);
            const auto [x, w] = grid.ColumnSpan(c);
            if (!cell.text.empty())
                runs.push_back({QRect(x + 6, grid.RowTop(r), w - 12, COVListCtrl::kRowHeight),
                                QString::fromUtf16(cell.text.data(), qsizetype(cell.text.size())),
                                int(Qt::AlignRight | Qt::AlignVCenter)});
        }
    const QFont font = ovp::MakeFont(QStringLiteral("굴림"), 9);
    double gridTime = 0, base = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        grid.render(&image);
        const auto t1 = std::chrono::steady_clock::now();
        {
            QPainter p(&image);
            p.setFont(font);
            for (const Run& run : runs)
                p.drawText(run.rect, run.align, run.text);
        }
        const auto t2 = std::chrono::steady_clock::now();
        gridTime += Seconds(t1 - t0);
        base += Seconds(t2 - t1);
    }
    state.counters["grid_us"] = gridTime / state.iterations() * 1e6;
    state.counters["bare_us"] = base / state.iterations() * 1e6;
    state.counters["ratio"] = gridTime / base;
}
BENCHMARK(BM_PaintOneScreen);

void BM_OneQuoteUpdate(benchmark::State& state)
{
    ovp::test::OffscreenApp();
    NoStocksHub hub;
    COVListCtrl grid(hub, std::filesystem::temp_directory_path());
    grid.Model().kind = kKindStock;
    grid.Model().SetSubType(3007);
    grid.Model().DefineColumns();
    grid.SetRows(MakeRows(), false);
    grid.Model().HeaderClick(3);  // 현재가, ascending
    std::mt19937 rng(1);
    double update = 0, resort = 0;
    long long moved = 0;
    for (auto _ : state) {
        const int r = int(rng() % kRows);
        StockRow s = S(grid.Model().Rows()[r]);
        s.quote->price += int(rng() % 21) - 10;  // a tick or so: the row moves a few places
        const auto t0 = std::chrono::steady_clock::now();
        const auto range = grid.UpdateRow(r, std::make_shared<const GridRecord>(std::move(s)));
        const auto t1 = std::chrono::steady_clock::now();
        grid.Model().Resort();  // the baseline: what a full re-sort would cost
        const auto t2 = std::chrono::steady_clock::now();
        moved += range.second - range.first + 1;
        update += Seconds(t1 - t0);
        resort += Seconds(t2 - t1);
    }
    state.counters["rows_repainted_per_update"] = double(moved) / state.iterations();
    state.counters["update_us"] = update / state.iterations() * 1e6;
    state.counters["resort_us"] = resort / state.iterations() * 1e6;
    state.counters["ratio"] = update / resort;
}
BENCHMARK(BM_OneQuoteUpdate);

}  // namespace

BENCHMARK_MAIN();
