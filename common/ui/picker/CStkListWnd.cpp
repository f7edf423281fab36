/*
 * Holds the rows a picker adds, paints them and turns clicks, wheel turns and navigation keys into
 * a selection or a choice. Scrolling, filling and resizing go through UpdateBar, which keeps the
 * first visible row in range and the scroll bar in step with it. A selected row's name goes back
 * to the picker's edit, and a clicked row goes on to the picker's SelectStock. Hiding mostly runs
 * through a short timer, which showing the list again cancels.
 */
#include "common/ui/picker/CStkListWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "common/packet/PacketTags.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"

namespace ov::picker {

CStkListWnd::CStkListWnd(CStkWnd& picker) : ovp::WidgetWindow({}, "SCH-LIST", &picker), picker_(picker)
{
    // The focus has to stay in the picker's edit: it forwards the navigation keys to this list,
    // and in name mode losing the focus would hide the picker.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("SCH-LIST"));
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    // Off screen until first shown.
    setGeometry(-200, -200, 100, 100);
    // A scroll bar at the right while the rows do not fit.
    bar_ = new COVScrollBar(Qt::Vertical, this);
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->hide();
    // Only moves made on the bar itself arrive here, because UpdateBar blocks the bar's signals.
    QObject::connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
        firstRow_ = v;
        update();
    });
}

int CStkListWnd::RowsWidth() const
{
    return width() - (bar_->isVisible() ? bar_->width() : 0);
}

void CStkListWnd::UpdateBar()
{
    const int count = static_cast<int>(rows_.size());
    const int visible = std::max(1, VisibleRows());
    const int maxFirst = std::max(0, count - visible);
    // At a height of 200 ten rows fit, so 25 rows allow a first row up to 15; 18 would be pulled
    // back to 15.
    firstRow_ = std::clamp(firstRow_, 0, maxFirst);
    // Without the block, setRange could clamp the bar's old value and the handler would overwrite
    // firstRow_ before setValue passes it on.
    const QSignalBlocker block(bar_);
    const int bw = bar_->sizeHint().width();
    bar_->setGeometry(width() - bw - 1, 1, bw, std::max(0, height() - 2));
    bar_->setRange(0, maxFirst);
    bar_->setPageStep(visible);
    bar_->setSingleStep(1);
    bar_->setValue(firstRow_);
    bar_->setVisible(count > visible);
}

void CStkListWnd::resizeEvent(QResizeEvent*)
{
    // The window starts 100 high and ShowList makes it 200, so the number of rows that fit goes
    // from 5 to 10.
    UpdateBar();
}

void CStkListWnd::Clear()
{
    hide();
    currentRow = -1;
    selected = false;
    firstRow_ = 0;
    rows_.clear();
    UpdateBar();
    update();
}

void CStkListWnd::AddStock(StockPtr stock)
{
    rows_.push_back(std::move(stock));
    UpdateBar();
    update();
}

void CStkListWnd::ShowList(bool show)
{
    if (!show) {
        HideSoon(true);
        return;
    }
    if (!picker_.isVisible())
        return;
    // A hide still pending from the last 200 ms would otherwise close the list just opened.
    KillTimer(CStkWnd::kHideTimer);
    // The list is a top-level window, so its place is in global coordinates, 3 pixels below the
    // picker.
    setGeometry(QRect(picker_.mapToGlobal(QPoint(0, picker_.height() + 3)), QSize(kWidth, kHeight)));
    QWidget::show();
    raise();
    ovp::Post<UmDropdownState>(picker_.MainWindow(), handle().toWParam(), 0);
}

void CStkListWnd::HideSoon(bool tellMain)
{
    SetTimer(CStkWnd::kHideTimer, 200);
    if (tellMain)
        ovp::Post<UmDropdownState>(picker_.MainWindow(), 0, 0);
}

void CStkListWnd::Select(int row)
{
    // Both fields must be set before GetSelectedStock below, which reads them. A negative row
    // clears the selection and leaves the scroll position alone.
    currentRow = row;
    selected = row >= 0;
    MakeVisible(row);
    update();
    // The name goes into the picker's edit without a new filtering.
    if (StockPtr p = GetSelectedStock())
        picker_.ShowStockName(*p);
}

void CStkListWnd::MakeVisible(int row)
{
    if (row < 0)
        return;
    // Scrolls no further than needed: with ten visible rows from row 0, going to row 12 makes row
    // 3 the first, so 12 is the last one shown.
    const int visible = std::max(1, VisibleRows());
    if (row < firstRow_)
        firstRow_ = row;
    else if (row >= firstRow_ + visible)
        firstRow_ = row - visible + 1;
    UpdateBar();
}

