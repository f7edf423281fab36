#include "common/ui/grid/COVListCtrl.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "common/ui/CommonResources.h"
#include "platform/fonts/FontSubstitutes.h"

namespace ov::grid {

namespace {

QColor ToQColor(Rgb c)
{
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

QString ToQString(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

Qt::Alignment ToQt(Align a)
{
    switch (a) {
    case Align::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

int RunPopupMenu(int, const std::vector<MenuItem>& items, QPoint at)
{
    QMenu menu;
    for (const MenuItem& i : items) {
        if (i.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(ToQString(i.text));
        a->setData(i.id);
        a->setEnabled(!i.disabled);
    }
    QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

COVListCtrl::COVListCtrl(GridHub& hub, std::filesystem::path layoutFolder, QWidget* parent)
    : ovp::WidgetWindow({}, "COVListCtrl", parent), hub_(hub), model_(std::move(layoutFolder)),
      font_(ovp::MakeFont(QStringLiteral("굴림"), 9))
{
    menuRunner = &RunPopupMenu;
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(font_);
    header_ = new COVHeaderCtrl(*this, model_);
    header_->setFont(font_);
    header_->fillColor = kHeaderFill;
    header_->setGeometry(0, 0, width(), kHeaderHeight);
    header_->show();
    // The badges' white is transparent.
    badges_ = CommonResources().Bitmap(IDB_BADGES);
    if (!badges_.isNull())
        badges_.setMask(badges_.createMaskFromColor(Qt::white));
}

COVListCtrl::~COVListCtrl() = default;

void COVListCtrl::SetGridType(int subType)
{
    model_.SetGridType(subType);
    update();
    header_->update();
}

void COVListCtrl::SetHeaderVisible(bool visible)
{
    header_->setVisible(visible);
    update();
}

void COVListCtrl::OnHeaderItemClick(int c)
{
    model_.HeaderClick(c);
    update();
    header_->update();
}

void COVListCtrl::OnHeaderItemChanged()
{
    // The header and the list are redrawn at once; the layout is written a second later.
    header_->repaint();
    repaint();
}

void COVListCtrl::OnHeaderEndDrag()
{
    header_->update();
    SetTimer(kRedrawTimerId, kRedrawDelayMs);
}

void COVListCtrl::resizeEvent(QResizeEvent*)
{
    header_->setGeometry(0, 0, width(), kHeaderHeight);
}

void COVListCtrl::SetRows(std::vector<RowPtr> rows, bool restoreSort)
{
    model_.SetRows(std::move(rows));
    if (restoreSort)
        model_.RestoreSort();
    if (current_ >= static_cast<int>(model_.Rows().size()))
        current_ = -1;
    firstRow_ = std::min(firstRow_, std::max(0, static_cast<int>(model_.Rows().size()) - 1));
    update();
}

std::pair<int, int> COVListCtrl::UpdateRow(int r, RowPtr record)
{
    const auto [first, last] = model_.ReplaceRow(r, std::move(record));
    if (first < 0)
        return {first, last};
    const int to = first == r ? last : first;
    if (current_ == r)
        current_ = to;
    else if (r < current_ && current_ <= to)
        --current_;
    else if (to <= current_ && current_ < r)
        ++current_;
    RepaintRows(first, last);
    return {first, last};
}

std::pair<int, int> COVListCtrl::ColumnSpan(int c) const
{
    return header_->ColumnSpan(c);
}

int COVListCtrl::ColumnAt(int x) const
{
    return header_->ColumnAt(x);
}

int COVListCtrl::RowAt(int y) const
{
    if (y < HeaderHeight())
        return -1;
    const int r = firstRow_ + (y - HeaderHeight()) / kRowHeight;
    return r < static_cast<int>(model_.Rows().size()) ? r : -1;
}

void COVListCtrl::RepaintRows(int first, int last)
{
    const int top = std::max(HeaderHeight(), RowTop(first));
    const int bottom = std::min(height(), RowTop(last + 1));
    if (bottom > top)
        update(QRect(0, top, width(), bottom - top));
}

int COVListCtrl::TakePaintedRows()
{
    const int n = paintedRows_;
    paintedRows_ = 0;
    return n;
}

void COVListCtrl::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setFont(font_);
    const QRect dirty = event->rect();
    p.fillRect(dirty, ToQColor(model_.rowColor));
    const std::vector<int> order = model_.DisplayOrder();
    const auto& columns = model_.Columns();

    // Rows.
    const auto& rows = model_.Rows();
    const bool paints = PaintsRows(model_.kind, model_.subType());
    const int top = HeaderHeight();
    const int first = std::max(firstRow_, firstRow_ + (dirty.top() - top) / kRowHeight);
    const int last = std::min(static_cast<int>(rows.size()) - 1, firstRow_ + (dirty.bottom() - top) / kRowHeight);
    for (int r = first; r <= last; ++r) {
        ++paintedRows_;
        const int y = RowTop(r);
        const bool highlighted = r == current_;
        int x = 0;
        for (int c : order) {
            const Column& col = columns[c];
            const QRect cell(x, y, col.width, kRowHeight);
            x += col.width;
            if (col.width <= 0)
                continue;
            Rgb back = model_.BackgroundAt(c, highlighted);
            if (model_.kind == kKindFill)  // the order book's fills: banded rows
                back = highlighted ? kFillRowSelected : (r % 2 == 0 ? kFillRowEven : kFillRowOdd);
            else if (model_.kind == kKindText)
                back = highlighted ? kTextRowSelected : kRowColor;
            p.fillRect(cell, ToQColor(back));
            p.setPen(QColor(228, 228, 228));
            p.drawLine(cell.bottomLeft(), cell.bottomRight());
            p.drawLine(cell.topRight(), cell.bottomRight());
            if (!paints || !rows[r])
                continue;
            const Cell content = model_.CellAt(r, c);
            if (content.badge >= 0) {
                DrawBadge(p, content.badge, cell.left() + (cell.width() - kBadgeWidth) / 2, cell.top());
                continue;
            }
            if (content.text.empty())
                continue;
            const QRect textRect = TextRect(c, cell);
            p.setPen(ToQColor(content.color));
            p.drawText(textRect, ToQt(content.align) | Qt::TextSingleLine,
                       p.fontMetrics().elidedText(ToQString(content.text), Qt::ElideRight, textRect.width()));
        }
    }
}

QRect COVListCtrl::TextRect(int c, QRect cell) const
{
    switch (model_.kind) {
    case kKindFill:
        // The order book's fills: the price in a band 3 to 64 pixels in, the volume from 1 pixel
        // in to the row's right edge less 1.
        if (c == 0)
            return QRect(cell.left() + 3, cell.top(), 61, cell.height());
        return QRect(cell.left() + 1, cell.top(), std::max(0, width() - 1 - (cell.left() + 1)), cell.height());
    case kKindText:
        return cell.adjusted(5, 0, 0, 0);
    default:
        return cell.adjusted(6, 0, -6, 0);
    }
}

void COVListCtrl::DrawBadge(QPainter& p, int badge, int x, int y) const
{
    if (badges_.isNull() || (badge + 1) * kBadgeWidth > badges_.width())
        return;
    p.drawPixmap(x, y, badges_, badge * kBadgeWidth, 0, kBadgeWidth, badges_.height());
}

void COVListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int row = RowAt(pos.y());
    if (event->button() == Qt::LeftButton) {
        if (row < 0)
            return;
        const int old = current_;
        current_ = row;
        if (old >= 0)
            RepaintRows(old, old);
        RepaintRows(row, row);
        OnLeftClick(row, ColumnAt(pos.x()));
    } else if (event->button() == Qt::RightButton) {
        OnRightClick(row, event->globalPosition().toPoint());
    }
}

void COVListCtrl::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y() / 40;
    const int maxFirst = std::max(0, static_cast<int>(model_.Rows().size()) - 1);
    firstRow_ = std::clamp(firstRow_ - steps, 0, maxFirst);
    update();
}

void COVListCtrl::OnLeftClick(int row, int column)
{
    if (row < 0 || column < 0)
        return;
    const std::u16string& label = model_.Columns()[column].label;
    Deliver(ClickPosts(model_.kind, model_.subType(), label, model_.Rows()[row], hub_), mainView, parentWindow);
}

void COVListCtrl::OnRightClick(int row, QPoint globalPos)
{
    if (row < 0)
        return;
    const RowPtr record = model_.Rows()[row];
    const RightClick rc = RightClickMenu(model_.kind, model_.subType(), record, hub_);
    if (rc.popup < 0)
        return;
    // The row under the cursor becomes current before its menu opens.
    const int old = current_;
    current_ = row;
    if (old >= 0)
        RepaintRows(old, old);
    RepaintRows(row, row);
    Deliver(rc.selectPosts, mainView, parentWindow);
    const int command = menuRunner ? menuRunner(rc.popup, rc.items, globalPos) : 0;
    if (command != 0)
        ovp::Post<GridCommand>(mainView, static_cast<ovp::WPARAM>(command), 0);
}

ovp::LRESULT COVListCtrl::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<UmGridRows>([this](ovp::WPARAM, std::unique_ptr<std::vector<RowPtr>> rows) { SetRows(std::move(*rows)); })
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if (id != kRedrawTimerId)
                         return;
                     KillTimer(kRedrawTimerId);
                     repaint();
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

}  // namespace ov::grid
