/*
 * Paints a CListCtrlEx as a header with scrolled rows and turns mouse, wheel and key events into
 * calls on it. Column widths, scrollX_ and firstRow_ define the layout, and painting and hit
 * testing both derive from them. A double click or Tab leads through the list's BeginEdit to an
 * editor's Begin; LineCellEditor then has GetCellRect scroll the cell into view and lays its line
 * edit over it. Enter or Tab writes the text back, and Tab is also posted to the view so that the
 * list opens the next cell. Handlers that change the list request the repaint themselves.
 */
#include "common/ui/listctrl/ListCtrlExView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "common/ui/QtColor.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"

namespace ov {

namespace {

Qt::Alignment AlignOf(int format)
{
    // Values other than 1 and 2 align left.
    return format == 1 ? Qt::AlignRight : format == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
}

// Pixels on either side of a column's right border that still grab it, which makes a zone seven
// pixels wide.
constexpr int kBorderGrip = 3;

// The editor's line edit: Enter, ESC and Tab go to the editor rather than to the form.
class EditorLine : public QLineEdit {
public:
    std::function<void(QKeyEvent*)> onKey;
    using QLineEdit::QLineEdit;

protected:
    // Overrides event rather than keyPressEvent because QWidget::event uses Tab to move the focus
    // before keyPressEvent would see it. Returning true also keeps Enter and Escape from reaching
    // a dialog's buttons. Without an onKey handler the line edit behaves as usual.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            switch (k->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
                if (onKey) {
                    onKey(k);
                    return true;
                }
                break;
            default:
                break;
            }
        }
        return QLineEdit::event(e);
    }
};

}  // namespace

// The list cannot be copied, so the view works on the caller's object, which has to outlive it.
ListCtrlExView::ListCtrlExView(CListCtrlEx& list, QWidget* parent)
    : ovp::WidgetWindow({}, "CListCtrlEx", parent), list_(list)
{
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    setFocusPolicy(Qt::StrongFocus);
    // Tells Qt not to clear the background, so paintEvent has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ListCtrlExView::InsertColumn(const QString& label, int width, int format)
{
    columns_.push_back(ColumnDef{label, width, format});
    // Keeps the list's column count equal to the view's. Existing rows gain an empty cell, and the
    // sort arrows are cleared.
    list_.SetColumnCount(static_cast<int>(columns_.size()));
    update();
}

int ListCtrlExView::ColumnWidth(int column) const
{
    return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[column].width : 0;
}

// Accepts the column count itself as an argument and then gives the right end of the last column,
// which PaintRow uses.
int ListCtrlExView::ColumnLeft(int column) const
{
    int x = -scrollX_;
    for (int c = 0; c < column && c < static_cast<int>(columns_.size()); ++c)
        x += columns_[c].width;
    return x;
}

int ListCtrlExView::ColumnAtX(int x) const
{
    int left = -scrollX_;
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        // The left edge belongs to the column and the right edge to the next one, so a column of
        // width 0 is never hit.
        if (x >= left && x < left + columns_[c].width)
            return c;
        left += columns_[c].width;
    }
    return -1;
}

// Gives -1 for the header too, so callers need no separate test for it.
int ListCtrlExView::RowAtY(int y) const
{
    if (y < kHeaderHeight)
        return -1;
    // The division rounds down to whole rows from the first one shown; space below the last row
    // gives -1.
    const int r = firstRow_ + (y - kHeaderHeight) / kRowHeight;
    return r < list_.GetItemCount() ? r : -1;
}

QRect ListCtrlExView::LabelRect(int row, int column) const
{
    // Not limited to the visible area: a row above firstRow_ or a column scrolled out gets
    // coordinates outside it.
    return QRect(ColumnLeft(column), kHeaderHeight + (row - firstRow_) * kRowHeight, ColumnWidth(column), kRowHeight);
}

