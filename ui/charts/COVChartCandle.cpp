#include "ui/charts/COVChartCandle.h"

#include <algorithm>
#include <mutex>

#include "common/charts/CChartSeries.h"

namespace ovui::charts {
namespace {

constexpr int kPeriods[5] = {5, 10, 20, 60, 120};

double Average(const ov::TICK& b, int k)
{
    const double v[5] = {b.ma5, b.ma10, b.ma20, b.ma60, b.ma120};
    return v[k];
}

bool Shown(const ov::CChartSeries& s, int k)
{
    const bool v[5] = {s.showMa5, s.showMa10, s.showMa20, s.showMa60, s.showMa120};
    return v[k];
}

}  // namespace

COVChartCandle::COVChartCandle(QWidget* parent) : COVBaseChart(parent)
{
    kind = 1;
}

int COVChartCandle::ValueToY(std::int64_t price) const
{
    if (!series)
        return layout_.plot.top;
    std::scoped_lock hold(*series);
    return PriceToY(layout_.plot, series->maxPrice, series->minPrice, price);
}

std::int64_t COVChartCandle::ValueAtPoint(int, int y) const
{
    if (!series)
        return 0;
    std::scoped_lock hold(*series);
    return PriceAtY(layout_.plot, series->maxPrice, series->minPrice, series->priceStep, y);
}

void COVChartCandle::Draw(ChartCanvas& canvas)
{
    std::unique_lock<ov::CChartSeries> hold;
    if (series)
        hold = std::unique_lock<ov::CChartSeries>(*series);
    COVBaseChart::Draw(canvas);
    if (!series)
        return;
    for (int k = 0; k < 5; ++k)
        if (Shown(*series, k))
            DrawMovingAverage(canvas, kPeriods[k]);
}

void COVChartCandle::DrawSeries(ChartCanvas& canvas)
{
    COVBaseChart::DrawSeries(canvas);
    if (!series)
        return;
    const Box& f = layout_.frame;
    // The legend of the averages shown, each in its colour.
    int left = f.left + 10;
    for (int k = 0; k < 5; ++k) {
        if (!Shown(*series, k))
            continue;
        canvas.Text({left, f.top + 5, left + 30, f.top + 20}, QString::number(kPeriods[k]), kLeft | kTop,
                    colors::kMa[k]);
        left += k == 0 ? 11 : 19;
    }
    const int end = std::min(series->viewEnd, series->GetTickCount());
    QColor previous = colors::kUp;
    for (int i = end - 1, k = 0; i >= std::max(series->viewStart, 0); --i, ++k) {
        const ov::TICK& b = *series->GetTickAt(i);
        const double x = layout_.BarX(k);
        const int l = static_cast<int>(x);
        const int r = std::max(static_cast<int>(l + layout_.barWidth), l + 1);
        const int yo = ValueToY(b.open), yh = ValueToY(b.high), yl = ValueToY(b.low), yc = ValueToY(b.close);
        QColor color = previous;
        int top = yo, bottom = yo + 1;
        if (b.close < b.open) {
            color = colors::kDown;
            top = yo;
            bottom = yc;
        } else if (b.open < b.close) {
            color = colors::kUp;
            top = yc;
            bottom = yo;
        }
        if (bottom <= top)
            bottom = top + 1;
        canvas.FillRect({l, top, r, bottom}, color);
        const int cx = static_cast<int>(x + layout_.barWidth / 2);
        canvas.Line({cx, yh}, {cx, yl}, color);
        previous = color;
    }
}

void COVChartCandle::DrawMovingAverage(ChartCanvas& canvas, int period)
{
    const int k = static_cast<int>(std::find(std::begin(kPeriods), std::end(kPeriods), period) - std::begin(kPeriods));
    if (!series || k >= 5)
        return;
    std::scoped_lock hold(*series);
    std::vector<QPoint> points;
    const int end = std::min(series->viewEnd, series->GetTickCount());
    for (int i = end - 1, n = 0; i >= std::max(series->viewStart, 0); --i, ++n) {
        const double v = Average(*series->GetTickAt(i), k);
        if (v > 0)
            points.emplace_back(static_cast<int>(layout_.BarX(n) + layout_.pitch / 2),
                                ValueToY(static_cast<std::int64_t>(v)));
    }
    canvas.Polyline(points, colors::kMa[k]);
}

void COVChartCandle::DrawValueAxis(ChartCanvas& canvas)
{
    COVBaseChart::DrawValueAxis(canvas);
    if (!series || series->GetTickCount() == 0)
        return;
    const Box& a = layout_.valueAxis;
    for (const AxisTick& t : PriceAxisTicks(layout_.plot, series->maxPrice, series->minPrice, series->priceStep)) {
        canvas.Line({a.left, t.y}, {a.left + t.length, t.y}, Qt::black);
        if (t.label.isEmpty())
            continue;
        if (showGrid)
            canvas.Line({layout_.frame.left, t.y}, {layout_.frame.right, t.y}, colors::kGrid);
        canvas.Text({a.left + 7, t.y - 6, a.right, t.y + 6}, t.label, kLeft | kVCenter, Qt::black);
    }
}

}  // namespace ovui::charts