void CStkListWnd::MoveSelection(NavKey key)
{
    if (rows_.empty())
        return;
    // Up or Page Down on a fresh list makes the last row current (the model's rule).
    Select(ov::picker::MoveSelection(currentRow, static_cast<int>(rows_.size()), key));
}

StockPtr CStkListWnd::GetCurrentStock() const
{
    return CurrentStock(rows_, currentRow, selected);
}

StockPtr CStkListWnd::GetSelectedStock() const
{
    if (!selected || currentRow < 0 || currentRow >= static_cast<int>(rows_.size()))
        return nullptr;
    return rows_[currentRow];
}

void CStkListWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.fillRect(rect(), Qt::white);
    const int count = static_cast<int>(rows_.size());
    // Stops at the first row that would start below the window, so a partly visible last row is
    // still painted.
    for (int r = firstRow_; r < count && (r - firstRow_) * kRowHeight < height(); ++r) {
        const int y = (r - firstRow_) * kRowHeight;
        const bool sel = selected && r == currentRow;
        const QRect name(0, y, kNameWidth, kRowHeight);
        // The code cell takes what the name and the bar leave, 110 of 230 without a bar, but never
        // less than kCodeWidth.
        const QRect code(kNameWidth, y, std::max(kCodeWidth, RowsWidth() - kNameWidth), kRowHeight);
        for (const QRect& cell : {name, code}) {
            p.fillRect(cell, sel ? QColor(51, 153, 255) : QColor(Qt::white));
            // Grid lines.
            p.setPen(QColor(220, 220, 220));
            p.drawLine(cell.bottomLeft(), cell.bottomRight());
            p.drawLine(cell.topRight(), cell.bottomRight());
        }
        p.setPen(sel ? Qt::white : Qt::black);
        const auto text = [&](const QRect& cell, const char* tag, Qt::Alignment align) {
            const QRect in = cell.adjusted(6, 0, -6, 0);
            p.drawText(in, align | Qt::AlignVCenter | Qt::TextSingleLine,
                       p.fontMetrics().elidedText(ovp::ToQString(rows_[r]->GetTag(tag)), Qt::ElideRight, in.width()));
        };
        text(name, ov::tag::HNAME, Qt::AlignLeft);
        text(code, ov::tag::SHCODE, Qt::AlignRight);
    }
    // The window's border.
    p.setPen(QColor(120, 120, 120));
    // A one-pixel outline reaches one pixel past its rectangle at the right and bottom, hence the
    // shrinking.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CStkListWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int y = static_cast<int>(event->position().y());
    const int count = static_cast<int>(rows_.size());
    // Below the rows: the list only goes away.
    if (y > (count - firstRow_) * kRowHeight) {
        HideSoon(false);
        return;
    }
    // On a row: it is selected, then chosen (which hides the list and tells the main window).
    HideSoon(true);
    const int row = firstRow_ + y / kRowHeight;
    // With three rows from row 0, y = 60 passes the test above and gives row 3, which does not
    // exist.
    if (row < 0 || row >= count)
        return;
    Select(row);
    if (StockPtr p = GetSelectedStock())
        picker_.SelectStock(p);
}

void CStkListWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a quick pair as a double click, so it is handled like any
    // other press.
    mousePressEvent(event);
}

void CStkListWnd::wheelEvent(QWheelEvent* event)
{
    // 40 units a row; the small turns of a touchpad add up until they make one.
    wheelRest_ += event->angleDelta().y();
    const int steps = wheelRest_ / 40;
    // Division truncates toward zero and the rest keeps its sign: -50 gives one step down and
    // leaves -10.
    wheelRest_ -= steps * 40;
    if (steps == 0)
        return;
    const int maxFirst = std::max(0, static_cast<int>(rows_.size()) - VisibleRows());
    // A positive turn moves toward the first row; a usual notch of 120 makes three rows.
    firstRow_ = std::clamp(firstRow_ - steps, 0, maxFirst);
    UpdateBar();
    update();
}

ovp::LRESULT CStkListWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        // The main window's close request (a click elsewhere).
        .On<UmCloseDropdown>([this](ovp::WPARAM, ovp::LPARAM) { HideSoon(true); })
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if (id != CStkWnd::kHideTimer)
                         return;
                     // The timer would otherwise keep firing and hide the list again after a later
                     // show.
                     KillTimer(id);
                     hide();
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

}  // namespace ov::picker
