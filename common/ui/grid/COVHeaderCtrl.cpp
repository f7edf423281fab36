/*
 * Paints the header cells and turns left-button input into a sort click, a border drag or a column
 * move. A press records either resizeColumn_ or pressColumn_, a move event changes the width or
 * lets the cell follow the cursor, and the release finishes the action and tells the grid. Column
 * positions are not stored: they are summed from the model's display order and widths each time.
 * Column numbers kept between events hold for one column set, so painting and the mouse handlers
 * call StaleDrag before they use them.
 */
#include "common/ui/grid/COVHeaderCtrl.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "common/ui/ElideText.h"
#include "common/ui/MarketColors.h"
#include "common/ui/QtColor.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/grid/GridModel.h"

namespace ov::grid {

namespace {

// A press closer than this to a column's right border drags the border.
constexpr int kBorderGrip = 3;
// The cursor must move this far before a pressed cell starts to move.
constexpr int kMoveThreshold = 5;

}  // namespace

COVHeaderCtrl::COVHeaderCtrl(COVListCtrl& grid, GridModel& model)
    : ovp::WidgetWindow({}, "COVHeaderCtrl", &grid), grid_(grid), model_(model)
{
    // Qt does not erase the background with this set, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void COVHeaderCtrl::SetImageList(QPixmap strip, int imageWidth)
{
    images_ = std::move(strip);
    imageWidth_ = imageWidth;
    update();
}

// Images are kept by column index, not by display position, so a moved column keeps its image.
void COVHeaderCtrl::SetItemImage(int column, int image)
{
    itemImages_[column] = image;
    update();
}

int COVHeaderCtrl::ItemImage(int column) const
{
    // Uses find, since operator[] would add an entry for every column that is merely painted.
    const auto it = itemImages_.find(column);
    return it == itemImages_.end() ? -1 : it->second;
}

// Adds up the widths of the columns shown before c. A column that is not in the display order
// gives the total width as its left edge and a width of 0.
std::pair<int, int> COVHeaderCtrl::ColumnSpan(int c) const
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

int COVHeaderCtrl::ColumnAt(int x) const
{
    int left = 0;
    for (int i : model_.DisplayOrder()) {
        const int w = model_.Columns()[i].width;
        // The right edge is exclusive, so neighbours never share a pixel and a column of width 0
        // is never hit.
        if (x >= left && x < left + w)
            return i;
        left += w;
    }
    return -1;
}

// With widths 50 and 0 both borders lie at 50: a press at 49 or 50 takes the first column, one at
// 51 takes the second.
int COVHeaderCtrl::BorderAt(int x) const
{
    int found = -1;
    int foundBorder = 0;
    for (int c : model_.DisplayOrder()) {
        const auto [left, w] = ColumnSpan(c);
        const int border = left + w;
        if (std::abs(x - border) > kBorderGrip)
            continue;
        // The first border in reach, or a later one on the same line when the press is right
        // of it (the later column has no width).
        if (found < 0 || (border == foundBorder && x > border))
            found = c, foundBorder = border;
    }
    return found;
}

void COVHeaderCtrl::ResetDrag()
{
    resizeColumn_ = -1;
    pressColumn_ = -1;
    moving_ = false;
    update();
}

// Drops a press or drag that began under another column set, and returns true when the set has
// changed since the last call. The new version is noted even when nothing was pressed, so the next
// call returns false.
bool COVHeaderCtrl::StaleDrag()
{
    if (pressVersion_ == model_.ColumnsVersion())
        return false;
    if (resizeColumn_ >= 0 || pressColumn_ >= 0 || moving_)
        ResetDrag();
    pressVersion_ = model_.ColumnsVersion();
    return true;
}

void COVHeaderCtrl::DrawCell(QPainter& p, int c, QRect cell, bool pressed)
{
    if (c < 0 || static_cast<std::size_t>(c) >= model_.Columns().size())
        return;
    const Column& col = model_.Columns()[c];
    // Border, then the fill inside it (the alarm-price columns in their own colour).
    p.fillRect(cell, QColor(190, 190, 190));
    const bool alarm = col.label == u"포착가" || col.label == u"알람가1" || col.label == u"알람가2";
    p.fillRect(cell.adjusted(1, 1, -1, -1), ToQColor(alarm ? kHeaderAlarmFill : fillColor));
    QRect rest = cell;
    const int state = model_.HeaderState(c);
    if (state != 0) {
        // The arrow sits in a square at the right of the cell, 8 pixels in; the label keeps the
        // rest of the cell.
        QRect arrow = cell.adjusted(8, 8, -8, -8);
        // Makes the arrow's box about as wide as it is high. A cell 100 wide and 30 high at x 0
        // gives an arrow from 77 to 91, 15 wide; shrink is then 2, and the label's room ends at
        // 76.
        arrow.setLeft(arrow.right() - arrow.height());
        if (pressed)
            arrow.adjust(0, 0, 1, 1);
        const int shrink = static_cast<int>(std::floor(0.134 * arrow.width()));
        arrow.adjust(0, shrink, 0, -shrink);
        rest.setRight(arrow.left() - 1);
        QPolygon tri;
        // State 1 points up; any other non-zero state points down.
        if (state == 1)
            tri << arrow.bottomLeft() << arrow.bottomRight() << QPoint(arrow.center().x(), arrow.top());
        else
            tri << arrow.topLeft() << arrow.topRight() << QPoint(arrow.center().x(), arrow.bottom());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 90, 90));
        p.drawPolygon(tri);
        p.setBrush(Qt::NoBrush);
    }
    const int image = ItemImage(c);
    // The image must lie wholly inside the strip: with images 16 wide in a strip of 64, image 3
    // ends at 64 and is drawn, while image 4 is not.
    if (image >= 0 && imageWidth_ > 0 && (image + 1) * imageWidth_ <= images_.width()) {
        const int h = images_.height();
        p.drawPixmap(rest.left() + 1, rest.top() + (rest.height() - h) / 2, images_, image * imageWidth_, 0,
                     imageWidth_, h);
        rest.setLeft(rest.left() + imageWidth_);
    }
    const std::u16string text = col.HeaderText();
    if (!text.empty()) {
        const QRect textRect = rest.adjusted(5, 0, -5, 0);
        const QString label = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
        p.setPen(QColor(50, 50, 50));
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                   ElideRight(p.font(), p.fontMetrics(), label, textRect.width()));
    }
}