// Scrolls as well as measures, so the rectangle is valid for the new scroll position. With a null
// rect it only brings the cell into view.
bool ListCtrlExView::GetCellRect(int row, int column, QRect* rect)
{
    if (row < 0 || row >= list_.GetItemCount() || column < 0 || column >= static_cast<int>(columns_.size()))
        return false;
    // The row fully visible.
    if (row < firstRow_)
        firstRow_ = row;
    else if (row >= firstRow_ + VisibleRows())
        firstRow_ = row - VisibleRows() + 1;
    // The cell into view horizontally: a cell wider than the client area by its left edge.
    QRect cell = LabelRect(row, column);
    // In a client area 300 wide, a cell at 250 with width 100 ends at 350, so scrollX_ grows by 50
    // and the cell lands at 200. A cell wider than the area is moved to its left edge instead, as
    // its start matters more than its end.
    if (cell.left() + cell.width() > width())
        scrollX_ += cell.width() > width() ? cell.left() : cell.left() + cell.width() - width();
    else if (cell.left() < 0)
        scrollX_ += cell.left();
    scrollX_ = std::max(0, scrollX_);
    update();
    if (rect) {
        // Measured again because the scroll above has moved the cell. The right edge is then held
        // back so that four pixels stay free at the client area's border.
        cell = LabelRect(row, column);
        cell.setRight(std::min(cell.right(), width() - 4 - 1));
        *rect = cell;
    }
    return true;
}

bool ListCtrlExView::event(QEvent* e)
{
    // Tab and Shift+Tab belong to the list (the form's focus moves on only when the list passes).
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The accelerator sees each key press before the list does, Tab and Delete included.
        if (accelerator && accelerator(*k))
            return true;
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & Qt::ControlModifier)) {
            // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier; both mean
            // backwards. Ctrl+Tab is left to the base class.
            const bool shift = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
            // This only schedules a repaint, so it still shows what OnTab changes next.
            update();
            if (list_.OnTab(shift) == CListCtrlEx::Key::Handled)
                return true;
            return focusNextPrevChild(!shift);
        }
    }
    return WidgetWindow::event(e);
}

void ListCtrlExView::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete && list_.OnDelete() == CListCtrlEx::Key::Handled) {
        // Deleting may leave the first shown row past the end: with firstRow_ 15 and four rows
        // left it becomes 3, and 0 for an empty list.
        firstRow_ = std::min(firstRow_, std::max(0, list_.GetItemCount() - 1));
        update();
        return;
    }
    WidgetWindow::keyPressEvent(e);
}

void ListCtrlExView::SetImageList(const CImageList& images)
{
    smallImages_ = images;
    update();
}

void ListCtrlExView::SetStateImageList(const CImageList& images)
{
    stateImages_ = images;
    update();
}

void ListCtrlExView::SetImageList(const QPixmap& strip, int imageWidth)
{
    CImageList list;
    // Each image is as high as the whole strip.
    list.Create(strip, imageWidth, strip.height(), std::nullopt);
    SetImageList(list);
}

void ListCtrlExView::SetStateImageList(const QPixmap& strip, int imageWidth)
{
    CImageList list;
    list.Create(strip, imageWidth, strip.height(), std::nullopt);
    SetStateImageList(list);
}

// Returns the width taken up, so the caller can move the text along, or 0 when nothing was drawn.
// A 16-pixel image in a height of 20 starts 2 pixels down; one taller than the row starts at its
// top and is left to the caller's clipping.
int ListCtrlExView::DrawImage(const CImageList& list, QPainter& p, int i, int x, int y, int height, unsigned style)
{
    const int h = std::min(list.ImageSize().height(), height);
    return list.Draw(p, i, QPoint(x, y + (height - h) / 2), style) ? list.ImageSize().width() : 0;
}

