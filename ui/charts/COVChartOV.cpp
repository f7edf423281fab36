/*
 * Draws the high and low percentages of the visible bars around a zero line, with a hit cell above
 * and below each bar. The base Draw runs the steps in order; DrawSeries counts the hits while it
 * paints the cells, and DrawHitStats prints those counters afterwards, so the header strip has to
 * come last. A trial value in trial_ takes the place of the target or the stop by its sign, in the
 * drawing and in CountHits alike. The edit fields do not change the percentages themselves: they
 * tell the owner by message.
 */
#include "ui/charts/COVChartOV.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QCursor>

#include "common/charts/CChartSeries.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/MarketColors.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/window/Window.h"
#include "ui/charts/ChartDrawing.h"

namespace ovui::charts {

COVChartOV::COVChartOV(QWidget* parent) : COVBaseChart(parent)
{
    kind = 3;
    targetEdit = new ov::COVEdit(this);
    stopEdit = new ov::COVEdit(this);
    targetEdit->SetColors(Qt::white, ov::colors::kRise);
    stopEdit->SetColors(Qt::white, ov::colors::kFall);
    for (ov::COVEdit* edit : {targetEdit, stopEdit}) {
        // The labels' small font and thin margins: "30.00" has to fit the 40-px field whole, or the
        // field scrolls its first digit out of sight.
        edit->setFont(labelFont);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setTextMargins(1, 0, 1, 0);
    }
    targetEdit->setGeometry(width() - 300, 3, 40, 20);
    stopEdit->setGeometry(width() - 150, 3, 40, 20);
    targetEdit->hide();
    stopEdit->hide();
    const std::pair<ov::COVEdit*, int> edits[] = {{targetEdit, kTargetEditId}, {stopEdit, kStopEditId}};
    // The init capture copies the id into the handler, which runs long after this loop's bindings
    // are gone. Without an owner the finished edit is dropped.
    for (const auto& [edit, id] : edits)
        connect(edit, &QLineEdit::editingFinished, this, [this, id = id] {
            if (owner)
                ovp::SendMessage(owner, ov::WM_COMMAND, static_cast<ovp::WPARAM>(id), 0);
        });
}

void COVChartOV::CalcLayout()
{
    // VisibleBars expects the caller to hold the lock, and the layout must match the bars it
    // counted.
    std::unique_lock<ov::CChartSeries> hold;
    if (series)
        hold = std::unique_lock<ov::CChartSeries>(*series);
    layout_ = OChartLayout(width(), height(), axisWidth, timeAxisHeight, headerHeight, hitCellHeight, VisibleBars());
    KeepNormalPitch(layout_, series);
    // A pitch above 2 leaves one pixel between bars, so 5 gives bars of 4; narrower pitches use
    // their full width, or the bars would thin out to nothing.
    layout_.barWidth = layout_.pitch > 2 ? layout_.pitch - 1 : layout_.pitch;
}

void COVChartOV::resizeEvent(QResizeEvent* e)
{
    COVBaseChart::resizeEvent(e);
    // The fields exist in any case but appear only with a header strip. They keep their distance
    // from the right edge: at width 800 they stand at 450 and 600.
    if (headerHeight > 0) {
        targetEdit->setGeometry(width() - 350, 3, 40, 20);
        stopEdit->setGeometry(width() - 200, 3, 40, 20);
        targetEdit->show();
        stopEdit->show();
    }
}

double COVChartOV::PercentAtClient(int y) const
{
    return PercentAtY(layout_.plot, pctRange, y);
}

double COVChartOV::PercentAtPoint(int screenX, int screenY) const
{
    return PercentAtClient(mapFromGlobal(QPoint(screenX, screenY)).y());
}

void COVChartOV::RecountHits(double value)
{
    // repaint() paints a visible pane before it returns, while the update() in ClearTrial only
    // queues a paint.
    trial_ = value;
    repaint();
}

void COVChartOV::ClearTrial()
{
    trial_.reset();
    update();
}

std::pair<int, int> COVChartOV::CountHits() const
{
    if (!series)
        return {0, 0};
    std::scoped_lock hold(*series);
    // The sign decides which test the trial replaces: with lines at 3 and -3, a trial of 2.5 tests
    // highs against 2.5 and lows still against -3. A trial of 0 replaces neither.
    const double targetTest = trial_ && *trial_ > 0 ? *trial_ : targetPct;
    const double stopTest = trial_ && *trial_ < 0 ? *trial_ : stopPct;
    const int count = series->GetTickCount();
    std::pair<int, int> hits{0, 0};
    if (count < 1 || count > 40000)
        return hits;
    for (int i = std::max(series->viewStart, 0); i < std::min(series->viewEnd, count); ++i) {
        const ov::TICK& b = *series->GetTickAt(i);
        // Both comparisons are strict, so a high of exactly 3.0 does not hit a target of 3.0.
        // DrawSeries must use the same tests and bar limits, or the cells and this count would
        // disagree.
        hits.first += b.highPct > targetTest;
        hits.second += stopTest > b.lowPct;
    }
    return hits;
}

void COVChartOV::Draw(ChartCanvas& canvas)
{
    // Held past the base pass, so the hit counters and the visible bar count that DrawHitStats
    // prints belong to the same bars.
    std::unique_lock<ov::CChartSeries> hold;
    if (series)
        hold = std::unique_lock<ov::CChartSeries>(*series);
    COVBaseChart::Draw(canvas);
    if (headerHeight <= 0)
        return;
    canvas.FillRect({0, 0, width(), headerHeight}, axisColor);
    canvas.Text({10, 0, 160, headerHeight}, QStringLiteral(">추천목표선"), kLeft | kVCenter, kAxisPen);
    canvas.Text({160, 0, 310, headerHeight}, QStringLiteral(">추천손절선"), kLeft | kVCenter, kAxisPen);
    for (const ov::COVEdit* edit : {targetEdit, stopEdit}) {
        const QRect g = edit->geometry();
        const QString unit = edit == targetEdit ? QStringLiteral("％이상") : QStringLiteral("％이하");
        canvas.Text({g.right() + 6, 0, g.right() + 60, headerHeight}, unit, kLeft | kVCenter, kAxisPen);
    }
    DrawHitStats(canvas);
}

void COVChartOV::DrawSeries(ChartCanvas& canvas)
{
    COVBaseChart::DrawSeries(canvas);
    const int count = series ? series->GetTickCount() : 0;
    if (count < 1 || count > 40000)
        return;
    const double targetTest = trial_ && *trial_ > 0 ? *trial_ : targetPct;
    const double stopTest = trial_ && *trial_ < 0 ? *trial_ : stopPct;
    hitsTarget = hitsStop = 0;
    const Box& plot = layout_.plot;
    const int half = plot.Height() / 2;
    const int zero = plot.top + half;
    const double range = std::max(pctRange, 1);
    // Length in pixels from the zero line: with half 100 and range 7, 3.5 % gives 50 and 9 % is
    // cut to 100. The minimum of 1 keeps a bar of 0 % visible.
    auto reach = [&](double pct) {
        return std::max(1, static_cast<int>(half * std::min(std::fabs(pct), range) / range));
    };
    // A text such as "12.3" needs room both ways; at the default cell height of 4 the cells stay
    // plain.
    const bool cellTexts = layout_.pitch >= 26 && hitCellHeight > 12;
    const int end = std::min(series->viewEnd, count);
    // Higher indexes are older bars, so the walk runs from the oldest visible bar, at k = 0, to
    // the newest.
    for (int i = end - 1, k = 0; i >= std::max(series->viewStart, 0); --i, ++k) {
        const ov::TICK& b = *series->GetTickAt(i);
        const double x = layout_.BarX(k);
        const int l = static_cast<int>(x), r = static_cast<int>(x + std::max(layout_.barWidth, 1.0));
        const int hH = reach(b.highPct), hL = reach(b.lowPct);
        // The neutral fill covers the stretch between zero and the nearer end, leaving colour just
        // from low to high. High 5 and low 2 paint red up to 5, then grey up to 2; high -2 and low
        // -5 do the same downwards in blue. When the high is above zero and the low is not, the
        // bar is red above the line and blue below. The one-pixel offsets keep a coloured row when
        // high and low are equal.
        if (b.highPct > 0) {
            canvas.FillRect({l, zero - hH, r, zero}, ov::colors::kRise);
            if (b.lowPct > 0)
                canvas.FillRect({l, zero - hL + 1, r, zero}, kNeutral);
            else
                canvas.FillRect({l, zero, r, zero + hL}, ov::colors::kFall);
        } else {
            canvas.FillRect({l, zero, r, zero + hL}, ov::colors::kFall);
            canvas.FillRect({l, zero + 1, r, zero + hH}, kNeutral);
        }
        const bool targetHit = b.highPct > targetTest, stopHit = stopTest > b.lowPct;
        hitsTarget += targetHit;
        hitsStop += stopHit;
        const Box targetCell{l, layout_.frame.top + 3, r, layout_.frame.top + 3 + hitCellHeight};
        const Box stopCell{l, plot.bottom + 3, r, plot.bottom + 3 + hitCellHeight};
        canvas.FillRect(targetCell, targetHit ? kTarget : kTargetCell);
        canvas.FillRect(stopCell, stopHit ? kStop : kStopCell);
        if (cellTexts) {
            canvas.Text(targetCell, Fixed(b.highPct, 1), kHCenter | kVCenter,
                        targetHit       ? Qt::white
                        : b.highPct < 0 ? ov::colors::kFall
                                        : kAxisPen);
            canvas.Text(stopCell, Fixed(b.lowPct, 1), kHCenter | kVCenter,
                        stopHit        ? Qt::white
                        : b.lowPct > 0 ? ov::colors::kRise
                                       : kAxisPen);
        }
    }
    // Drawn after the bars, so both lines stay visible across them.
    const int yTarget = zero - PercentOffset(plot, pctRange, targetPct);
    const int yStop = zero - PercentOffset(plot, pctRange, stopPct);
    canvas.Line({layout_.frame.left, yTarget}, {layout_.frame.right, yTarget}, kTarget);
    canvas.Line({layout_.frame.left, yStop}, {layout_.frame.right, yStop}, kStop);
}

void COVChartOV::DrawValueAxis(ChartCanvas& canvas)
{
    COVBaseChart::DrawValueAxis(canvas);
    const Box& a = layout_.valueAxis;
    for (const AxisTick& t : PercentAxisTicks(layout_.plot, pctRange)) {
        canvas.Line({a.left, t.y}, {a.left + t.length, t.y}, kAxisPen);
        if (!t.label.isEmpty())
            canvas.Text({a.left + 7, t.y - 6, a.right, t.y + 6}, t.label, kLeft | kVCenter, kAxisPen);
    }
}

void COVChartOV::DrawHitStats(ChartCanvas& canvas)
{
    if (headerHeight <= 0 || !series)
        return;
    canvas.SetFont(ovp::MakeFont(QStringLiteral("굴림"), 9, 700));
    canvas.Text({80, 0, 140, headerHeight}, Fixed(series->recTargetPct, 2) + QStringLiteral("％ "), kLeft | kVCenter,
                ov::colors::kRise, axisColor);
    canvas.Text({230, 0, 290, headerHeight}, Fixed(series->recStopPct, 2) + QStringLiteral("％ "), kLeft | kVCenter,
                ov::colors::kFall, axisColor);
    const int shown = VisibleBars();
    // Reads the counters the last DrawSeries left. The text starts two field widths and 5 px from
    // the field's left: a field at 350, 40 wide, puts it at 435, beyond the unit sign.
    const std::pair<ov::COVEdit*, int> counts[] = {{targetEdit, hitsTarget}, {stopEdit, hitsStop}};
    for (const auto& [edit, hits] : counts) {
        const QRect g = edit->geometry();
        const int left = g.left() + 2 * g.width() + 5;
        canvas.Text({left, 0, left + g.width() + 20, headerHeight}, QString::asprintf("%d / %d", hits, shown),
                    kLeft | kVCenter, edit == targetEdit ? ov::colors::kRise : ov::colors::kFall);
    }
    // The bold header font must not carry over to whatever is drawn next on this canvas.
    canvas.SetFont(labelFont);
}

double COVChartOV::TypedPercent(const ov::COVEdit* edit)
{
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

void COVChartOV::SetLineEdits(double value)
{
    if (headerHeight < 1)
        return;
    targetEdit->show();
    stopEdit->show();
    // Both numbers are shown without a sign: a stop of -3 reads "3.00", and TypedPercent gives +3
    // for it. RecountHits needs a negative value to treat it as a stop.
    const double target = value > 0 ? value : targetPct;
    const double stop = value < 0 ? value : stopPct;
    targetEdit->setText(QString::asprintf("%.2f", std::fabs(target)));
    stopEdit->setText(QString::asprintf("%.2f", std::fabs(stop)));
    update();
}

}  // namespace ovui::charts
