#include "common/ui/grid/COVListCtrl.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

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

// A badge of the strip: a 30 x 21 tag in the badge's colour with its initial.
void DrawBadge(QPainter& p, int badge, int x, int y)
{
    struct Look {
        QColor colour;
        const char16_t* text;
    };
    Look look{QColor(120, 120, 120), u"?"};
    switch (badge) {
    case kBadgeBuy:
        look = {QColor(231, 17, 14), u"매수"};
        break;
    case kBadgeSell:
        look = {QColor(30, 40, 235), u"매도"};
        break;
    case kBadgeStrategy:
        look = {QColor(46, 139, 87), u"전략"};
        break;
    case kBadgeDelete:
        look = {QColor(110, 110, 110), u"삭제"};
        break;
    case kBadgeImminent:
        look = {QColor(240, 130, 0), u"임박"};
        break;
    case kBadgeReverse:
        look = {QColor(130, 60, 170), u"역상"};
        break;
    case kBadgeStrategyGrey:
        look = {QColor(190, 190, 190), u"전략"};
        break;
    default:
        break;
    }
    const QRect r(x + 1, y + 2, 28, 17);
    p.setPen(Qt::NoPen);
    p.setBrush(look.colour);
    p.drawRoundedRect(r, 3, 3);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSizeF(7);
    p.save();
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QString::fromUtf16(look.text));
    p.restore();
    p.setBrush(Qt::NoBrush);
}

int RunMenu(int, const std::vector<MenuItem>& items, QPoint at)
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

}  // namespace

COVListCtrl::COVListCtrl(GridHub& hub, std::filesystem::path layoutFolder, QWidget* parent)
    : ovp::WidgetWindow({}, "COVListCtrl", parent), hub_(hub), model_(std::move(layoutFolder)),
      font_(ovp::MakeFont(QStringLiteral("굴림"), 9))
{
    menuRunner = &RunMenu;
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

COVListCtrl::~COVListCtrl() = default;

void COVListCtrl::SetGridType(int subType)
{
    model_.SetGridType(subType);
    update();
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
    int x = 0;
    for (int i : model_.DisplayOrder()) {
        const int w = model_.Columns()[i].width;
        if (i == c)
            return {x, w};
        x += w;
    }
    return {x, 0};
}

int COVListCtrl::ColumnAt(int x) const
{
    int left = 0;
    for (int i : model_.DisplayOrder()) {
        const int w = model_.Columns()[i].width;
        if (x >= left && x < left + w)
            return i;
        left += w;
    }
    return -1;
}

int COVListCtrl::RowAt(int y) const
{
    if (y < kHeaderHeight)
        return -1;
    const int r = firstRow_ + (y - kHeaderHeight) / kRowHeight;
    return r < static_cast<int>(model_.Rows().size()) ? r : -1;
}

void COVListCtrl::RepaintRows(int first, int last)
{
    const int top = std::max(kHeaderHeight, RowTop(first));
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

    // Header.
    if (dirty.top() < kHeaderHeight) {
        int x = 0;
        for (int c : order) {
            const Column& col = columns[c];
            const QRect cell(x, 0, col.width, kHeaderHeight);
            x += col.width;
            if (col.width <= 0)
                continue;
            p.fillRect(cell, QColor(190, 190, 190));
            const bool alarm = col.label == u"포착가" || col.label == u"알람가1" || col.label == u"알람가2";
            p.fillRect(cell.adjusted(1, 1, -1, -1), ToQColor(alarm ? kHeaderAlarmFill : model_.headerFill));
            QRect textRect = cell.adjusted(5, 0, -5, 0);
            const int state = model_.HeaderState(c);
            if (state != 0) {
                // The arrow on the right; the label keeps the rest of the cell.
                const int ax = cell.right() - 12;
                const int ay = cell.center().y();
                QPolygon arrow;
                if (state == 1)
                    arrow << QPoint(ax, ay + 3) << QPoint(ax + 8, ay + 3) << QPoint(ax + 4, ay - 3);
                else
                    arrow << QPoint(ax, ay - 3) << QPoint(ax + 8, ay - 3) << QPoint(ax + 4, ay + 3);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(90, 90, 90));
                p.drawPolygon(arrow);
                p.setBrush(Qt::NoBrush);
                textRect.setRight(ax - 2);
            }
            const QString label = ToQString(col.HeaderText());
            if (!label.isEmpty()) {
                p.setPen(QColor(50, 50, 50));
                p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                           p.fontMetrics().elidedText(label, Qt::ElideRight, textRect.width()));
            }
        }
    }

    // Rows.
    const auto& rows = model_.Rows();
    const bool paints = PaintsRows(model_.kind, model_.subType());
    const int first = std::max(firstRow_, firstRow_ + (dirty.top() - kHeaderHeight) / kRowHeight);
    const int last =
        std::min(static_cast<int>(rows.size()) - 1, firstRow_ + (dirty.bottom() - kHeaderHeight) / kRowHeight);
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
                DrawBadge(p, content.badge, cell.left() + (cell.width() - 32) / 2, cell.top());
                continue;
            }
            if (content.text.empty())
                continue;
            const QRect textRect = cell.adjusted(6, 0, -6, 0);
            p.setPen(ToQColor(content.color));
            p.drawText(textRect, ToQt(content.align) | Qt::TextSingleLine,
                       p.fontMetrics().elidedText(ToQString(content.text), Qt::ElideRight, textRect.width()));
        }
    }
}

void COVListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (pos.y() < kHeaderHeight) {
        if (event->button() != Qt::LeftButton)
            return;
        // Near a column's right edge: resize it (fixed columns refuse).
        for (int c : model_.DisplayOrder()) {
            const auto [left, w] = ColumnSpan(c);
            if (std::abs(pos.x() - (left + w)) <= 3) {
                if (!model_.Columns()[c].fixed) {
                    dragColumn_ = c;
                    dragStartX_ = pos.x();
                    dragStartWidth_ = w;
                }
                return;
            }
        }
        const int c = ColumnAt(pos.x());
        if (c >= 0) {
            model_.HeaderClick(c);
            update();
        }
        return;
    }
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

void COVListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (dragColumn_ < 0)
        return;
    model_.ResizeColumn(dragColumn_, dragStartWidth_ + static_cast<int>(event->position().x()) - dragStartX_);
    update();
}

void COVListCtrl::mouseReleaseEvent(QMouseEvent*)
{
    dragColumn_ = -1;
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
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

}  // namespace ov::grid
