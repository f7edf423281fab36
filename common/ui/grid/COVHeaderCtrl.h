#pragma once
// The grid's header: one cell per column in display order, with the column's label (labels that
// begin with '@' mark action cells and show nothing), the sort arrow of the sorted column, and an
// optional image per column from the header's image list. The user resizes a column by dragging
// its right border (fixed columns refuse), moves a column by dragging its cell to another place,
// and sorts by a click. The header tells its grid through three calls, the grid's handlers of the
// header's notifications: a click, a changed column, the end of a drag.
#include <map>

#include <QPixmap>

#include "common/ui/grid/GridCells.h"
#include "platform/window/WidgetWindow.h"

namespace ov::grid {

class COVListCtrl;
class GridModel;

class COVHeaderCtrl : public ovp::WidgetWindow {
public:
    COVHeaderCtrl(COVListCtrl& grid, GridModel& model);

    // The cell fill (the grid's constructor gives the header fill of the grids).
    Rgb fillColor = kHeaderFill;

    // The header's image list: a strip of images `imageWidth` wide; column c shows image
    // `ItemImage(c)` (none when negative or beyond the strip).
    void SetImageList(QPixmap strip, int imageWidth);
    void SetItemImage(int column, int image);
    int ItemImage(int column) const;

    // Column c's left edge and width (columns in display order).
    std::pair<int, int> ColumnSpan(int c) const;
    // The column whose cell holds x, -1 for none.
    int ColumnAt(int x) const;
    // The column being moved (-1 for none) and where its cell follows the cursor.
    int DraggedColumn() const { return moving_ ? pressColumn_ : -1; }
    // The column whose right border a press at x grabs, -1 for none. Where several borders meet
    // (columns of no width), a press right of the line takes the last of them, so a column
    // dragged to nothing can always be widened again.
    int BorderAt(int x) const;
    // Forgets a press, a border drag and a column move (the columns were redefined under them).
    void ResetDrag();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void DrawCell(class QPainter& p, int c, QRect cell, bool pressed);
    // The display position a column dropped at x takes.
    int DropPosition(int x) const;

    COVListCtrl& grid_;
    GridModel& model_;
    QPixmap images_;
    int imageWidth_ = 0;
    std::map<int, int> itemImages_;
    // The press state below belongs to one column set; a redefinition drops it.
    bool StaleDrag();
    unsigned pressVersion_ = 0;
    int resizeColumn_ = -1;  // a border being dragged
    int resizeStartX_ = 0;
    int resizeStartWidth_ = 0;
    int pressColumn_ = -1;  // a cell pressed (a click, or a move once the cursor leaves it)
    int pressX_ = 0;
    int cursorX_ = 0;
    bool moving_ = false;
};

}  // namespace ov::grid