// Works in two modes. With ownerDraw the palette supplies the colours and highlightExtent decides
// how far the selection bar reaches; otherwise the records supply them and a selected row is
// highlighted in all its cells.
void ListCtrlExView::PaintRow(QPainter& p, int row)
{
    const int y = kHeaderHeight + (row - firstRow_) * kRowHeight;
    // Two space widths, used as the margin around cell texts.
    const int offset = 2 * p.fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const bool highlighted = ownerDraw && list_.IsSelected(row) && (hasFocus() || showSelectionAlways);
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor highlightText = palette().color(QPalette::HighlightedText);
    const QColor window = palette().color(QPalette::Base);
    const QColor windowText = palette().color(QPalette::Text);
    QRect highlightRect;
    if (highlighted && !columns_.empty()) {
        const QRect first = LabelRect(row, 0);
        // The text's width plus the margin, used only by extent 0.
        const int textWidth = p.fontMetrics().horizontalAdvance(ovp::ToQString(list_.GetItemText(row, 0))) + offset;
        switch (highlightExtent) {
        case 0: {
            // The text's label starts after the state image and the item's image.
            const auto imageWidth = [&](const CImageList& l, int i) {
                return i >= 0 && i < l.GetImageCount() ? l.ImageSize().width() : 0;
            };
            // State images count from 1, hence the -1; state 0 becomes index -1 and takes no
            // width. In a column from 0 to 100 with two 16-pixel images, left is 32 and 68 pixels
            // remain: a 58-pixel label is covered exactly, a 90-pixel one is cut to 68.
            const int left = first.left() + imageWidth(stateImages_, list_.GetStateImage(row) - 1) +
                             imageWidth(smallImages_, list_.GetItemImage(row, 0));
            highlightRect = QRect(left, y, std::max(0, std::min(textWidth, first.right() + 1 - left)), kRowHeight);
            break;
        }
        case 1:
            highlightRect =
                QRect(first.left(), y, ColumnLeft(static_cast<int>(columns_.size())) - first.left(), kRowHeight);
            break;
        case 2:
            highlightRect = QRect(first.left(), y, width() - first.left(), kRowHeight);
            break;
        default:
            highlightRect = first;
            break;
        }
    }
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        const QRect cell = LabelRect(row, c);
        QColor back, text;
        if (ownerDraw) {
            back = window;
            text = windowText;
        } else {
            // The custom-draw colours of the records.
            const CListCtrlEx::CellColors colours = list_.ColorsAt(row, c);
            back = ToQColor(colours.back == kNoColor ? list_.defaultBackColor : colours.back);
            text = ToQColor(colours.text == kNoColor ? list_.defaultTextColor : colours.text);
            // Selection replaces the colours of the records, but only while the list has the focus
            // or is told to show it always.
            if (list_.IsSelected(row) && (hasFocus() || showSelectionAlways)) {
                back = highlight;
                text = highlightText;
            }
        }
        p.fillRect(cell, back);
        // The bar is laid down piece by piece inside the loop, because each cell first fills its
        // own background and would paint over a bar drawn beforehand.
        if (highlighted && highlightRect.intersects(cell)) {
            p.fillRect(highlightRect.intersected(cell), highlight);
            if (c == 0 || highlightExtent != 0)
                text = highlightText;
        }
        QRect textCell = cell;
        if (c == 0) {
            // The state image, then the item's image, then the text.
            p.save();
            // Images can be wider than the column; the clip keeps them out of the next one.
            p.setClipRect(cell);
            // Each image drawn pushes the left edge of the text on by its width, so images that
            // are absent leave no gap.
            textCell.setLeft(textCell.left() + DrawImage(stateImages_, p, list_.GetStateImage(row) - 1, cell.left(), y,
                                                         kRowHeight, CImageList::ILD_TRANSPARENT));
            // The item's image carries its overlay and shows blended while the row is highlighted.
            smallImages_.blendColor = highlight;
            const unsigned style = CImageList::ILD_TRANSPARENT | (highlighted ? CImageList::ILD_SELECTED : 0u) |
                                   CImageList::IndexToOverlayMask(list_.GetItemOverlay(row));
            textCell.setLeft(textCell.left() + DrawImage(smallImages_, p, list_.GetItemImage(row, 0), textCell.left(),
                                                         y, kRowHeight, style));
            p.restore();
        } else if (const CListCtrlEx::ColumnInfo* info = list_.FindColumnInfo(c); info && info->imageColumn == 1) {
            // An image column shows the row's image for that cell at its top left, no text.
            p.save();
            p.setClipRect(cell);
            smallImages_.Draw(p, list_.GetItemImage(row, c), cell.topLeft(), CImageList::ILD_TRANSPARENT);
            p.restore();
            continue;
        }
        const QString s = ovp::ToQString(list_.GetItemText(row, c));
        if (s.isEmpty())
            continue;
        // The first column's text half the offset in on the left; the others the offset on both
        // sides, aligned as their format says.
        const QRect in = c == 0 ? textCell.adjusted(offset / 2, 0, -offset, 0) : cell.adjusted(offset, 0, -offset, 0);
        // The colour has to be settled by now, as the highlight steps above may have replaced it.
        p.setPen(text);
        p.drawText(in, (c == 0 ? Qt::AlignLeft : AlignOf(columns_[c].format)) | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(s, Qt::ElideRight, in.width()));
    }
    // Extent 2 goes on past the last column to the client area's edge.
    const int end = ColumnLeft(static_cast<int>(columns_.size()));
    // The right edge of a QRect is inclusive, hence the + 1: with columns ending at 200 in a
    // window 300 wide, right is 299 and 100 pixels are filled.
    if (highlighted && highlightRect.right() >= end)
        p.fillRect(QRect(end, y, highlightRect.right() - end + 1, kRowHeight), highlight);
    if (highlighted && hasFocus()) {
        p.setPen(QPen(windowText, 1, Qt::DotLine));
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so both
        // are reduced to stay within the row.
        p.drawRect(highlightRect.adjusted(0, 0, -1, -1));
    }
}

