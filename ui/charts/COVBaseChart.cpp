#include "ui/charts/COVBaseChart.h"

#include <algorithm>
#include <mutex>

#include <QCursor>
#include <QImage>
#include <QPainter>

#include "common/charts/CChartSeries.h"
#include "platform/fonts/FontSubstitutes.h"

namespace ovui::charts {

COVBaseChart::COVBaseChart(QWidget* parent) : ovp::WidgetWindow({}, {}, parent)
{
    labelFont = ovp::MakeFont(QStringLiteral("Arial"), 8);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int COVBaseChart::ValueToY(std::int64_t) const
{
    return 0;
}

std::int64_t COVBaseChart::ValueAtPoint(int, int) const
{
    return 0;
}

int COVBaseChart::VisibleBars() const
{
    if (!series)
        return 0;
    const int end = std::min(series->viewEnd, series->GetTickCount());
    return std::max(0, end - std::max(series->viewStart, 0));
}

void COVBaseChart::CalcLayout()
{
    std::unique_lock<ov::CChartSeries> hold;
    if (series)
        hold = std::unique_lock<ov::CChartSeries>(*series);
    layout_ = BaseLayout(width(), height(), axisWidth, timeAxisHeight, VisibleBars());
}

void COVBaseChart::Draw(ChartCanvas& canvas)
{
    std::unique_lock<ov::CChartSeries> hold;
    if (series)
        hold = std::unique_lock<ov::CChartSeries>(*series);
    canvas.SetFont(labelFont);
    CalcLayout();
    DrawTimeGrid(canvas);
    DrawValueAxis(canvas);
    DrawSeries(canvas);
    DrawChartLines(canvas);
}

void COVBaseChart::DrawSeries(ChartCanvas& canvas)
{
    canvas.FrameRect(layout_.frame, Qt::black);
}

void COVBaseChart::DrawTimeGrid(ChartCanvas& canvas)
{
    if (layout_.timeAxis.Height() > 1)
        canvas.FillRect(layout_.timeAxis, axisColor);
    canvas.FillRect(layout_.frame, Qt::white);
    if (!series || VisibleBars() == 0)
        return;
    const auto marks = TimeGrid(layout_, *series, period, timeAxisHeight,
                                [&](const QString& t) { return canvas.TextSize(t).width(); });
    for (const GridMark& m : marks) {
        canvas.Line({m.x, layout_.frame.top}, {m.x, layout_.frame.bottom}, m.color);
        if (m.labelDrawn)
            canvas.Text(m.labelBox, m.label, kLeft | kVCenter, Qt::black, axisColor);
    }
}

void COVBaseChart::DrawValueAxis(ChartCanvas& canvas)
{
    canvas.FillRect(layout_.valueAxis, axisColor);
}

void COVBaseChart::DrawChartLines(ChartCanvas& canvas)
{
    if (chartLines.empty())
        return;
    LinePane pane;
    pane.layout = &layout_;
    pane.series = series;
    pane.period = period;
    pane.valueToY = [this](std::int64_t v) { return ValueToY(v); };
    pane.ladder = &ladder;
    ovui::charts::DrawChartLines(canvas, pane, chartLines);
}

const ov::TICK* COVBaseChart::TickAtX(int x, int* outIndex) const
{
    if (outIndex)
        *outIndex = -1;
    if (!series)
        return nullptr;
    std::scoped_lock hold(*series);
    const int count = series->GetTickCount();
    const int end = std::min(series->viewEnd, count);
    const int index = BarIndexAtX(layout_, x, std::max(series->viewStart, 0), end);
    if (index < 0)
        return nullptr;
    if (outIndex)
        *outIndex = index;
    return series->GetTickAt(index);
}

const ov::TICK* COVBaseChart::TickAtCursor() const
{
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (!layout_.frame.Contains(QPoint(at.x(), layout_.plot.top + 2)))
        return nullptr;
    return TickAtX(at.x());
}

std::int64_t COVBaseChart::ValueAtCursor() const
{
    if (!series || series->GetTickCount() == 0)
        return 0;
    const QPoint at = mapFromGlobal(QCursor::pos());
    return ValueAtPoint(at.x(), at.y());
}

std::pair<QString, QString> COVBaseChart::MeasureLabels(std::int64_t a, std::int64_t b)
{
    QString first = Commas(a);
    if (a != 0)
        first += QString::asprintf("(%.2f%%)", (b - a) * 100.0 / a);
    return {first, Commas(b)};
}

void COVBaseChart::BeginMeasure(int screenX, int screenY)
{
    measureAnchor_ = mapFromGlobal(QPoint(screenX, screenY));
    measureLast_ = QPoint(-1, -1);
    measuring_ = true;
}

void COVBaseChart::TrackMeasure(int screenX, int screenY)
{
    if (!measuring_)
        return;
    measureLast_ = mapFromGlobal(QPoint(screenX, screenY));
    update();
}

void COVBaseChart::EndMeasure()
{
    measuring_ = false;
    measureLast_ = QPoint(-1, -1);
    update();
}

void COVBaseChart::paintEvent(QPaintEvent*)
{
    // Drawn whole into an off-screen image, then shown at once: no flicker.
    QImage buffer(size(), QImage::Format_RGB32);
    buffer.fill(Qt::white);
    {
        QPainter p(&buffer);
        QtChartCanvas qt(p);
        ChartCanvas& canvas = qt;
        Draw(canvas);
        if (measuring_ && measureLast_.x() >= 0) {
            // The line from the anchor to the mouse, with the value at each end.
            const QPoint a = measureAnchor_, b = measureLast_;
            canvas.Line(a, b, colors::kLine);
            const auto [first, second] = MeasureLabels(ValueAtPoint(a.x(), a.y()), ValueAtPoint(b.x(), b.y()));
            const int w1 = canvas.TextSize(first).width(), w2 = canvas.TextSize(second).width();
            const int x1 = b.x() < a.x() ? a.x() + 2 : a.x() - 2 - w1;
            const int x2 = b.x() > a.x() ? b.x() + 2 : b.x() - 2 - w2;
            canvas.Text({x1, a.y() - 10, x1 + w1, a.y() + 10}, first, kLeft | kVCenter, colors::kLine);
            canvas.Text({x2, b.y() - 10, x2 + w2, b.y() + 10}, second, kLeft | kVCenter, colors::kLine);
        }
    }
    QPainter(this).drawImage(0, 0, buffer);
}

void COVBaseChart::resizeEvent(QResizeEvent* e)
{
    CalcLayout();
    ovp::WidgetWindow::resizeEvent(e);
}

}  // namespace ovui::charts
