/*
 * Draws a stock's candles with a target line above zero percent and a stop line below it, and
 * counts the hits of each against the bars in view. The model posts UM_PACKET: chart data moves
 * both lines to the recommended values, other kinds only ask for a repaint. The user moves a line
 * by typing in its field or pressing in the plot; a press also toggles a trial, during which a
 * polling timer recounts the hits at the cursor. Zooming and scrolling both end in ApplyView. The
 * series is shared with the model, so its view and bars are used here under its lock.
 */
#include "ui/charts/CCTOChart.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "common/link/WindowMessages.h"
#include "common/ui/MarketColors.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/window/Messages.h"
#include "platform/window/TypedMessage.h"
#include "ui/charts/CCTChart.h"
#include "ui/charts/COVChartWnd.h"
#include "ui/charts/ChartTips.h"

namespace ovui::charts {
namespace {

using UmPacket = ovp::ValueMessage<ov::link::UM_PACKET>;
constexpr int kScrollTimer = 1410, kTrackTimer = 1411;
const QColor kDivider{216, 216, 216};

}  // namespace

CCTOChart::CCTOChart(ChartHost& host, QWidget* parent, std::shared_ptr<ChartModel> model)
    : ovp::WidgetWindow({}, "CCTOChart", parent), model_(model ? std::move(model) : CCTChart::NewModel(host, kChartId)),
      quotePaints_([this] {
          // A quote can change the hit counts as well as the candles, so the header strip is
          // repainted with the chart.
          oChart->InvalidateChart();
          update(0, 0, width(), kHeader);
      })
{
    oChart = new COVChartOV(this);
    oChart->controlId = 2014;
    // This is a plain pointer into the model, so model_ has to stay the same object for as long as
    // the chart draws.
    oChart->series = &model_->Series();
    oChart->axisWidth = 40;
    oChart->timeAxisHeight = 15;
    oChart->pctRange = pctRange;
    // The chart covers most of this window and receives the mouse itself; the filter brings its
    // moves and presses to eventFilter. Mouse tracking makes moves arrive without a button held.
    oChart->installEventFilter(this);
    oChart->setMouseTracking(true);
    const QFont arial = ovp::MakeFont(QStringLiteral("Arial"), 8);
    targetEdit = new ov::COVEdit(this);
    stopEdit = new ov::COVEdit(this);
    targetEdit->SetColors(Qt::white, ov::colors::kRise);
    stopEdit->SetColors(Qt::white, ov::colors::kFall);
    for (ov::COVEdit* edit : {targetEdit, stopEdit}) {
        edit->setFont(arial);
        edit->setAlignment(Qt::AlignRight);
        // "30.00" has to fit the small field whole, or the field scrolls its first digit away.
        edit->setTextMargins(0, 0, 0, 0);
    }
    // Each edit commits its own line, by Enter or by leaving it.
    connect(targetEdit, &QLineEdit::editingFinished, this, [this] { CommitTarget(); });
    connect(stopEdit, &QLineEdit::editingFinished, this, [this] { CommitStop(); });
    scrollBar = new ov::COVScrollBar(Qt::Horizontal, this);
    // The work waits for a timer message, so a burst of value changes while dragging ends in one
    // view change at the last position.
    connect(scrollBar, &QScrollBar::valueChanged, this, [this](int) { SetTimer(kScrollTimer, 1); });
    zoomSlider = new ov::COVSliderCtrl(Qt::Horizontal, this);
    zoomSlider->setRange(1, 10);
    zoomSlider->setTickInterval(10);
    zoomSlider->setPageStep(10);
    zoomSlider->ShowPositionTips();
    connect(zoomSlider, &QSlider::valueChanged, this, [this](int value) {
        int start = model_->viewStartSetting;
        int end = value;
        // The view needs at least one bar. With a start setting of 12, a slider value of 10 would
        // give -2 bars, so the view becomes start 0, end 1.
        if (end - start < 1)
            start = 0, end = 1;
        ApplyView(end, start);
    });
    rangeSlider = new ov::COVSliderCtrl(Qt::Vertical, this);
    rangeSlider->setRange(1, 30);
    rangeSlider->setInvertedAppearance(true);
    rangeSlider->setPageStep(1);
    rangeSlider->ShowPositionTips();
    // Set before the connect below, so SetRange does not run during construction; the chart
    // already has this range.
    rangeSlider->setValue(pctRange);
    connect(rangeSlider, &QSlider::valueChanged, this, [this](int v) { SetRange(v); });
    crossV = new ov::CMyLine();
    crossV->Create(this, true, 1, 1, ov::colors::kEven);
    crossH = new ov::CMyLine();
    crossH->Create(this, false, 1, 1, ov::colors::kEven);
    for (ov::CMyLine* line : {crossV, crossH})
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
    dateTip = new ov::tiles::CTipWnd(this);
    percentTip = new ov::tiles::CTipWnd(this);
    for (ov::tiles::CTipWnd* tip : {dateTip, percentTip}) {
        tip->backColor = QColor(255, 223, 114);
        tip->hide();
    }
    dateTip->resize(65, 15);
    percentTip->resize(40, 15);
    // paintEvent fills the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    RecalcLayout();
    SetLineEdits(0);
    // Last: bars the model already holds come to a window that is complete.
    model_->SetWindow(handle());
}

// Starts the cursor polling once. Enter, show and every mouse move over the chart call this, and
// tracking_ keeps them from setting a timer that already runs. The timer handler must clear the
// flag whenever it kills the timer, or tracking could not start again.
void CCTOChart::KeepTracking()
{
    if (tracking_)
        return;
    tracking_ = true;
    SetTimer(kTrackTimer, 1);
}

void CCTOChart::enterEvent(QEnterEvent* e)
{
    KeepTracking();
    ovp::WidgetWindow::enterEvent(e);
}

void CCTOChart::showEvent(QShowEvent* e)
{
    // One look at where the cursor is: the tick stops the timer again when it is elsewhere.
    KeepTracking();
    ovp::WidgetWindow::showEvent(e);
}

void CCTOChart::ClearCursorMarks()
{
    crossV->Hide();
    crossH->Hide();
    dateTip->SetTipText({});
    percentTip->SetTipText({});
}

CCTOChart::~CCTOChart()
{
    // The model can outlive this window through its other owners, so it is told first to stop
    // posting here.
    model_->SetWindow({});
    // An edit that has the focus when the window goes loses it in the base's destructor and
    // reports the edit finished: no commit reaches what is left of this window then.
    targetEdit->disconnect(this);
    stopEdit->disconnect(this);
}

// The chart's layout is in its own coordinates; this moves the plot into this window's, which
// PressAt and TrackCursor expect.
QRect CCTOChart::Plot() const
{
    const Box& p = oChart->Layout().plot;
    return QRect(oChart->x() + p.left, oChart->y() + p.top, p.Width(), p.Height());
}

void CCTOChart::RecalcLayout()
{
    // Every size lays the children out again: the pane resizes its tabs with the view.
    const int cx = width(), cy = height();
    // In a window 400 wide and 300 high the chart is 380 wide, the scroll bar takes 340 by 20
    // pixels at y 280, and the zoom slider the 60 to its right. The max calls keep sizes from
    // going negative in a tiny window.
    oChart->setGeometry(0, kHeader, std::max(1, cx - 20), std::max(1, cy - 20 - kHeader));
    oChart->CalcLayout();
    scrollBar->setGeometry(0, cy - 20, std::max(0, cx - 60), 20);
    zoomSlider->setGeometry(std::max(0, cx - 60), cy - 20, 60, 20);
    rangeSlider->setGeometry(std::max(0, cx - 20), kHeader, 20, std::max(1, cy - 35 - kHeader));
    const int mid = cx / 2;
    targetEdit->setGeometry(4, 3, 35, 17);
    stopEdit->setGeometry(mid + 3, 3, 35, 17);
    // Read only after CalcLayout above, since Plot takes its rectangle from that layout.
    const QRect plot = Plot();
    // Each line has one fixed coordinate, kept here because TrackCursor passes it back to ShowAt
    // and changes only the other.
    crossV->y = plot.top();
    crossH->x = plot.left();
    crossV->setGeometry(crossV->x, plot.top(), 1, std::max(1, plot.height()));
    crossH->setGeometry(plot.left(), crossH->y, std::max(1, plot.width()), 1);
}

void CCTOChart::resizeEvent(QResizeEvent* e)
{
    RecalcLayout();
    ovp::WidgetWindow::resizeEvent(e);
}

// The sign of p picks the field that shows it; the other shows its stored line, and 0 shows both
// stored lines. With p 3.25 and a stop of -2.5 the fields read 3.25 and 2.50. Nothing is stored,
// so a trial can show the cursor's percent without moving the line. setText does not emit
// editingFinished, so no commit follows.
void CCTOChart::SetLineEdits(double p)
{
    const double target = p > 0 ? p : oChart->targetPct;
    const double stop = p < 0 ? p : oChart->stopPct;
    targetEdit->setText(QString::asprintf("%.2f", std::fabs(target)));
    stopEdit->setText(QString::asprintf("%.2f", std::fabs(stop)));
    update(0, 0, width(), kHeader);
}

void CCTOChart::CommitTarget()
{
    oChart->targetPct = std::clamp(COVChartOV::TypedPercent(targetEdit), 0.0, 30.0);
    // A typed value is the user's decision: the trial of that line ends.
    targetTrial = 0;
    oChart->ClearTrial();
    oChart->InvalidateChart();
    SetLineEdits(0);
}

void CCTOChart::CommitStop()
{
    double v = COVChartOV::TypedPercent(stopEdit);
    // The field shows the stop without its sign, so 2.5 and -2.5 both mean -2.5. A typed 45 ends
    // at -30.
    if (v > 0)
        v = -v;
    oChart->stopPct = std::max(v, -30.0);
    stopTrial = 0;
    oChart->ClearTrial();
    oChart->InvalidateChart();
    SetLineEdits(0);
}

void CCTOChart::SetRange(int range)
{
    pctRange = std::clamp(range, 1, 30);
    oChart->pctRange = pctRange;
    oChart->InvalidateChart();
    SetLineEdits(0);
}

// Stores the view in the model's settings and in the series under one lock, so a reader holding
// the lock never sees the two disagree. The recommended values are computed again, but the user's
// target and stop lines stay where they are, unlike in OnDataLoaded.
void CCTOChart::ApplyView(int end, int start)
{
    ov::CChartSeries& s = model_->Series();
    {
        std::scoped_lock hold(s);
        model_->viewEndSetting = end;
        model_->viewStartSetting = start;
        s.SetViewRange(end, start);
        s.CalcRecommendedLines();
    }
    oChart->InvalidateChart();
    SetLineEdits(0);
}

void CCTOChart::OnDataLoaded()
{
    // A reload of the same stock keeps the crosshair and tips; another stock clears them.
    // Resetting lastPercent lets a cursor that has not moved still trigger a recount for the new
    // stock.
    if (const std::u16string code = model_->Code(); code != shownCode_) {
        shownCode_ = code;
        ClearCursorMarks();
        lastPercent = -1.0;
    }
    ov::CChartSeries& s = model_->Series();
    {
        std::scoped_lock hold(s);
        s.CalcRecommendedLines();
        // The lines go to the recommended values; a running trial stays on.
        oChart->targetPct = s.recTargetPct;
        oChart->stopPct = s.recStopPct;
        // Keeping the returned position lets the scroll timer ignore a bar that still stands
        // there, so a load does not turn into a scroll by the user.
        scrollPos = SyncViewControls(s, model_->viewStartSetting, zoomSlider, scrollBar);
    }
    oChart->InvalidateChart();
    SetLineEdits(0);
}

// A press above zero moves the target line there and toggles its trial; below zero it does the
// same for the stop. Pressing at 4.2 sets the target to 4.2 and starts the trial, and pressing
// again at 5.0 sets 5.0 and ends it. Exactly zero belongs to neither line and changes nothing.
void CCTOChart::PressAt(QPoint at)
{
    if (!Plot().contains(at))
        return;
    const double value = oChart->PercentAtClient(oChart->mapFrom(this, at).y());
    if (value > 0) {
        oChart->targetPct = value;
        targetTrial = !targetTrial;
    } else if (value < 0) {
        oChart->stopPct = value;
        stopTrial = !stopTrial;
    } else {
        return;
    }
    // The trial drawing goes only when neither line is on trial, since the other one may still be
    // running.
    if (!targetTrial && !stopTrial)
        oChart->ClearTrial();
    oChart->InvalidateChart();
    SetLineEdits(0);
}

void CCTOChart::TrackCursor(QPoint at)
{
    const QRect plot = Plot();
    // Outside the plot the marks stay as they were last set.
    if (!plot.contains(at))
        return;
    const QPoint local = oChart->mapFrom(this, at);
    const double p = oChart->PercentAtClient(local.y());
    ov::CChartSeries& s = model_->Series();
    // Held beyond the lookup, because bar points to a tick that is read further down for the date.
    std::scoped_lock hold(s);
    const ov::TICK* bar = oChart->TickAtX(local.x());
    if (!bar) {
        ClearCursorMarks();
        return;
    }
    crossV->ShowAt(at.x(), crossV->y);
    crossH->ShowAt(crossH->x, at.y());
    // QRect's bottom() and right() name the last pixel inside, so + 1 reaches the edge and the
    // rest is the gap. The offsets of 30 and 7 roughly centre the tips on the cursor.
    dateTip->move(at.x() - 30, plot.bottom() + 1 + 7);
    dateTip->SetTipText(DateTipText(*bar, "D"));
    dateTip->raise();
    percentTip->move(plot.right() + 1 + 2, at.y() - 7);
    percentTip->SetTipText(Fixed(p, 1) + QStringLiteral("％"));
    percentTip->raise();
    // The timer keeps ticking over a resting cursor, so hits are recounted only when the percent
    // changes. With the target on trial, moving from 4.0 to 4.5 recounts at 4.5 and its field
    // shows 4.50, while targetPct stays; at -2 nothing happens unless the stop is on trial.
    if (p != lastPercent) {
        if ((targetTrial == 1 && p > 0) || (stopTrial == 1 && p < 0)) {
            oChart->RecountHits(p);
            SetLineEdits(p);
        }
        lastPercent = p;
    }
}

bool CCTOChart::eventFilter(QObject* watched, QEvent* event)
{
    // Polling ends when the cursor leaves the window, and a move over the chart starts it again.
    if (watched == oChart && event->type() == QEvent::MouseMove)
        KeepTracking();
    if (watched == oChart && event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::LeftButton)
            PressAt(oChart->mapTo(this, m->position().toPoint()));
    }
    return ovp::WidgetWindow::eventFilter(watched, event);
}

void CCTOChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colors::kAxis);
    p.setFont(ovp::MakeFont(QStringLiteral("Arial"), 8));
    const int mid = width() / 2;
    p.setPen(kDivider);
    p.drawLine(mid, 3, mid, 37);
    p.setPen(ov::colors::kEven);
    auto text = [&](int x, int y, const QString& t, const QColor& c) {
        p.setPen(c);
        p.drawText(QRect(x, y, 200, 16), Qt::AlignLeft | Qt::AlignTop, t);
        return p.fontMetrics().horizontalAdvance(t);
    };
    text(41, 5, QStringLiteral("％이상"), ov::colors::kEven);
    text(14, 20, QStringLiteral(">추천목표선"), ov::colors::kEven);
    text(mid + 41, 5, QStringLiteral("％이하"), ov::colors::kEven);
    text(mid + 14, 20, QStringLiteral(">추천손절선"), ov::colors::kEven);
    // The counts and the recommended values, in the stats font.
    QFont stats = ovp::MakeFont(QStringLiteral("Arial"), 8);
    stats.setWeight(QFont::DemiBold);
    p.setFont(stats);
    const auto [hitsTarget, hitsStop] = oChart->CountHits();
    int shown = 0;
    double recTarget = 0, recStop = 0;
    {
        const ov::CChartSeries& s = model_->Series();
        // The values are copied out under the lock, and the text is drawn after it is released.
        // The cast is there because locking needs a non-const series.
        std::scoped_lock hold(const_cast<ov::CChartSeries&>(s));
        // Counts only bars that exist: a view from 70 to 105 over 100 bars gives 30, and an empty
        // series gives 0.
        shown = std::max(0, std::min(s.viewEnd, s.GetTickCount()) - std::max(s.viewStart, 0));
        recTarget = s.recTargetPct;
        recStop = s.recStopPct;
    }
    const std::pair<int, std::pair<int, QColor>> counts[] = {{85, {hitsTarget, ov::colors::kRise}},
                                                             {mid + 85, {hitsStop, ov::colors::kFall}}};
    for (const auto& [x, hit] : counts) {
        // text returns the width it drew, so the slash follows the count however many digits it
        // has.
        const int w = text(x, 4, QString::asprintf("%d ", hit.first), hit.second);
        text(x + w, 4, QString::asprintf("/ %d", shown), ov::colors::kEven);
    }
    text(85, 19, Fixed(recTarget, 2) + QStringLiteral("％ "), COVChartOV::kTarget);
    text(mid + 85, 19, Fixed(recStop, 2) + QStringLiteral("％ "), COVChartOV::kStop);
}

