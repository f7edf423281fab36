/*
 * Shows and steers a replay clock. Button clicks come in as WM_COMMAND and change the clock
 * directly, while slider releases and plot clicks only become a time for onSeek, so the owner does
 * the seeking. A 100 ms QTimer reads the clock back into the text and slider whatever moved it,
 * and a 10 ms window timer moves the cross-hair while the cursor is over the bar. The plot is kept
 * as a picture that a new day or size makes stale.
 */
#include "ui/training/CPlayCtrl.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include "common/ui/CBitButton.h"
#include "common/ui/CMyLine.h"
#include "common/ui/ControlMessages.h"

#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"
#include "ui/training/TrainingResources.h"

namespace ovui::training {

namespace {
const QColor kOrange(210, 126, 36);
const QColor kCross(203, 23, 67);
}  // namespace

CPlayCtrl::CPlayCtrl(ReplayClock& clock, QWidget* parent) : WidgetWindow({}, {}, parent), clock_(clock)
{
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    // Bitmap buttons that tell this bar their command; play is a toggle whose pushed face is the
    // paused player's. The captions name them for accessibility.
    auto button = [this](const char* caption, int x, int id, int face, int pushed) {
        // The button reports to handle() with its id, which Command later switches on. A second
        // face makes it a toggle: only play passes one, so RF and FF get mode 0.
        auto* b = new ov::CBitButton(this, handle(), id, &ReplayResources());
        b->normalBitmapId = face;
        b->toggledBitmapId = pushed;
        b->mode = pushed ? 1 : 0;
        b->LoadFaceBitmap(face);
        b->move(x, 38);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAccessibleName(QString::fromUtf8(caption));
        return b;
    };
    using namespace training_res;
    slower_ = button("RF", 17, kSlower, kReplaySlower, 0);
    play_ = button("PLAY", 60, kPlay, kReplayPlay, kReplayPaused);
    faster_ = button("FF", 103, kFaster, kReplayFaster, 0);
    days_ = new QComboBox(this);
    days_->setGeometry(20, 105, 100, 22);
    connect(days_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (onDayChanged)
            onDayChanged();
    });
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, kReplaySliderRange);
    slider_->setPageStep(300);
    slider_->setStyleSheet(QStringLiteral("QSlider { background: rgb(83,83,83); }"));
    // Seeks once, on release; a drag in progress only moves the tip, so the player is not asked to
    // seek at every step.
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        if (onSeek)
            onSeek(SliderSeekTime(slider_->value()));
    });
    // The slider's tip shows its position while it is dragged.
    connect(slider_, &QSlider::sliderMoved, this,
            [this](int position) { QToolTip::showText(QCursor::pos(), QString::number(position), slider_); });
    crossX_ = new ov::CMyLine;
    crossX_->Create(this, true, 1, 1, kCross);
    crossY_ = new ov::CMyLine;
    crossY_->Create(this, false, 1, 1, kCross);
    // A click on a line is a click on the plot under it.
    for (ov::CMyLine* line : {crossX_, crossY_})
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMouseTracking(true);
    // A tenth of a second: at 128x a whole second would leave the clock two minutes behind the
    // book and the trades it shows.
    follow_.setInterval(kFollowMs);
    connect(&follow_, &QTimer::timeout, this, [this] { FollowClock(); });
    follow_.start();
}

void CPlayCtrl::SetTradingDays(const std::vector<int>& days)
{
    // The list's signal fires for changes made in code too, so refilling would otherwise call
    // onDayChanged. Selecting the first day is silent as well, which leaves loading it to the
    // caller.
    const QSignalBlocker quiet(days_);
    days_->clear();
    for (int d : days)
        days_->addItem(QString::number(d));
    if (!days.empty())
        days_->setCurrentIndex(0);
}

std::u16string CPlayCtrl::DayText(int fallback) const
{
    const QString t = days_->currentText();
    return t.isEmpty() ? QString::number(fallback).toStdU16String() : t.toStdU16String();
}

void CPlayCtrl::SetDay(std::shared_ptr<const ReplayDay> day)
{
    day_ = std::move(day);
    plotPicture_ = QPixmap();  // drawn again for this day
    update();
}

