/*
 * Draws a chart pane and the measuring line dragged over it. A normal paint runs Draw into an
 * off-screen image: layout first, then grid, axis, series and chart lines. While measuring,
 * paintEvent shows a snapshot taken by BeginMeasure and lays the line and its two labels on top,
 * so the chart is not redrawn for each mouse move. InvalidateChart drops the snapshot and returns
 * to normal painting.
 */
#include "ui/charts/COVBaseChart.h"

#include <algorithm>
#include <mutex>

#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "common/charts/CChartSeries.h"
#include "platform/fonts/FontSubstitutes.h"
#include "ui/charts/ChartDrawing.h"

namespace ovui::charts {

COVBaseChart::COVBaseChart(QWidget* parent) : ovp::WidgetWindow({}, {}, parent)
{
    labelFont = ovp::MakeFont(QStringLiteral("Arial"), 8);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int COVBaseChart::ValueToY(std::int64_t) const
{
    // The base has no value scale: every value maps to row 0, and ValueAtPoint likewise gives 0.
    return 0;
}

std::int64_t COVBaseChart::ValueAtPoint(int, int) const
{
    return 0;
}

int COVBaseChart::VisibleBars() const
{
    return VisibleBarCount(series);
}

void COVBaseChart::CalcLayout()
{
    // Draw already holds the series when it calls this, so the series' lock must let the same
    // thread take it again.
    std::unique_lock<ov::CChartSeries> hold;
    if (series)
        hold = std::unique_lock<ov::CChartSeries>(*series);
    layout_ = BaseLayout(width(), height(), axisWidth, timeAxisHeight, VisibleBars());
    KeepNormalPitch(layout_, series);
}

void COVBaseChart::Draw(ChartCanvas& canvas)
{
    std::unique_lock<ov::CChartSeries> hold;
    if (series)
        hold = std::unique_lock<ov::CChartSeries>(*series);
    canvas.SetFont(labelFont);
    // The layout comes first because the steps below read layout_. The chart lines come last so
    // that they lie over the series.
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
    DrawTimeGridOf(canvas, layout_, series, period, timeAxisHeight, axisColor);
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
    // The qualified name picks the free function; unqualified, it would find this method.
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
    // The view may reach past the bars, so its ends are clamped: with 100 bars, a view of -5 to
    // 120 is searched with the bounds 0 and 100.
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
    // The cursor's own y is replaced by a row just inside the plot, so only its x decides: the bar
    // is found at whatever height the cursor stands.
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
    // The change is relative to the anchor: a = 10000 and b = 10500 add (5.00%) to the first
    // label. An anchor value of 0 gets no percentage, which avoids dividing by zero.
    if (a != 0)
        first += QString::asprintf("(%.2f%%)", (b - a) * 100.0 / a);
    return {first, Commas(b)};
}

void COVBaseChart::InvalidateChart()
{
    // This also ends a measurement in progress: TrackMeasure then does nothing until the next
    // BeginMeasure.
    measuring_ = false;
    background_ = QImage();
    update();
}

void COVBaseChart::CaptureBackground()
{
    // The pane as it is now, drawn once into the snapshot the measuring line is laid over.
    background_ = QImage(size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before drawing.
    background_.fill(Qt::white);
    QPainter p(&background_);
    QtChartCanvas qt(p);
    Draw(qt);
    ++drawCount;
    // A negative x means there is no end point yet, and paintEvent then shows the snapshot alone.
    measureLast_ = QPoint(-1, -1);
}

void COVBaseChart::BeginMeasure(int screenX, int screenY)
{
    measureAnchor_ = mapFromGlobal(QPoint(screenX, screenY));
    measureLast_ = QPoint(-1, -1);
    measureLabelRect1 = measureLabelRect2 = QRect();
    CaptureBackground();
    // Set last, once the snapshot that paintEvent needs exists.
    measuring_ = true;
}

void COVBaseChart::TrackMeasure(int screenX, int screenY)
{
    if (!measuring_)
        return;
    const QPoint a = measureAnchor_, b = mapFromGlobal(QPoint(screenX, screenY));
    measureLast_ = b;
    // Each label in a box of its text's size, centred on its point's y: the anchor's on the side
    // away from the end point, the end point's on the side away from the anchor.
    const auto [first, second] = MeasureLabels(ValueAtPoint(a.x(), a.y()), ValueAtPoint(b.x(), b.y()));
    const QFontMetrics metrics(labelFont);
    const int w1 = std::min(200, metrics.horizontalAdvance(first)),
              w2 = std::min(200, metrics.horizontalAdvance(second));
    // With the anchor at x 100 and the end at 160, the first label ends at 98 and the second
    // starts at 162. When both points share an x, both labels go to the left.
    const int x1 = b.x() < a.x() ? a.x() + 2 : a.x() - 2 - w1;
    const int x2 = b.x() > a.x() ? b.x() + 2 : b.x() - 2 - w2;
    measureLabelRect1 = QRect(x1, a.y() - 10, w1, 20);
    measureLabelRect2 = QRect(x2, b.y() - 10, w2, 20);
    update();
}

void COVBaseChart::EndMeasure()
{
    InvalidateChart();
    measureLast_ = QPoint(-1, -1);
}

void COVBaseChart::mousePressEvent(QMouseEvent* e)
{
    if (measureWithMouse && e->button() == Qt::LeftButton) {
        const QPoint at = e->globalPosition().toPoint();
        BeginMeasure(at.x(), at.y());
    }
    ovp::WidgetWindow::mousePressEvent(e);
}

void COVBaseChart::mouseMoveEvent(QMouseEvent* e)
{
    if (measuring_ && (e->buttons() & Qt::LeftButton)) {
        const QPoint at = e->globalPosition().toPoint();
        TrackMeasure(at.x(), at.y());
    }
    ovp::WidgetWindow::mouseMoveEvent(e);
}

void COVBaseChart::paintEvent(QPaintEvent*)
{
    QPainter out(this);
    if (measuring_ && !background_.isNull()) {
        // The snapshot with the line from the anchor to the mouse and the value at each end.
        out.drawImage(0, 0, background_);
        // This also holds while the mouse is dragged past the pane's left edge, so the line and
        // labels disappear there.
        if (measureLast_.x() < 0)
            return;
        const auto [first, second] = MeasureLabels(ValueAtPoint(measureAnchor_.x(), measureAnchor_.y()),
                                                   ValueAtPoint(measureLast_.x(), measureLast_.y()));
        QtChartCanvas qt(out);
        ChartCanvas& canvas = qt;
        canvas.SetFont(labelFont);
        canvas.Line(measureAnchor_, measureLast_, colors::kLine);
        const QRect r1 = measureLabelRect1, r2 = measureLabelRect2;
        // QRect's right and bottom are the last pixels inside, so 1 is added to get the outer
        // edges.
        canvas.Text({r1.left(), r1.top(), r1.right() + 1, r1.bottom() + 1}, first, kLeft | kVCenter, colors::kLine);
        canvas.Text({r2.left(), r2.top(), r2.right() + 1, r2.bottom() + 1}, second, kLeft | kVCenter, colors::kLine);
        return;
    }
    // Drawn whole into an off-screen image, then shown at once: no flicker.
    QImage buffer(size(), QImage::Format_RGB32);
    buffer.fill(Qt::white);
    {
        // The inner scope ends this painter before the buffer is copied to the window.
        QPainter p(&buffer);
        QtChartCanvas qt(p);
        Draw(qt);
        ++drawCount;
    }
    out.drawImage(0, 0, buffer);
}

void COVBaseChart::resizeEvent(QResizeEvent* e)
{
    // Recalculated at once, so that lookups by position between the resize and the next paint use
    // the new size.
    CalcLayout();
    ovp::WidgetWindow::resizeEvent(e);
}

}  // namespace ovui::charts
