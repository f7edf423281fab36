// The training window's chart area: the drawing tools and zoom of the top bar's tools, the
// slider and the scroll bar (the scroll applied by a 1-ms timer that runs only while a change
// waits), the cross-hair and the day tooltip drawn over a copy of the last paint, and the paint
// itself. GUI thread.
#include <algorithm>

#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>

#include "ui/training/CTrainingWnd.h"

namespace ovui::training {

void CTrainingWnd::SetTool(int tool)
{
    ToolEffect(tools_.SetTool(tool));
}

// Brings the window's copies of the view range, viewEnd_ and viewStart_, back in line with the
// series before the paint. The bars are worked out from these copies, so they must not lag behind
// it.
void CTrainingWnd::Repaint()
{
    {
        std::scoped_lock hold(series_);
        viewEnd_ = series_.viewEnd;
        viewStart_ = series_.viewStart;
    }
    InvalidateAll();
}

// Recalculates the averages and sets the range under one hold of the series' lock, so no other
// holder of that lock sees one without the other. The range is read back instead of taken from the
// arguments, so the copies match what the series holds.
void CTrainingWnd::ApplyView(int end, int start)
{
    {
        std::scoped_lock hold(series_);
        series_.CalcMovingAverages();
        series_.SetViewRange(end, start);
        viewEnd_ = series_.viewEnd;
        viewStart_ = series_.viewStart;
    }
    tools_.ForgetLastPoint();
    InvalidateAll();
}

void CTrainingWnd::SyncBars()
{
    const int count = std::max(1, series_.GetTickCount());
    {
        const QSignalBlocker quiet(slider_);
        slider_->setRange(1, count);
        slider_->setValue(std::max(1, viewEnd_ - viewStart_));
    }
    // n is the number of bars outside the view. With 400 bars and a view from 100 to 200, n is 300
    // and page 30, so the scroll bar runs from 0 to 330 and stands at 230.
    const int n = viewStart_ - viewEnd_ + series_.GetTickCount();
    const int page = std::max(0, n / 10);
    {
        const QSignalBlocker quiet(scroll_);
        scroll_->setRange(0, std::max(0, n + page));
        scroll_->setPageStep(std::max(1, page));
        scroll_->setValue(n + page - viewStart_);
    }
    // Read back from the widget because Qt clamps a set value to the range.
    scrollApply_.Reset(scroll_->value());
}

// The slider changes the view at once. The scroll bar only moves its thumb here and leaves the
// view to the timer, which is started when scrollApply_ reports that it is needed.
void CTrainingWnd::OnHScroll(int code, int pos, bool fromSlider)
{
    if (fromSlider) {
        int end = pos, start = viewStart_;
        // A position at or before the start would give an empty or reversed range: with start 40,
        // position 30 becomes the range 0 to 1.
        if (end - start < 1) {
            start = 0;
            end = 1;
        }
        ApplyView(end, start);
        return;
    }
    const int position =
        ScrollPosition(code, pos, scroll_->value(), scroll_->pageStep(), scroll_->minimum(), scroll_->maximum());
    {
        // Blocked so that placing the thumb does not emit the bar's own signals and pass for
        // another scroll.
        const QSignalBlocker quiet(scroll_);
        scroll_->setValue(position);
    }
    if (scrollApply_.Scrolled(position))
        SetTimer(kTimerScroll, 1);
}

void CTrainingWnd::ToolEffect(const TrainingChartTools::Effect& e)
{
    if (e.view) {
        ApplyView(e.view->end, e.view->start);
        const int count = series_.GetTickCount();
        {
            const QSignalBlocker quiet(slider_);
            slider_->setValue(viewEnd_ - viewStart_);
        }
        {
            const QSignalBlocker quiet(scroll_);
            scroll_->setValue(count - viewEnd_);
        }
        scrollApply_.Reset(scroll_->value());
    }
    if (e.repaint || e.view)
        InvalidateAll();
}

ovp::LRESULT CTrainingWnd::DefWindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    // The test relies on the handled messages being numbered from WM_MOUSEMOVE to WM_RBUTTONDOWN;
    // any other number in between falls to the default. Handled messages still go on to the base
    // class below.
    if (laidOut_ && msg >= ovzone::WM_MOUSEMOVE && msg <= ovzone::WM_RBUTTONDOWN) {
        const QPoint p = DPtoLP(ovzone::PointFromLParam(lParam));
        switch (msg) {
        case ovzone::WM_LBUTTONDOWN:
            ToolEffect(tools_.LeftDown(p));
            break;
        case ovzone::WM_LBUTTONUP:
            ToolEffect(tools_.LeftUp(p));
            break;
        case ovzone::WM_RBUTTONDOWN:
            ToolEffect(tools_.RightDown());
            break;
        case ovzone::WM_MOUSEMOVE:
            tools_.Move(p);
            DrawOverlay();
            break;
        default:
            break;
        }
    }
    return CBaseWnd::DefWindowProc(msg, wParam, lParam);
}