void ListCtrlExView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.fillRect(rect(), ToQColor(list_.defaultBackColor));
    // Tests the top edge of each row, so one cut off by the bottom of the window is still painted.
    for (int r = firstRow_; r < list_.GetItemCount() && kHeaderHeight + (r - firstRow_) * kRowHeight < height(); ++r)
        PaintRow(p, r);
    // Header.
    p.fillRect(QRect(0, 0, width(), kHeaderHeight), QColor(240, 240, 240));
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        const QRect cell(ColumnLeft(c), 0, columns_[c].width, kHeaderHeight);
        p.setPen(QColor(200, 200, 200));
        p.drawLine(cell.topRight(), cell.bottomRight());
        p.drawLine(cell.bottomLeft(), cell.bottomRight());
        QRect in = cell.adjusted(6, 0, -6, 0);
        if (const int arrow = list_.HeaderArrow(c)) {
            // The arrow takes the last pixels of the header and the label gives way: with a right
            // edge of 99 the triangle spans 87 to 95 and the label ends at 85.
            const int ax = cell.right() - 12, ay = cell.center().y();
            QPolygon tri;
            if (arrow == 1)
                tri << QPoint(ax, ay + 3) << QPoint(ax + 8, ay + 3) << QPoint(ax + 4, ay - 3);
            else
                tri << QPoint(ax, ay - 3) << QPoint(ax + 8, ay - 3) << QPoint(ax + 4, ay + 3);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(90, 90, 90));
            p.drawPolygon(tri);
            p.setBrush(Qt::NoBrush);
            in.setRight(ax - 2);
        }
        p.setPen(QColor(30, 30, 30));
        p.drawText(in, AlignOf(columns_[c].format) | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(columns_[c].label, Qt::ElideRight, in.width()));
    }
}

void ListCtrlExView::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = e->position().toPoint();
    if (pos.y() < kHeaderHeight) {
        if (e->button() != Qt::LeftButton)
            return;
        // Borders are tested before columns, so a press near a border starts a resize and does not
        // sort.
        for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
            const int right = ColumnLeft(c) + columns_[c].width;
            if (std::abs(pos.x() - right) <= kBorderGrip) {
                // A locked column's border does not move.
                if (!list_.RefusesResize(c)) {
                    // The position and width at the press are kept, as mouseMoveEvent computes
                    // from them and not from the last move.
                    resizeColumn_ = c;
                    resizeStartX_ = pos.x();
                    resizeStartWidth_ = columns_[c].width;
                }
                return;
            }
        }
        // SortByColumn answers 0 for a column that cannot be sorted, and then nothing needs
        // repainting.
        if (const int c = ColumnAtX(pos.x()); c >= 0 && list_.SortByColumn(c))
            update();
        return;
    }
    const int row = RowAtY(pos.y());
    // Without Ctrl the old selection goes first, so a press below the last row deselects
    // everything. With Ctrl the other rows are untouched.
    if (!(e->modifiers() & Qt::ControlModifier))
        for (int r = 0; r < list_.GetItemCount(); ++r)
            list_.SetSelected(r, false);
    // Without Ctrl the first test is true and the row is selected; with Ctrl the result is the
    // opposite of its present state.
    if (row >= 0)
        list_.SetSelected(row, !(e->modifiers() & Qt::ControlModifier) || !list_.IsSelected(row));
    update();
}