void COVHeaderCtrl::paintEvent(QPaintEvent*)
{
    // Must come before the drawing, which uses pressColumn_ as an index into the current columns.
    StaleDrag();
    QPainter p(this);
    p.setFont(font());
    p.fillRect(rect(), ToQColor(model_.rowColor));
    for (int c : model_.DisplayOrder()) {
        const auto [x, w] = ColumnSpan(c);
        if (w > 0)
            DrawCell(p, c, QRect(x, 0, w, height()), c == pressColumn_ && !moving_);
    }
    const std::vector<int> order = model_.DisplayOrder();
    if (moving_ && pressColumn_ >= 0 && !order.empty()) {
        // The moved cell follows the cursor; a bar marks where it would go.
        const auto [x, w] = ColumnSpan(pressColumn_);
        // DropPosition may return one past the last column; the bar then stands at the right edge
        // of the last cell.
        const int pos = DropPosition(cursorX_);
        const int barX = pos < static_cast<int>(order.size())
                             ? ColumnSpan(order[pos]).first
                             : ColumnSpan(order.back()).first + ColumnSpan(order.back()).second;
        p.setOpacity(0.6);
        // Shifting by cursorX_ - pressX_ keeps the point that was grabbed under the cursor. The
        // cell is drawn after the others so that it lies over them.
        DrawCell(p, pressColumn_, QRect(x + cursorX_ - pressX_, 0, w, height()), true);
        p.setOpacity(1.0);
        p.fillRect(QRect(barX - 1, 0, 3, height()), ov::colors::kFall);
    }
}

// A cell's left half means before it, its right half after it. With two columns of 100, x 49 gives
// 0, 50 to 149 gives 1 and 150 gives 2. The dragged column is still counted, which
// mouseReleaseEvent corrects.
int COVHeaderCtrl::DropPosition(int x) const
{
    const std::vector<int> order = model_.DisplayOrder();
    for (std::size_t pos = 0; pos < order.size(); ++pos) {
        const auto [left, w] = ColumnSpan(order[pos]);
        if (x < left + w / 2)
            return static_cast<int>(pos);
    }
    return static_cast<int>(order.size());
}

void COVHeaderCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = static_cast<int>(event->position().x());
    StaleDrag();
    // Borders are tried before cells, so a press near an edge resizes and does not sort. The press
    // ends here for a fixed column too, and starts neither a resize nor a click.
    if (const int c = BorderAt(x); c >= 0) {
        if (!model_.Columns()[c].fixed) {
            resizeColumn_ = c;
            resizeStartX_ = x;
            resizeStartWidth_ = ColumnSpan(c).second;
        }
        return;
    }
    pressColumn_ = ColumnAt(x);
    pressX_ = cursorX_ = x;
    moving_ = false;
    update();
}

void COVHeaderCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    if (StaleDrag())
        return;
    if (resizeColumn_ >= 0) {
        // The width is worked out from the start of the drag, not from the last event, so the
        // border stays with the cursor after it was held at 0. Starting 80 wide at x 200, a cursor
        // at 90 gives -30, held at 0.
        model_.ResizeColumn(resizeColumn_, std::max(0, resizeStartWidth_ + x - resizeStartX_));
        update();
        grid_.OnHeaderItemChanged();
        return;
    }
    if (pressColumn_ < 0)
        return;
    cursorX_ = x;
    // Once set, moving_ stays set until the release or a reset, so bringing the cursor back does
    // not turn the move into a click.
    if (!moving_ && std::abs(x - pressX_) >= kMoveThreshold)
        moving_ = true;
    if (moving_)
        update();
}

void COVHeaderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || StaleDrag())
        return;
    if (resizeColumn_ >= 0) {
        resizeColumn_ = -1;
        return;
    }
    // The press state is copied and cleared first, so the grid's handlers run with no press
    // pending.
    const int c = pressColumn_;
    const bool moved = moving_;
    pressColumn_ = -1;
    moving_ = false;
    update();
    if (c < 0)
        return;
    if (!moved) {
        grid_.OnHeaderItemClick(c);
        return;
    }
    // Take the column out of the display order and put it in at the drop position.
    std::vector<int> order = model_.DisplayOrder();
    const auto found = std::find(order.begin(), order.end(), c);
    if (found == order.end())
        return;
    const int from = static_cast<int>(found - order.begin());
    int to = DropPosition(static_cast<int>(event->position().x()));
    // Taking the column out shifts the later ones left by one. In A B C D, A dropped before C has
    // from 0 and to 2; to becomes 1 and the result is B A C D.
    if (to > from)
        --to;
    to = std::clamp(to, 0, static_cast<int>(order.size()) - 1);
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, c);
    // Turns the list of columns by position into positions by column, the form given to
    // MoveColumns: order 2, 0, 1 becomes 1, 2, 0.
    std::vector<int> orders(order.size());
    for (std::size_t pos = 0; pos < order.size(); ++pos)
        orders[order[pos]] = static_cast<int>(pos);
    model_.MoveColumns(orders);
    grid_.OnHeaderEndDrag();
}

}  // namespace ov::grid