void CPlayCtrl::FollowClock()
{
    // Paused too: a seek while paused moves the clock, and the text must say where it stands.
    const std::int64_t ms = clock_.ClockMs();
    // At 0 the last text and slider position stay as they are.
    if (ms == 0)
        return;
    // A slider held by the user is left alone, or the clock would pull it back ten times a second.
    // setValue emits neither sliderMoved nor sliderReleased, so following the clock cannot start a
    // seek.
    if (!slider_->isSliderDown())
        slider_->setValue(SliderPosition(ms));
    std::u16string text = ReplayClockText(ms);
    if (text == clockText_)
        return;
    clockText_ = std::move(text);
    // Covers the clock text with a pixel to spare and ends left of the plot's frame at x = 145, so
    // for this update paintEvent can return before the plot.
    update(QRect(44, 15, 56, 19));
}

bool CPlayCtrl::PlayButtonPlays() const
{
    return play_->toggleState == 0;
}

ov::CBitButton* CPlayCtrl::Button(int id) const
{
    for (ov::CBitButton* b : {slower_, play_, faster_})
        if (b->controlId == id)
            return b;
    return nullptr;
}

ovp::LRESULT CPlayCtrl::WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l)
{
    if (msg == ov::WM_COMMAND) {
        Command(static_cast<int>(w));
        return 0;
    }
    if (msg == ovp::WM_TIMER && w == kCrossTimer) {
        // In an inactive window the lines hide: (-1, -1) is outside the plot, which starts at x =
        // 160.
        if (window()->isActiveWindow())
            FollowCursor(mapFromGlobal(QCursor::pos()));
        else
            FollowCursor(QPoint(-1, -1));
        return 0;
    }
    return WidgetWindow::WindowProc(msg, w, l);
}

void CPlayCtrl::enterEvent(QEnterEvent* e)
{
    // The cross-hair's timer runs only while the cursor is over the bar: nothing to follow else.
    SetTimer(kCrossTimer, 10);
    WidgetWindow::enterEvent(e);
}

void CPlayCtrl::leaveEvent(QEvent* e)
{
    KillTimer(kCrossTimer);
    // With the timer stopped, no later tick would hide the lines.
    FollowCursor(QPoint(-1, -1));
    WidgetWindow::leaveEvent(e);
}

void CPlayCtrl::FollowCursor(QPoint at)
{
    const PlotRect plot = Plot();
    const bool inside = at.x() >= plot.left && at.x() < plot.right && at.y() >= plot.top && at.y() < plot.bottom;
    if (!inside) {
        if (crossX_->isVisible())
            crossX_->Hide();
        if (crossY_->isVisible())
            crossY_->Hide();
        return;
    }
    // Moved only when the cursor did: the timer fires a hundred times a second.
    if (!crossX_->isVisible() || crossX_->x != at.x())
        crossX_->ShowAt(at.x(), 0);
    if (!crossY_->isVisible() || crossY_->y != at.y())
        crossY_->ShowAt(0, at.y());
}

void CPlayCtrl::Command(int id)
{
    switch (id) {
    case kSlower:
        clock_.Slower();
        break;
    case kFaster:
        clock_.Faster();
        break;
    case kPlay:
        // Follows the button's state instead of flipping the clock: an unpushed button plays, a
        // pushed one pauses, so repeating the command without a new toggle asks for the same
        // state.
        clock_.SetPlaying(PlayButtonPlays());
        break;
    default:
        return;
    }
    update();
}

PlotRect CPlayCtrl::Plot() const
{
    // Right and bottom are exclusive. A bar 1000 wide and 300 high gives x 160 to 986 and y 35 to
    // 289, so a plot of 827 x 255 pixels.
    return {160, 35, width() - 13, height() - 10};
}

void CPlayCtrl::resizeEvent(QResizeEvent*)
{
    slider_->setGeometry(150, 5, std::max(10, width() - 3 - 150), 20);
    const PlotRect plot = Plot();
    // Each line is as long as the plot; fixedCross takes the plot's edge for the axis on which
    // FollowCursor passes 0.
    crossX_->fixedCross = plot.top;
    crossY_->fixedCross = plot.left;
    crossX_->resize(1, std::max(1, plot.Height()));
    crossY_->resize(std::max(1, plot.Width()), 1);
}