void ListCtrlExView::mouseMoveEvent(QMouseEvent* e)
{
    if (resizeColumn_ < 0)
        return;
    // Taken from the start of the drag: a 100-wide column grabbed at x 200 is 70 wide at 170 and 0
    // at 50, and comes back to 100 when the mouse does.
    columns_[resizeColumn_].width =
        std::max(0, resizeStartWidth_ + static_cast<int>(e->position().x()) - resizeStartX_);
    update();
}

void ListCtrlExView::mouseReleaseEvent(QMouseEvent*)
{
    // -1 means no drag is under way, so later mouse moves change nothing.
    resizeColumn_ = -1;
}

void ListCtrlExView::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const int row = RowAtY(pos.y());
    const int column = ColumnAtX(pos.x());
    // RowAtY gives -1 over the header, so a double click there opens no editor.
    if (row >= 0 && column >= 0)
        list_.BeginEdit(row, column);
    update();
}

void ListCtrlExView::wheelEvent(QWheelEvent* e)
{
    // 40 units a row; the small turns of a touchpad add up until they make one.
    wheelRest_ += e->angleDelta().y();
    // A turn of 120 gives three rows. A turn of 50 gives one and keeps 10 for the next event;
    // division towards zero makes -50 give -1 and keep -10 in the same way.
    const int steps = wheelRest_ / 40;
    wheelRest_ -= steps * 40;
    if (steps == 0)
        return;
    // A positive turn moves up, hence the minus. The upper limit is at least 0, as std::clamp
    // needs its bounds in order even when all rows fit.
    firstRow_ = std::clamp(firstRow_ - steps, 0, std::max(0, list_.GetItemCount() - VisibleRows()));
    update();
}

// --- the line editor ----------------------------------------------------------------------------

LineCellEditor::LineCellEditor(ListCtrlExView& view) : view_(view), edit_(new EditorLine(&view))
{
    // The line edit is a child of the view, which deletes it and in whose coordinates it is
    // placed.
    edit_->hide();
    // The handler captures this, so the editor object has to live as long as its line edit can
    // receive keys.
    static_cast<EditorLine*>(edit_)->onKey = [this](QKeyEvent* k) {
        // Escape skips WriteBack, so the cell keeps its old text.
        if (k->key() == Qt::Key_Escape) {
            edit_->hide();
            view_.setFocus();
            return;
        }
        // Has to come before the Tab is passed on, because opening the next cell with this same
        // editor replaces the position and the text.
        WriteBack();
        // Posted rather than sent, so the list handles it only after this handler has ended and
        // the view has the focus. The event queue takes ownership of the new event.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // The editor's Tab comes back to the list, which opens the next cell.
            QApplication::postEvent(&view_, new QKeyEvent(QEvent::KeyPress, k->key(), k->modifiers()));
        }
        view_.setFocus();
    };
}

void LineCellEditor::WriteBack()
{
    // The row is checked again because rows may have been deleted while the editor was open; the
    // text is then dropped, but the editor still closes.
    if (row_ >= 0 && column_ >= 0 && row_ < view_.List().GetItemCount())
        view_.List().SetItemText(row_, column_, edit_->text().toStdU16String());
    edit_->hide();
    view_.update();
}

void LineCellEditor::Begin(int row, int column, const std::u16string& text, bool setText)
{
    // Remembered for WriteBack, which has no other way to know the cell.
    row_ = row;
    column_ = column;
    QRect cell;
    // Also scrolls the cell into view; a cell outside the list leaves the line edit unopened.
    if (!view_.GetCellRect(row, column, &cell))
        return;
    // Otherwise the line edit keeps what the init callback has put into it.
    if (setText)
        edit_->setText(ovp::ToQString(text));
    edit_->setGeometry(cell);
    edit_->show();
    edit_->raise();
    // Comes after show, as a hidden widget cannot take the focus. With all the text selected,
    // typing replaces the old value.
    edit_->setFocus();
    edit_->selectAll();
}

}  // namespace ov