void CTrainingWnd::DrawOverlay()
{
    // After a resize the copy keeps the old size until the next paint renews it, so nothing is
    // drawn over until then.
    if (background_.isNull() || background_.size() != Surface().size())
        return;
    Surface() = background_.copy();
    // The restored copy has no tooltip on it, so its rectangle must be emptied too, or the timer
    // would go on treating it as shown.
    tipRect_ = {};
    QPainter dc(&Surface());
    SetMapMode(dc);
    tools_.DrawGuides(dc);
    dc.end();
    ShowSurface();
}

// Shows the tooltip once the mouse has rested: the first tick at a new point only records it, and
// a later tick at the same point draws. A tooltip already up stays until the point changes.
void CTrainingWnd::OnTooltipTimer()
{
    if (!laidOut_ || tools_.Tool() != TrainingChartTools::kZoom)
        return;
    const QPoint p = tools_.LastPoint();
    if (!tipRect_.isEmpty()) {
        if (p != tipPoint_)
            DrawOverlay();  // restores the screen under the tooltip
        return;
    }
    if (p.x() < 0 || !candle_.GetZone().contains(p) || p != tipPoint_) {
        tipPoint_ = p;
        return;
    }
    const ov::TICK* bar = candle_.TickAtX(p.x());
    if (!bar || !TooltipShows(*bar, candle_.ValueAtPoint(p.x(), p.y())) || background_.isNull())
        return;
    const QString text = DayTooltipText(*bar, candle_.period);
    QPainter dc(&Surface());
    SetMapMode(dc);
    dc.setFont(candle_.labelFont);
    const QSize size = dc.fontMetrics().boundingRect(QRect(0, 0, 400, 400), Qt::AlignLeft, text).size();
    tipRect_ = DayTooltipBox(size, p, Area().right());
    dc.fillRect(tipRect_, QColor(255, 255, 225));
    dc.setPen(QColor(50, 50, 50));
    // Qt's outline reaches one pixel past the rectangle's right and bottom, so it is shrunk by one
    // to lie on the fill's edge.
    dc.drawRect(tipRect_.adjusted(0, 0, -1, -1));
    dc.drawText(tipRect_.adjusted(10, 10, -10, -10), Qt::AlignLeft | Qt::AlignTop, text);
    dc.end();
    ShowSurface();
}

void CTrainingWnd::OnDraw(QPainter& dc, const QRect& rect)
{
    if (laidOut_) {
        const QRect a = Area();
        // The 212 x 60 ground under the two rows of buttons, filled before the base class draws so
        // that the buttons come out on top.
        dc.fillRect(QRect(QPoint(a.right() + 1 - 212, a.top() + 390), QPoint(a.right(), a.top() + 449)),
                    QColor(100, 100, 100));
    }
    CBaseWnd::OnDraw(dc, rect);
    // A full paint wipes the guides and the tooltip, so their state goes with them. The flag then
    // has paintEvent take a new copy.
    tools_.ForgetLastPoint();
    tipRect_ = {};
    copyBackground_ = true;
}

void CTrainingWnd::paintEvent(QPaintEvent* e)
{
    CBaseWnd::paintEvent(e);
    if (copyBackground_) {
        copyBackground_ = false;
        // Taken once the base class has finished, not in OnDraw, where the painter is still at
        // work on the picture.
        background_ = Surface().copy();
    }
}

}  // namespace ovui::training
