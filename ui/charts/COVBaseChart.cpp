#include "ui/charts/COVBaseChart.h"

#include <algorithm>
#include <mutex>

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

void COVBaseChart::paintEvent(QPaintEvent*)
{
    // Drawn whole into an off-screen image, then shown at once: no flicker.
    QImage buffer(size(), QImage::Format_RGB32);
    buffer.fill(Qt::white);
    {
        QPainter p(&buffer);
        QtChartCanvas canvas(p);
        Draw(canvas);
    }
    QPainter(this).drawImage(0, 0, buffer);
}

void COVBaseChart::resizeEvent(QResizeEvent* e)
{
    CalcLayout();
    ovp::WidgetWindow::resizeEvent(e);
}

}  // namespace ovui::charts
