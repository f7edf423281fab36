/*
 * Draws a training chart inside a zone of its host: time grid, value axis, series frame, then the
 * chart lines on top. DrawOn holds the series lock for the whole pass and works out layout_ first,
 * since every later step and the cursor lookups read it. Lines with a lower-case type are drawn
 * here, others by the shared chart code. This class has no value scale of its own, so ValueToY and
 * the value lookups return 0. The series is borrowed and may be null.
 */
#include "ui/training/COVBaseChartObj.h"

#include <algorithm>
#include <mutex>

#include <QCursor>

#include "common/charts/CChartSeries.h"
#include "common/ui/CommaText.h"
#include "common/ui/MarketColors.h"
#include "platform/fonts/FontSubstitutes.h"
#include "stand-ins/OVZone/CBaseWnd.h"
#include "ui/charts/ChartDrawing.h"

namespace ovui::training {
namespace {

using ovui::charts::Box;

// Moves all four edges by the same amount, so the size is kept.
void Shift(Box& b, int dx, int dy)
{
    b.left += dx;
    b.right += dx;
    b.top += dy;
    b.bottom += dy;
}

// Splits the line types in two: a to z belong to the training charts. DrawChartLines and
// ReplaceStrategyLines must agree on this test, or lines would be drawn by one side and never
// cleared by the other.
bool IsStrategyKind(char16_t type)
{
    return type >= u'a' && type <= u'z';
}

const QColor kDayMarker{206, 32, 183};
const QColor kAverageBuy{160, 10, 10};
const QColor kTarget{160, 1, 10};
const QColor kStop = ov::colors::kFall;

// A white tag on a filled box at the plot's left, vertically centred on y.
void Tag(ChartCanvas& canvas, const Box& plot, int y, const QString& text, const QColor& fill)
{
    const QSize size = canvas.TextSize(text);
    // For text 14 high at y 100, h is 16 and the box runs from 92 to 108. The 6 px added to the
    // width leave 3 on either side of the centred text.
    const int h = size.height() + 2;
    const Box box{plot.left, y - h / 2, plot.left + size.width() + 6, y - h / 2 + h};
    canvas.FillRect(box, fill);
    canvas.Text(box, text, ovui::charts::kHCenter | ovui::charts::kVCenter, Qt::white);
}

// A label in the band from 20 px above the line down to the line, resting on the line.
void LabelAbove(ChartCanvas& canvas, const Box& plot, int y, const QString& text)
{
    const int h = std::min(20, canvas.TextSize(text).height());
    canvas.Text({plot.left + 2, y - h, plot.right, y}, text, ovui::charts::kLeft | ovui::charts::kVCenter,
                ovui::charts::colors::kLine);
}

}  // namespace

COVBaseChartObj::COVBaseChartObj() : labelFont(ovp::MakeFont(QStringLiteral("Arial"), 8)) {}

COVBaseChartObj::~COVBaseChartObj() = default;

void COVBaseChartObj::Draw(QPainter& dc)
{
    ovui::charts::QtChartCanvas canvas(dc);
    DrawOn(canvas);
}

void COVBaseChartObj::DrawOn(ChartCanvas& canvas)
{
    // Left empty when there is no series, so the chart still draws its frame and axes. CalcLayout
    // and the 'v' marker lock the same series again on this thread, so its lock has to be
    // re-entrant.
    std::unique_lock<ov::CChartSeries> hold;
    if (series_)
        hold = std::unique_lock<ov::CChartSeries>(*series_);
    canvas.SetFont(labelFont);
    // Must come before the drawing steps, which all read layout_.
    CalcLayout();
    DrawTimeGrid(canvas);
    DrawValueAxis(canvas);
    DrawSeries(canvas);
    DrawChartLines(canvas);
}

int COVBaseChartObj::ValueToY(std::int64_t) const
{
    return 0;
}

void COVBaseChartObj::CalcLayout()
{
    std::unique_lock<ov::CChartSeries> hold;
    if (series_)
        hold = std::unique_lock<ov::CChartSeries>(*series_);
    // BaseLayout is given only the zone's size, so its boxes start from the origin and are moved
    // to the zone's place below.
    layout_ = ovui::charts::BaseLayout(zone_.width(), zone_.height(), axisWidth, timeAxisHeight,
                                       ovui::charts::VisibleBarCount(series_));
    ovui::charts::KeepNormalPitch(layout_, series_);
    // Every box used for drawing or hit tests has to be in this list. With the zone at (200, 50),
    // a plot edge at x 10 ends up at 210; a box left out would stay at the origin.
    for (Box* b : {&layout_.client, &layout_.frame, &layout_.plot, &layout_.valueAxis, &layout_.timeAxis})
        Shift(*b, zone_.left(), zone_.top());
}

void COVBaseChartObj::InvalidateZone()
{
    InvalidateObj();
}

void COVBaseChartObj::DrawSeries(ChartCanvas& canvas)
{
    canvas.FrameRect(layout_.frame, Qt::black);
}

void COVBaseChartObj::DrawTimeGrid(ChartCanvas& canvas)
{
    ovui::charts::DrawTimeGridOf(canvas, layout_, series_, period, timeAxisHeight, axisColor);
}

void COVBaseChartObj::DrawValueAxis(ChartCanvas& canvas)
{
    canvas.FillRect(layout_.valueAxis, axisColor);
}

void COVBaseChartObj::DrawChartLines(ChartCanvas& canvas)
{
    if (chartLines.empty())
        return;
    canvas.SetFont(labelFont);
    // The pane borrows layout_, ladder and this object, so it is good only for the length of this
    // call.
    ovui::charts::LinePane pane;
    pane.layout = &layout_;
    pane.series = series_;
    pane.period = period;
    pane.valueToY = [this](std::int64_t v) { return ValueToY(v); };
    pane.ladder = &ladder;
    // In list order: the chart panes' kinds one at a time, the training's here.
    for (const ChartLine& line : chartLines) {
        // Passing one line at a time keeps the list order across both kinds, so a later line is
        // painted over an earlier one.
        if (IsStrategyKind(line.type))
            DrawStrategyLine(canvas, line);
        else
            ovui::charts::DrawChartLines(canvas, pane, {line});
    }
}

void COVBaseChartObj::DrawStrategyLine(ChartCanvas& canvas, const ChartLine& line)
{
    const Box& plot = layout_.plot;
    const int y = ValueToY(line.price1);
    switch (line.type) {
    case u'v': {
        if (!series_)
            return;
        std::scoped_lock hold(*series_);
        // viewEnd may lie beyond the last bar, so it is cut to the tick count.
        const int end = std::min(series_->viewEnd, series_->GetTickCount());
        // Walks back from the newest visible bar, because BarX counts from there. With viewStart
        // 10, viewEnd 60 and 55 bars, bar 54 has k 0 and bar 10 has k 44.
        for (int i = end - 1, k = 0; i >= std::max(series_->viewStart, 0); --i, ++k) {
            const ov::TICK* bar = series_->GetTickAt(i);
            // Date and time must both match. The first match is marked and ends the search; a bar
            // outside the view gets no marker.
            if (bar->date != line.date1 || bar->time != line.time1)
                continue;
            const int x = static_cast<int>(layout_.BarX(k) + layout_.barWidth / 2);
            for (int r = 0; r <= 3; ++r) {
                const int half = (2 * (3 - r) + 1) / 3;  // 2, 1, 1, 0: the triangle narrows to its tip
                canvas.Line({x - half, plot.top + r}, {x + half + 1, plot.top + r}, kDayMarker);
            }
            canvas.Polyline({{x - 2, plot.top}, {x + 2, plot.top}, {x, plot.top + 3}, {x - 2, plot.top}}, kDayMarker);
            canvas.Text({x - 50, plot.top - 20, x + 50, plot.top}, ovui::charts::DateLabel(*bar, period),
                        ovui::charts::kHCenter | ovui::charts::kVCenter, ovui::charts::colors::kLine);
            return;
        }
        return;
    }
    case u'b':
        // date1 is a sequence number for this type, not a date. 0 and 1 give a plain line without
        // a tag, while 3 gives a line tagged "3차".
        if (line.date1 == 0 || line.date1 == 1) {
            canvas.Line({plot.left, y}, {plot.right, y}, kAverageBuy);
            return;
        }
        canvas.Line({plot.left, y}, {plot.right, y}, ovui::charts::colors::kLine, 1, true);
        Tag(canvas, plot, y, QString::asprintf("%d", line.date1) + QStringLiteral("차"), ovui::charts::colors::kLine);
        return;
    case u't':
        canvas.Line({plot.left, y}, {plot.right, y}, kTarget, 1, true);
        Tag(canvas, plot, y, QStringLiteral("목"), kTarget);
        return;
    case u'c':
        canvas.Line({plot.left, y}, {plot.right, y}, kStop, 1, true);
        LabelAbove(canvas, plot, y, QStringLiteral("손절가 : ") + ::ov::Commas(line.price1));
        return;
    case u'h':
        canvas.Line({plot.left, y}, {plot.right, y}, ovui::charts::colors::kLine, 1, true);
        LabelAbove(canvas, plot, y, QStringLiteral("보유선 : ") + ::ov::Commas(line.price1));
        return;
    default:
        // Other lower-case types draw nothing, and DrawChartLines does not pass them to the shared
        // code either.
        return;
    }
}

std::int64_t COVBaseChartObj::ValueAtCursor() const
{
    return 0;
}

std::int64_t COVBaseChartObj::ValueAtPoint(int, int) const
{
    return 0;
}

QString COVBaseChartObj::FormatVolumeLabel(std::int64_t value) const
{
    return ovui::charts::FormatVolumeLabel(value, series_ ? series_->volumeStep : 0);
}

void COVBaseChartObj::SetSeries(ov::CChartSeries* series)
{
    // Only the pointer is kept and no repaint is asked for. The series must outlive its use here,
    // or be replaced with null first.
    series_ = series;
}

const ov::TICK* COVBaseChartObj::TickAtX(int x, int* outIndex) const
{
    // Set before any early return, so a failed lookup leaves -1 and not an old index.
    if (outIndex)
        *outIndex = -1;
    if (!series_)
        return nullptr;
    // The lock ends with this call. A caller that reads the returned bar while the series may
    // change has to hold the series lock itself.
    std::scoped_lock hold(*series_);
    const int count = series_->GetTickCount();
    const int start = std::max(series_->viewStart, 0);
    const int end = std::min(series_->viewEnd, count);
    // The cut to count - 1 also covers an empty series: the index becomes -1 and the result is
    // null.
    const int index = std::min(ovui::charts::BarIndexAtX(layout_, x, start, end), count - 1);
    if (index < 0)
        return nullptr;
    if (outIndex)
        *outIndex = index;
    return series_->GetTickAt(index);
}

QPoint COVBaseChartObj::CursorPoint() const
{
    // With no host there is no window to map the cursor into, so a point outside is given.
    if (!host_)
        return {-1, -1};
    return DPtoLP(host_->mapFromGlobal(QCursor::pos()));
}

const ov::TICK* COVBaseChartObj::TickAtCursor() const
{
    const QPoint at = CursorPoint();
    // Only the cursor's x counts: y is replaced by a row just inside the plot, so a bar is found
    // even with the pointer above or below the chart.
    if (!layout_.frame.Contains(QPoint(at.x(), layout_.plot.top + 2)))
        return nullptr;
    return TickAtX(at.x());
}

void COVBaseChartObj::ReplaceStrategyLines(const std::vector<ChartLine>& lines)
{
    // Lines of other types stay and keep their order; the new ones go behind them and so are drawn
    // last. The argument must not be chartLines itself, which is changed here before it is copied
    // from. Lines passed in need a lower-case type, or the next call will not remove them.
    std::erase_if(chartLines, [](const ChartLine& l) { return IsStrategyKind(l.type); });
    chartLines.insert(chartLines.end(), lines.begin(), lines.end());
    InvalidateZone();
}

}  // namespace ovui::training
