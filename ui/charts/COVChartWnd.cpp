/*
 * Joins a candle pane and a lower pane over one series from the chart model, with period and
 * average buttons, zoom slider, scroll bar, splitter, cross-hair and tips. Packets, commands and
 * timers enter through WindowProc, mouse events of the panes through eventFilter. Buttons and
 * slider lead to OnCommand, the scroll bar to ApplyScroll and a drag to ZoomToDrag; these set the
 * view range under the series lock and then repaint both panes. Code that moves the slider or
 * scroll bar itself must block their signals. A timer follows the cursor while tracking_ is true.
 */
#include "ui/charts/COVChartWnd.h"

#include <algorithm>
#include <mutex>

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "common/link/WindowMessages.h"
#include "common/packet/PacketTags.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/MarketColors.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/window/Messages.h"
#include "platform/window/TypedMessage.h"
#include "ui/charts/COVChartVolume.h"
#include "ui/charts/ChartRequest.h"
#include "ui/charts/ChartTips.h"

namespace ovui::charts {
namespace {

using UmPacket = ovp::ValueMessage<ov::link::UM_PACKET>;
using Command = ovp::ValueMessage<ov::WM_COMMAND>;
using SplitterMoved = ovp::ValueMessage<ov::link::UM_SPLITTER_MOVED>;

const QColor kGuide{203, 23, 67};
const QColor kTip{255, 223, 114};
const char16_t* const kMaNames[5] = {u"5일선", u"10일선", u"20일선", u"60일선", u"120일선"};
const char16_t* const kPeriodNames[4] = {u"월", u"주", u"일", u"분"};

}  // namespace

std::vector<HeaderPart> HeaderTexts(const ov::CPKT& q, std::int64_t previousVolume)
{
    static const char16_t* const kMarks[] = {u" ", u"↑", u"▲", u" ", u"↓", u"▼"};
    // Signs 1 to 5 pick their own mark, 2 giving ▲ and 5 giving ▼; anything else falls back to the
    // blank at 0, which keeps the index inside the table.
    const QString mark = QString::fromStdU16String(kMarks[q.sign >= 1 && q.sign <= 5 ? q.sign : 0]);
    const QString rate =
        (q.changeRate > 0 ? QStringLiteral("+") : QString()) + Fixed(q.changeRate, 2) + QStringLiteral("%");
    const QColor color = ov::colors::SignColor(ov::colors::MoveOfSign(q.sign));
    std::vector<HeaderPart> parts;
    parts.push_back(
        {Commas(q.price) + QStringLiteral("   ") + mark + Commas(q.change) + QStringLiteral("    ") + rate, color});
    parts.push_back({Commas(q.volume), ov::colors::kEven});
    // Today's volume as a share of the previous one: 150 after 200 gives 75.00. A previous volume
    // of 0 leaves the part out, which also avoids the division by zero.
    if (previousVolume > 0)
        parts.push_back({QString::asprintf("%.2f", q.volume * 100.0 / previousVolume) + QStringLiteral("％"),
                         QColor(128, 128, 128)});
    return parts;
}

ScrollState ScrollFor(int count, int viewEnd, int viewStart, int viewStartSetting)
{
    // n is the number of bars outside the view. With 300 bars and a view from 0 to 100, n is 200,
    // the page 20 and the limit 200 + 20 - 19 = 201; start 0 gives 220, cut to 201, so the newest
    // bars lie at the right end. Fewer than 10 hidden bars give page 0 and a limit of n.
    const int n = std::max(0, count - viewEnd + viewStart);
    const int p = static_cast<int>(n / 10.0);
    ScrollState s;
    s.page = p;
    // The last thumb position of a range 0..n+p with page p.
    s.limit = n + p - std::max(p - 1, 0);
    s.pos = std::clamp(n + p - viewStartSetting, 0, s.limit);
    return s;
}

int SyncViewControls(const ov::CChartSeries& s, int viewStartSetting, QSlider* zoom, QScrollBar* scroll)
{
    const int count = s.GetTickCount();
    // Without the blockers the slider would run OnCommand(112) and overwrite the view settings it
    // is being matched to, and the scroll bar would start the scroll timer.
    const QSignalBlocker quietSlider(zoom), quietScroll(scroll);
    // An empty series still gets the range 1 to 1.
    zoom->setRange(1, std::max(1, count));
    zoom->setValue(s.viewEnd - s.viewStart);
    const ScrollState st = ScrollFor(count, s.viewEnd, s.viewStart, viewStartSetting);
    scroll->setRange(0, st.limit);
    scroll->setPageStep(std::max(1, st.page));
    scroll->setValue(st.pos);
    // Callers keep this as scrollPos, so ApplyScroll sees no movement by the user.
    return st.pos;
}

// The usual window: a volume pane below, with the split at 80 % of the height.
COVChartWnd::COVChartWnd(ChartHost& host, int chartId, QWidget* parent)
    : COVChartWnd(host, chartId, new COVChartVolume(), 0.8, parent)
{}

COVChartWnd::COVChartWnd(ChartHost& host, int chartId, COVBaseChart* lower, double split, QWidget* parent,
                         std::string_view className, std::shared_ptr<ChartModel> model)
    : ovp::WidgetWindow({}, className, parent),
      model_(model ? std::move(model) : std::make_shared<ChartModel>(host, chartId)), defaultSplit_(split)
{
    // Both panes borrow this series; the model that holds it is kept alive by model_.
    ov::CChartSeries* series = &model_->Series();
    candlePane = new COVChartCandle(this);
    candlePane->timeAxisHeight = 20;
    candlePane->controlId = kCandleId;
    candlePane->series = series;
    lowerPane = lower;
    // Reparenting hands the caller's pane to this window, which then deletes it as its child.
    lowerPane->setParent(this);
    lowerPane->series = series;
    // A lower pane that set no kind of its own, such as COVChartPXR, is treated as kind 2.
    if (lowerPane->kind == 0)
        lowerPane->kind = 2;
    lowerPane->controlId = kLowerId;
    for (COVBaseChart* pane : {static_cast<COVBaseChart*>(candlePane), lowerPane}) {
        // The panes are children and get the mouse events first; the filter lets this window see
        // them. Mouse tracking delivers moves with no button held, too.
        pane->installEventFilter(this);
        pane->setMouseTracking(true);
        pane->show();
    }
    splitter = new ov::CMySplitter();
    splitter->Create(this, handle(), false, candlePane, 0, 3, colors::kBackground, QColor(128, 128, 128));
    const QFont buttonFont = ovp::MakeFont(QStringLiteral("굴림"), 9);
    for (int i = 0; i < 4; ++i) {
        // The ids run from 101 in the order of kPeriodNames, and SyncPeriodButtons relies on the
        // same numbering.
        periodButtons[i] = new ov::CRoundButton(QString::fromStdU16String(kPeriodNames[i]), this, handle(), 101 + i);
        periodButtons[i]->font = buttonFont;
        periodButtons[i]->resize(25, 22);
    }
    minuteCombo = new ov::COVComboBox(this);
    for (const char* item : {"1분", "3분", "5분", "10분", "30분", "60분"})
        minuteCombo->addItem(QString::fromUtf8(item));
    minuteCombo->SetControlFont(buttonFont);
    minuteCombo->SetCurSelRedraw(0);
    minuteCombo->resize(50, 20);
    minuteCombo->frameColor = QColor(131, 131, 131);
    // activated fires for the user's choice, not for an index set by code, so setting the combo
    // requests no data.
    connect(minuteCombo, &QComboBox::activated, this, [this](int) { OnCommand(kMinuteCombo); });
    for (int i = 0; i < 5; ++i) {
        maButtons[i] = new ov::CMAButton(this, handle(), 106 + i);
        maButtons[i]->faceColor = colors::kMa[i];
        maButtons[i]->setToolTip(QString::fromStdU16String(kMaNames[i]));
        maButtons[i]->resize(13, 13);
    }
    // These set the buttons alone: a check reaches the series' flags through OnCommand, so the
    // starting checks have to agree with the flags the series starts with.
    maButtons[0]->SetCheck(true);
    maButtons[2]->SetCheck(true);
    scrollBar = new ov::COVScrollBar(Qt::Horizontal, this);
    // A value change only starts a short timer. ApplyScroll then reads the latest position, so a
    // burst of changes ends in one repaint.
    connect(scrollBar, &QScrollBar::valueChanged, this, [this](int) { SetTimer(kScrollTimer, 1); });
    zoomSlider = new ov::COVSliderCtrl(Qt::Horizontal, this);
    zoomSlider->setRange(1, 10);
    zoomSlider->setTickInterval(10);
    zoomSlider->setSingleStep(1);
    zoomSlider->setPageStep(10);
    connect(zoomSlider, &QSlider::valueChanged, this, [this](int) { OnCommand(112); });
    zoomZone = new ov::CMyZone(this);
    zoomZone->hide();
    crossV = new ov::CMyLine();
    crossV->Create(this, true, 1, 1, kGuide);
    crossH = new ov::CMyLine();
    crossH->Create(this, false, 1, 1, kGuide);
    dragMarker = new ov::CMyLine();
    dragMarker->Create(this, true, 1, 2, colors::kLine);
    // The lines pass under the cursor; if they took mouse events, the panes would lose their
    // presses and moves.
    for (ov::CMyLine* line : {crossV, crossH, dragMarker})
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
    dateTip = new ov::tiles::CTipWnd(this);
    valueTip = new ov::tiles::CTipWnd(this);
    barTip = new ov::tiles::CTipWnd(this);
    for (ov::tiles::CTipWnd* tip : {dateTip, valueTip, barTip}) {
        tip->backColor = tip == barTip ? QColor(240, 240, 240) : kTip;
        tip->hide();
    }
    dateTip->resize(70, 15);
    valueTip->resize(55, 15);
    barTip->resize(200, 225);
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves all the child controls, so it must not run before the last of them is created.
    RecalcLayout();
    KeepTracking();
    // Last: bars the model already holds come to a window that is complete.
    model_->SetWindow(handle());
}

COVChartWnd::~COVChartWnd()
{
    // The worker may still hold the model: it must not post to a window that is gone.
    model_->SetWindow({});
}

void COVChartWnd::SetCode(const std::u16string& code)
{
    model_->SetCode(code);
}

void COVChartWnd::SetPeriod(std::string_view period)
{
    // Tips and guides of the old period go at once, without waiting for the new bars. Asking for
    // the same period again keeps them.
    if (period != model_->Period())
        ForgetCursor();
    model_->SetPeriod(period);
    candlePane->period = std::string(period);
    lowerPane->period = std::string(period);
    SyncPeriodButtons();
}

void COVChartWnd::SetHeaderVisible(bool visible)
{
    headerVisible = visible;
    RecalcLayout();
    update();
}

void COVChartWnd::SetControlsShown(bool shown)
{
    controlsShown_ = shown;
    for (QWidget* w : std::initializer_list<QWidget*>{periodButtons[0], periodButtons[1], periodButtons[2],
                                                      periodButtons[3], minuteCombo, maButtons[0], maButtons[1],
                                                      maButtons[2], maButtons[3], maButtons[4]})
        w->setVisible(shown);
    RecalcLayout();
    update();
}

void COVChartWnd::RequestData()
{
    model_->Host().SendToRelay(MakeChartRequest(model_->Code(), model_->Period(), model_->ChartId()));
    SyncPeriodButtons();
}

void COVChartWnd::SyncPeriodButtons()
{
    const int chosen = ButtonOfPeriod(model_->Period());
    for (int i = 0; i < 4; ++i)
        periodButtons[i]->SetCheck(101 + i == chosen);
}

void COVChartWnd::OnCommand(int id)
{
    if ((id >= kMonthButton && id <= kMinuteButton) || id == kMinuteCombo) {
        SetPeriod(PeriodOfControl(id, minuteCombo->currentIndex()));
        RequestData();
        return;
    }
    ov::CChartSeries& s = model_->Series();
    if (id >= 106 && id <= 110) {
        {
            std::scoped_lock hold(s);
            // The order must match the buttons: id 108 is entry 2, the 20-bar average.
            bool* shown[5] = {&s.showMa5, &s.showMa10, &s.showMa20, &s.showMa60, &s.showMa120};
            *shown[id - 106] = maButtons[id - 106]->GetCheck();
            s.viewEnd = std::min(s.viewEnd, s.GetTickCount());
            s.SetViewRange(s.viewEnd, s.viewStart);
        }
        RepaintPanes();
        return;
    }
    if (id == 112) {
        {
            std::scoped_lock hold(s);
            model_->viewEndSetting = zoomSlider->value();
            // An end at or before the start would show no bar: start 30 with the slider at 20
            // falls back to the view 1 to 0, the newest bar alone.
            if (model_->viewEndSetting - model_->viewStartSetting < 1) {
                model_->viewStartSetting = 0;
                model_->viewEndSetting = 1;
            }
            s.SetViewRange(model_->viewEndSetting, model_->viewStartSetting);
        }
        // Called with the lock released and before the repaint, so what it changes is already in
        // the next painting.
        ViewZoomed();
        RepaintPanes();
    }
}

void COVChartWnd::ApplyScroll()
{
    ov::CChartSeries& s = model_->Series();
    {
        std::scoped_lock hold(s);
        const int position = scrollBar->value();
        // A position already applied or set by code needs no work, which also covers a thumb that
        // moved and came back before the timer fired.
        if (position == scrollPos)
            return;
        scrollPos = position;
        // The scroll bar runs against the bar index: its right end is start 0. With a maximum of
        // 201, position 181 gives start 20, and a view of 100 to 0 becomes 120 to 20, so the
        // number of bars shown stays the same.
        model_->viewStartSetting = std::max(0, scrollBar->maximum() - position);
        model_->viewEndSetting = s.viewEnd + model_->viewStartSetting - s.viewStart;
        s.SetViewRange(model_->viewEndSetting, model_->viewStartSetting);
    }
    RepaintPanes();
}

void COVChartWnd::OnDataLoaded()
{
    // Another stock's or period's bars: a cross-hair or tip left from the last ones would read
    // their prices and dates on these bars' scale.
    if (const std::u16string code = model_->Code(); code != shownCode_ || model_->Period() != shownPeriod_) {
        shownCode_ = code;
        shownPeriod_ = model_->Period();
        ForgetCursor();
    }
    ov::CChartSeries& s = model_->Series();
    {
        // One lock over the whole step, so the bar count and the view that the slider and scroll
        // bar get belong together.
        std::scoped_lock hold(s);
        const std::string period = model_->Period();
        candlePane->period = period;
        lowerPane->period = period;
        scrollPos = SyncViewControls(s, model_->viewStartSetting, zoomSlider, scrollBar);
    }
    SyncPeriodButtons();
    RepaintPanes();
    update();
    FollowBars();
}

void COVChartWnd::OnQuoteApplied()
{
    {
        // A quote of a new day adds a bar: the slider and the scroll bar count it.
        ov::CChartSeries& s = model_->Series();
        std::scoped_lock hold(s);
        scrollPos = SyncViewControls(s, model_->viewStartSetting, zoomSlider, scrollBar);
    }
    RepaintPanes();
    // The header strip is the part of this window itself that a quote changes; the panes repaint
    // on their own.
    if (headerVisible)
        update(0, 0, width(), 20);
    FollowBars();
}

void COVChartWnd::FollowBars()
{
    // With the timer running its next tick follows the new bars; without it the cursor is off the
    // window, and one look now leaves the guides where a running timer would have (no wake-up).
    if (!tracking_)
        UpdateTooltip();
}

void COVChartWnd::KeepTracking()
{
    // tracking_ stands for a running timer. Mouse moves call this often, and a timer already
    // running is left alone.
    if (tracking_)
        return;
    tracking_ = true;
    SetTimer(kTrackTimer, 5);
}

void COVChartWnd::enterEvent(QEnterEvent* e)
{
    KeepTracking();
    ovp::WidgetWindow::enterEvent(e);
}

void COVChartWnd::leaveEvent(QEvent* e)
{
    // A zoom drag may leave the window and still go on; TrackCursor or the button release ends it.
    if (!dragging)
        ForgetCursor();
    ovp::WidgetWindow::leaveEvent(e);
}

void COVChartWnd::showEvent(QShowEvent* e)
{
    KeepTracking();
    ovp::WidgetWindow::showEvent(e);
}

void COVChartWnd::changeEvent(QEvent* e)
{
    // Made active with the cursor already over it: the guides come back without a mouse move.
    if (e->type() == QEvent::ActivationChange)
        KeepTracking();
    ovp::WidgetWindow::changeEvent(e);
}

void COVChartWnd::RepaintPanes()
{
    // Layouts are computed before any painting, because CandleArea, LowerArea and TickAtX read
    // them and may be asked before the next paint event.
    candlePane->CalcLayout();
    lowerPane->CalcLayout();
    candlePane->InvalidateChart();
    lowerPane->InvalidateChart();
}

void COVChartWnd::ZoomToDrag(int x)
{
    zoomZone->hide();
    // Cleared first, since both TrackCursor and the button release can end a drag; the later one
    // then finds nothing to do. A move under 3 px counts as a click and leaves the view alone.
    dragging = false;
    if (std::abs(x - dragStartX) < 3)
        return;
    // An end outside the bars stays -1. The candle pane looks up both ends, also for a drag that
    // began in the lower pane.
    int i1 = -1, i2 = -1;
    candlePane->TickAtX(dragStartX - candlePane->x(), &i1);
    candlePane->TickAtX(x - candlePane->x(), &i2);
    ov::CChartSeries& s = model_->Series();
    {
        std::scoped_lock hold(s);
        const int count = s.GetTickCount();
        const auto [end, start] = DragView(i1, i2, std::abs(x - dragStartX), count);
        s.SetViewRange(end, start);
        // Signals stay blocked because the slider's handler would replace the view range just set.
        const QSignalBlocker quietSlider(zoomSlider), quietScroll(scrollBar);
        scrollPos = count - end;
        scrollBar->setValue(scrollPos);
        zoomSlider->setValue(end - start);
    }
    RepaintPanes();
}

std::pair<int, int> COVChartWnd::DragView(int from, int to, int, int count) const
{
    // Indexes fall from left to right, so a drag to the right has from above to: 80 to 30 shows
    // the view 80 to 30. A drag to the left, one within a single bar, or one that starts off the
    // bars shows the whole series. A right end off the bars is -1 and becomes 0, the newest bar.
    if (from <= to)
        return {count, 0};
    return {std::min(count, from), std::max(0, to)};
}

void COVChartWnd::RecalcLayout()
{
    const int w = width(), h = height();
    const int top = headerVisible ? 20 : 0;
    for (int i = 0; i < 4; ++i)
        periodButtons[i]->move(3 + 26 * i, top + 3);
    minuteCombo->move(111, top + 5);
    // The average buttons are placed from the right edge in steps of 15 px, the last one first.
    int x = w - 15 - 13;
    for (int i = 4; i >= 0; --i, x -= 15)
        maButtons[i]->move(x, top + 5);
    const int chartTop = ChartTop();
    const int strip = h - 20;
    const int axis = candlePane->axisWidth;
    scrollBar->setGeometry(0, strip, std::max(0, w - axis), 20);
    zoomSlider->setGeometry(std::max(0, w - axis), strip, axis, 20);
    // A split dragged by the user is a pixel position and goes before the ratio. Otherwise the
    // ratio decides: height 500 at 0.8 puts the splitter at 400.
    const double ratio = splitter->ratio > 0 ? splitter->ratio : defaultSplit_;
    int y = draggedSplit_ >= 0 ? draggedSplit_ : static_cast<int>(h * ratio);
    // Keeps the 3-px splitter above the bottom strip. In a very low window strip - 3 can fall
    // above chartTop; the upper bound is raised then, because std::clamp requires low <= high.
    y = std::clamp(y, chartTop, std::max(chartTop, strip - 3));
    splitY = y;
    splitter->area = rect();
    candlePane->setGeometry(0, chartTop, w, y - chartTop);
    splitter->setGeometry(0, y, w, 3);
    lowerPane->setGeometry(0, y + 3, w, std::max(0, strip - y - 3));
    // These fields are kept along with the geometry because ShowGuides passes crossV->y and
    // crossH->x back to ShowAt.
    crossV->y = dragMarker->y = chartTop;
    crossH->x = 0;
    crossV->setGeometry(crossV->x, chartTop, 1, std::max(1, strip - chartTop));
    crossH->setGeometry(0, crossH->y, std::max(1, w - axis), 1);
    dragMarker->setGeometry(dragMarker->x, chartTop, 2, std::max(1, strip - chartTop));
    // Comes after the panes have their new geometry, from which their layouts are computed.
    RepaintPanes();
}

QRect COVChartWnd::CandleArea() const
{
    const QRect g = candlePane->geometry();
    // valueAxis.left is in pane coordinates and serves as the width, so the area ends where the
    // value axis begins. It is right only after CalcLayout has run for the current size.
    return QRect(g.left(), g.top(), candlePane->Layout().valueAxis.left, g.height());
}

QRect COVChartWnd::LowerArea() const
{
    const QRect g = lowerPane->geometry();
    return QRect(g.left(), g.top(), lowerPane->Layout().valueAxis.left, g.height());
}

void COVChartWnd::HideGuides()
{
    crossV->Hide();
    crossH->Hide();
}

void COVChartWnd::ClearTips()
{
    dateTip->SetTipText({});
    valueTip->SetTipText({});
}

void COVChartWnd::ForgetCursor()
{
    ClearTips();
    HideGuides();
    barTip->SetTipText({});
    // No tracked position has a negative y, so the next one always counts as a move and the price
    // box waits for the cursor to rest again.
    lastCursor = {-1, -1};
}

void COVChartWnd::UpdateTooltip()
{
    // Only for the window the user works in: a chart behind another window keeps still.
    if (!isVisible() || !window()->isActiveWindow())
        return;
    TrackCursor(mapFromGlobal(QCursor::pos()));
}

void COVChartWnd::ShowGuides(QPoint at, const ov::TICK& bar, const QRect& area, const QString& value)
{
    crossV->ShowAt(at.x(), crossV->y);
    crossH->ShowAt(crossH->x, at.y());
    dateTip->move(at.x() - 30, DateTipTop());
    dateTip->SetTipText(DateTipText(bar, Period()));
    dateTip->raise();
    // QRect::right() is the last pixel inside, so + 1 is the plot's edge and + 2 the gap. Taking 7
    // from y centres the 15-px tip on the horizontal guide.
    valueTip->setGeometry(area.right() + 1 + 2, at.y() - 7, 55, 15);
    valueTip->SetTipText(value);
    valueTip->raise();
}

void COVChartWnd::TrackLower(QPoint at, const ov::TICK& bar)
{
    const QPoint local = lowerPane->mapFrom(this, at);
    const std::int64_t volume = lowerPane->ValueAtPoint(local.x(), local.y());
    // No volume under the cursor means nothing to read off, so the guides go as well as the tips.
    if (volume < 1) {
        ClearTips();
        HideGuides();
        return;
    }
    ShowGuides(at, bar, LowerArea(), Commas(volume));
}

void COVChartWnd::TrackCursor(QPoint at)
{
    const QRect candle = CandleArea(), lower = LowerArea();
    // A zoom drag lives in the plot it started in (a little above it and at its left edge too):
    // the mouse leaving it ends the drag there, as a release would.
    if (dragging) {
        const QRect plot = dragPane_ == lowerPane ? lower : candle;
        if (!plot.adjusted(-1, -15, 0, 0).contains(at)) {
            // The end is pulled back into the plot, so a fast move past the edge still zooms to
            // the bar at that edge.
            ZoomToDrag(std::clamp(at.x(), plot.left(), plot.right()));
            return;
        }
    }
    if (at.y() < candle.top() || at.y() > lower.bottom()) {
        ForgetCursor();
        return;
    }
    bool tipShown = false;
    if (dragging) {
        HideGuides();
    } else {
        const QPoint inCandle = candlePane->mapFrom(this, at);
        ov::CChartSeries& s = model_->Series();
        // bar points into the series, so the lock is held until its last use; the ValueAtPoint
        // calls below take it again.
        std::scoped_lock hold(s);
        const ov::TICK* bar = candlePane->TickAtX(inCandle.x());
        const bool overCandle = candle.contains(at), overLower = lower.contains(at);
        if (!bar) {
            ClearTips();
            HideGuides();
        } else if (at == lastCursor && overCandle &&
                   PriceOnBar(*bar, static_cast<double>(candlePane->ValueAtPoint(inCandle.x(), inCandle.y())))) {
            // The mouse rests on a candle: its prices in a box beside the cursor, left of it where the
            // box would pass the client's right edge (a window's frame is no place for it).
            const int x = at.x() + 5 + 150 > contentsRect().right() + 1 ? at.x() - 155 : at.x() + 5;
            // With a right edge of 800, a cursor at 700 would need 855, so the box goes to 545 and
            // ends 5 px left of the cursor. It needs two looks at the same point: the first shows
            // the guides, the second this box.
            barTip->setGeometry(x, at.y() + 5, 150, 90);
            barTip->SetTipText(BarTipText(*bar, Period()));
            barTip->raise();
            tipShown = true;
        } else if (overCandle) {
            const std::int64_t price = candlePane->ValueAtPoint(inCandle.x(), inCandle.y());
            if (price > 0)
                ShowGuides(at, *bar, candle, Commas(price));
        } else if (overLower) {
            TrackLower(at, *bar);
        } else {
            // Between or beside the plots (the value axis): nothing there to point at.
            ForgetCursor();
            return;
        }
    }
    // Any look that did not show the price box clears it, so it vanishes with the first move.
    if (!tipShown)
        barTip->SetTipText({});
    lastCursor = at;
}

void COVChartWnd::resizeEvent(QResizeEvent* e)
{
    // The guides and tips stand at pixels of the old size.
    ForgetCursor();
    // A split in pixels has no meaning at the new height; RecalcLayout falls back to the ratio, so
    // this must be reset before it.
    draggedSplit_ = -1;
    RecalcLayout();
    ovp::WidgetWindow::resizeEvent(e);
}

void COVChartWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colors::kBackground);
    const int top = headerVisible ? 20 : 0;
    const auto stock = model_->StockRecord();
    if (headerVisible && stock) {
        p.fillRect(QRect(0, 0, width(), 20), colors::kAxis);
        p.setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
        const QString name = QString::fromStdU16String(stock->GetTag(ov::tag::HNAME));
        int x = 10;
        // Each text starts where the one before it ended plus its gap: a name 40 px wide from x =
        // 10 puts the next part at 10 + 40 + 16 = 66.
        auto draw = [&](const QString& text, const QColor& color, int gap) {
            p.setPen(color);
            p.drawText(QRect(x, 0, 1000, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
            x += p.fontMetrics().horizontalAdvance(text) + gap;
        };
        draw(name, ov::colors::kEven, 16);
        // A record without the previous volume gives 0, and HeaderTexts then leaves out the
        // percentage.
        const auto parts = HeaderTexts(model_->Quote(), stock->GetTagInt64(ov::tag::JNILVOL, 0));
        for (const HeaderPart& part : parts)
            draw(part.text, part.color, 15);
    }
    if (!controlsShown_)
        return;
    p.setPen(ov::colors::kEven);
    // The line under the button row: the buttons end at top + 25.
    p.drawLine(0, top + 29, width(), top + 29);
}

bool COVChartWnd::PressOnPane(COVBaseChart* pane, QPoint windowPoint)
{
    const QPoint local = pane->mapFrom(this, windowPoint);
    // A press on the value axis starts no zoom drag.
    return local.x() < pane->Layout().valueAxis.left;
}

bool COVChartWnd::eventFilter(QObject* watched, QEvent* event)
{
    auto* pane = dynamic_cast<COVBaseChart*>(watched);
    if (!pane || (pane != candlePane && pane != lowerPane))
        return ovp::WidgetWindow::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
        event->type() == QEvent::Enter)
        KeepTracking();
    if (event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        // Drag positions are kept in window coordinates, so both panes and TrackCursor can compare
        // them directly.
        const QPoint at = pane->mapTo(this, m->position().toPoint());
        if (m->button() == Qt::LeftButton && PressOnPane(pane, at)) {
            dragging = true;
            dragPane_ = pane;
            dragStartX = at.x();
            dragStartY = at.y();
            // The zone covers both panes from top to bottom, whichever one was pressed, because
            // the zoom applies to both.
            zoomZone->setGeometry(at.x(), candlePane->y(), 2, lowerPane->geometry().bottom() - candlePane->y());
            zoomZone->show();
            zoomZone->raise();
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto* m = static_cast<QMouseEvent*>(event);
        const QPoint at = pane->mapTo(this, m->position().toPoint());
        if (dragging) {
            // Works in either direction: a drag from 300 back to 250 gives left 250 and width 50.
            const int left = std::min(at.x(), dragStartX);
            zoomZone->setGeometry(left, candlePane->y(), std::max(2, std::abs(at.x() - dragStartX)),
                                  lowerPane->geometry().bottom() - candlePane->y());
        }
        MoveOnPane(pane, at);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        // TrackCursor may have ended the drag already when the cursor left the plot; the release
        // is then ignored.
        if (dragging && m->button() == Qt::LeftButton)
            ZoomToDrag(pane->mapTo(this, m->position().toPoint()).x());
    }
    return ovp::WidgetWindow::eventFilter(watched, event);
}

ovp::LRESULT COVChartWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<UmPacket>([this](ovp::WPARAM kind, ovp::LPARAM) {
            // A quote only requests a paint through quotePaints_. Any other packet withdraws that
            // request, since OnDataLoaded refreshes the controls, the panes and the header by
            // itself.
            if (static_cast<ov::PacketKind>(kind) == ov::kind::kQuote) {
                quotePaints_.Request();
            } else {
                quotePaints_.Cancel();
                OnDataLoaded();
            }
        })
        .On<Command>([this](ovp::WPARAM id, ovp::LPARAM) { OnCommand(static_cast<int>(id)); })
        .On<SplitterMoved>([this](ovp::WPARAM, ovp::LPARAM) {
            // The splitter's place becomes the split until the next resize; RecalcLayout clamps it
            // and fits the panes to it.
            draggedSplit_ = splitter->y();
            RecalcLayout();
        })
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if (id == kTrackTimer) {
                         // Runs before the test below because it can end a drag and clear
                         // dragging.
                         UpdateTooltip();
                         // Off the window with no drag: the tick just taken left the guides and
                         // tips where the cursor left them; nothing changes until it comes back.
                         if (!dragging && (!isVisible() || !rect().contains(mapFromGlobal(QCursor::pos())))) {
                             ForgetCursor();
                             // The timer and tracking_ must change together: with the flag left
                             // true, KeepTracking would never start the timer again.
                             KillTimer(kTrackTimer);
                             tracking_ = false;
                         }
                     }
                     if (id != kScrollTimer)
                         return;
                     // Stopped before the work, so one scroll change gives one ApplyScroll; the
                     // next change starts the timer anew.
                     KillTimer(kScrollTimer);
                     ApplyScroll();
                 })
        .Or([&] { return ovp::WidgetWindow::WindowProc(msg, wParam, lParam); });
}

}  // namespace ovui::charts