ovp::LRESULT CCTOChart::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<UmPacket>([this](ovp::WPARAM kind, ovp::LPARAM) {
            if (static_cast<ov::PacketKind>(kind) == ov::kind::kChartData) {
                // The load repaints everything itself, so a quote repaint still waiting is
                // dropped.
                quotePaints_.Cancel();
                OnDataLoaded();
            } else {
                quotePaints_.Request();
            }
        })
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if (id == kTrackTimer) {
                         // The cursor is read from the screen rather than from mouse events, and
                         // only while the top-level window is active.
                         if (isVisible() && window()->isActiveWindow())
                             TrackCursor(mapFromGlobal(QCursor::pos()));
                         // Polling stops once the window is hidden or the cursor is outside it;
                         // KeepTracking starts it again.
                         if (!isVisible() || !rect().contains(mapFromGlobal(QCursor::pos()))) {
                             KillTimer(kTrackTimer);
                             tracking_ = false;
                         }
                     }
                     if (id != kScrollTimer)
                         return;
                     // Killed at once, so each scroll is handled a single time.
                     KillTimer(kScrollTimer);
                     const int position = scrollBar->value();
                     if (position == scrollPos)
                         return;
                     scrollPos = position;
                     ov::CChartSeries& s = model_->Series();
                     int end = 0, start = 0;
                     {
                         std::scoped_lock hold(s);
                         // The bar's right end is the newest bar, so start counts back from there,
                         // and end keeps the number of bars in view. With maximum 70, position 50
                         // and a view from 70 to 100, start is 20 and end is 100 + 20 - 70 = 50,
                         // still 30 bars.
                         start = std::max(0, scrollBar->maximum() - position);
                         end = s.viewEnd + start - s.viewStart;
                     }
                     // Called after the lock is released, since ApplyView takes it itself.
                     ApplyView(end, start);
                 })
        .Or([&] { return ovp::WidgetWindow::WindowProc(msg, wParam, lParam); });
}

}  // namespace ovui::charts