void CPlayCtrl::mousePressEvent(QMouseEvent* e)
{
    const PlotRect plot = Plot();
    const QPoint at = e->position().toPoint();
    if (e->button() != Qt::LeftButton || at.x() < plot.left || at.x() >= plot.right || at.y() < plot.top ||
        at.y() >= plot.bottom)
        return;
    if (onSeek)
        onSeek(PlotClickTime(at.x(), plot.left, plot.Width()));
}

void CPlayCtrl::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(82, 82, 82));
    p.setPen(kOrange);
    p.drawText(QRect(44, 15, 55, 18), Qt::AlignCenter, ovp::ToQString(clockText_));

    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(39, 39, 39), 2));
    p.setBrush(QColor(61, 61, 61));
    p.drawRoundedRect(QRect(44, 68, 55, 25), 5, 5);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(ovp::MakeFont(QStringLiteral("Arial Black"), 12, QFont::Black));
    p.setPen(kOrange);
    p.drawText(QRect(44, 68, 55, 25), Qt::AlignCenter, QStringLiteral("x%1").arg(clock_.Speed()));
    p.setFont(font());

    // The plot changes only with the day and the size: drawn once into its picture.
    const QRect frame = PlotFrame();
    if (!e->region().intersects(frame))
        return;
    // Differs after a resize, and after SetDay, whose null pixmap measures 0 x 0. The picture
    // covers the whole bar, not just the frame, so that PaintPlot can use the bar's own
    // coordinates.
    if (plotPicture_.size() != size()) {
        plotPicture_ = QPixmap(size());
        plotPicture_.fill(QColor(82, 82, 82));
        QPainter pp(&plotPicture_);
        pp.setFont(font());
        PaintPlot(pp);
    }
    p.drawPixmap(frame, plotPicture_, frame);
}

QRect CPlayCtrl::PlotFrame() const
{
    // Built from two corner points, a QRect includes both, so the frame is width() - 147 wide: one
    // more than the rounded rectangle in PaintPlot, whose outline reaches that last column and
    // row.
    return QRect(QPoint(145, 25), QPoint(width() - 3, height() - 5));
}

void CPlayCtrl::PaintPlot(QPainter& p) const
{
    // The plot: its frame, grid, hours and the book's balance through the day.
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRect(145, 25, width() - 3 - 145, height() - 5 - 25), 6, 6);
    p.setBrush(Qt::NoBrush);
    const PlotRect plot = Plot();
    if (plot.Width() <= 0 || plot.Height() <= 0)
        return;
    const PlotLines l = PlotLinesOf(plot);
    p.setPen(QColor(216, 216, 216));
    for (int u = -3; u <= 3; ++u)
        p.drawLine(plot.left, l.middle + u * l.unit, plot.right, l.middle + u * l.unit);
    p.setPen(QColor(50, 50, 50));
    p.drawText(QRect(146, l.middle - 7, 12, 14), Qt::AlignCenter, QStringLiteral("0"));
    p.drawText(QRect(146, l.topLine - 7, 12, 14), Qt::AlignCenter, QStringLiteral("3"));
    p.drawText(QRect(146, l.bottomLine - 7, 12, 14), Qt::AlignCenter, QStringLiteral("3"));
    p.setPen(QColor(216, 216, 216));
    p.drawLine(plot.left, l.topLine, plot.left, l.bottomLine);
    p.drawLine(plot.right, l.topLine, plot.right, l.bottomLine);
    for (int h = 9; h <= 16; ++h) {
        // The axis starts at 8:00, so 9 lies 3,600 seconds in and 16 lies 28,800. Multiplying
        // before dividing avoids rounding early; 28,800 times the width stays within int up to
        // 74,565 pixels.
        const int x = plot.left + (h - 8) * 3600 * plot.Width() / kReplaySliderRange;
        p.setPen(QColor(216, 216, 216));
        p.drawLine(x, l.topLine, x, l.bottomLine);
        p.setPen(QColor(50, 50, 50));
        p.drawText(QRect(x - 10, plot.bottom - 10, 20, 12), Qt::AlignCenter, QString::number(h));
    }
    // PlotBars gives exclusive right and bottom edges, while a QRect from two points includes
    // them, hence the -1: edges 200 and 202 fill columns 200 and 201. Without a day the grid
    // stands alone.
    if (day_)
        for (const PlotBar& b : PlotBars(day_->ticks, plot))
            p.fillRect(QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1)), QColor::fromRgb(b.colour));
}

}  // namespace ovui::training
