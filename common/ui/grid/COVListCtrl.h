#pragma once
// The grid window of every list: a header with the grid's columns and owner-painted rows, on the
// widget-window base. Its state lives in GridModel (columns, layout file, sort cycle, rows); the
// cells it paints come from the cell models (GridCells.h); its clicks post what GridActions.h
// decides to the main view and to its parent.
//
// Rows arrive whole: the owner (or the hub's worker, by posting UmGridRows) hands over a new list
// of co-owned record snapshots, never pointers into the hub's lists. The grid keeps the list alive
// for as long as it paints, sorts or clicks it. UpdateRow replaces one row's record (a new quote)
// and moves only that row to its sorted place, repainting only the rows between its old and new
// places.
//
// The context menu is shown through a seam (`menuRunner`) so that tests and the windows that host
// the grid can run it their way; by default it is a plain Qt menu at the cursor whose commands go
// to the main view as WM_COMMAND. Badges come from the grid's small image list: the owner's
// (SetImageList), else the badge strip (bitmap 334) cut into 30-pixel images, white transparent.
//
// Rows and columns scroll: a vertical scroll bar at the right shows when the rows do not fit, a
// horizontal one at the bottom when the columns are wider than the window; the header scrolls
// sideways with the rows. Resting over a cell whose text is cut shows the whole text as a tip
// (the label tip); over the first column it also shows the row's other cells (the info tip). The
// tips show through a tooltip control: the grid's own, or one its owner shares (SetToolTips).
//
// The header is a window of its own (COVHeaderCtrl) over the top of the grid; it calls the
// grid's three header handlers. A column moved in the header repaints the whole list 100 ms after
// the drop (timer 10204); every column change writes the layout file a second later (timer
// 10203, GridModel).
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QFont>

#include "common/ui/CImageList.h"
#include "common/ui/COVScrollBar.h"
#include "common/ui/CToolTipCtrl.h"
#include "common/ui/TextCache.h"
#include "common/ui/grid/COVHeaderCtrl.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/grid/GridModel.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"

namespace ov::grid {

// A new row list for the grid, from any thread of the process.
inline constexpr ovp::UINT UM_GRID_ROWS = ovp::WM_APP + 0x219;
using UmGridRows = ovp::OwnedMessage<UM_GRID_ROWS, std::vector<RowPtr>>;

// A double click on a row, to the grid's parent (the list's double-click notice): the row's
// record in the message, the column index in wParam. The click before it did the click's actions
// once; the double click does not repeat them.
inline constexpr ovp::UINT UM_GRID_DOUBLE_CLICK = ovp::WM_APP + 0x21A;
using UmGridDoubleClick = ovp::OwnedMessage<UM_GRID_DOUBLE_CLICK, GridMessage>;

inline constexpr ovp::UINT_PTR kRedrawTimerId = 10204;
inline constexpr ovp::UINT kRedrawDelayMs = 100;

// A plain Qt pop-up menu of these items at a screen position; the chosen command id, 0 for none.
int RunPopupMenu(int popup, const std::vector<MenuItem>& items, QPoint globalPos);

class COVListCtrl : public ovp::WidgetWindow {
public:
    COVListCtrl(GridHub& hub, LayoutFolders layoutFolders, QWidget* parent = nullptr);
    ~COVListCtrl() override;

    GridModel& Model() { return model_; }
    const GridModel& Model() const { return model_; }

    // The main view and the parent that the grid's messages go to.
    ovp::Hwnd mainView;
    ovp::Hwnd parentWindow;

    // Selects a sub-type (the owner saves the old one's layout first, as it always did).
    void SetGridType(int subType);
    // A new row list; the sort of the sub-type is re-applied (RestoreSort) when `restoreSort`.
    void SetRows(std::vector<RowPtr> rows, bool restoreSort = true);
    // Replaces row r's record and moves it to its sorted place; returns the first and last row
    // that changed place (and were repainted).
    std::pair<int, int> UpdateRow(int r, RowPtr record);
    // The stock list's row of a stock (the row whose record has that code), -1 when none.
    int FindStockRow(std::u16string_view code) const;
    // A quote arrived for these stocks: each one's row takes its new record (UpdateRow: redrawn,
    // and moved to its sorted place when the list is sorted). Codes without a row are passed
    // over. Returns the rows updated.
    int UpdateStocks(const std::map<std::u16string, RowPtr, std::less<>>& records);

    COVHeaderCtrl& GetHeaderCtrl() { return *header_; }
    // Lists without a column header (the order book's fills) hide it; the rows then start at 0.
    void SetHeaderVisible(bool visible);
    int HeaderHeight() const { return header_->isVisible() ? kHeaderHeight : 0; }

    // The header's notifications: a click on column c (the sort cycle), a column's width changed,
    // a column moved.
    void OnHeaderItemClick(int c);
    void OnHeaderItemChanged();
    void OnHeaderEndDrag();

    // The highlighted row, -1 for none. A new row list keeps it on the row of the same record
    // (the same stock, the same line) or clears it.
    int CurrentRow() const { return current_; }

    // Grid lines between the cells: the account lists (and the log and modify lists among them)
    // have them, the stock lists, the fills and the text lists do not.
    bool DrawsGridLines() const;

    // Geometry.
    static constexpr int kHeaderHeight = 22;
    static constexpr int kRowHeight = 20;
    // Column c's left edge and width in the widget (columns in display order).
    std::pair<int, int> ColumnSpan(int c) const;
    int RowTop(int r) const { return HeaderHeight() + (r - firstRow_) * kRowHeight; }

    // Scrolling: the first row shown and the columns' sideways offset, and the two scroll bars
    // (hidden while everything fits).
    int FirstRow() const { return firstRow_; }
    int ScrollX() const { return scrollX_; }
    void ScrollTo(int firstRow, int scrollX);
    COVScrollBar& VerticalBar() { return *vbar_; }
    COVScrollBar& HorizontalBar() { return *hbar_; }
    // The tip shown at a point of the grid: the cell's whole text when it is cut, with the row's
    // other cells over the first column; empty when the text fits.
    QString TipAt(QPoint pos) const;

    // The image lists (the system's LVSIL_ kinds): the small list gives the badges.
    enum { LVSIL_NORMAL = 0, LVSIL_SMALL = 1 };
    void SetImageList(const CImageList& list, int which);
    const CImageList& GetImageList(int which) const { return which == LVSIL_SMALL ? smallImages_ : normalImages_; }
    // The tooltip control the tips show through (null: the grid's own); the grid becomes one of
    // its tools and relays its mouse to it.
    void SetToolTips(CToolTipCtrl* tips);
    CToolTipCtrl& GetToolTips() { return *tips_; }

    // What a right click shows: the pop-up (index of Menu368) and its items; returns the chosen
    // command id, 0 for none.
    std::function<int(int popup, const std::vector<MenuItem>& items, QPoint globalPos)> menuRunner;

    // Rows painted since the last call (for the tests and the benchmark).
    int TakePaintedRows();

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    // The font the owner sets is the one the rows and the header are drawn in.
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    // Arrow keys, Page Up/Down, Home and End move the highlight and scroll it into view.
    void keyPressEvent(QKeyEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    int ColumnAt(int x) const;
    // Lays out the header and the scroll bars for the current size, rows and columns.
    void UpdateScrollBars();
    int ViewWidth() const;
    int ViewHeight() const;
    QString CellText(int r, int c) const;
    int RowAt(int y) const;
    int VisibleRows() const;
    void SetCurrent(int row);
    void RepaintRows(int first, int last);
    // Where a cell's text goes (the fills and text rows have their own insets).
    QRect TextRect(int c, QRect cell) const;
    static constexpr int kBadgeWidth = 30;
    void DrawBadge(class QPainter& p, int badge, int x, int y) const;
    void OnLeftClick(int row, int column);
    void OnRightClick(int row, QPoint globalPos);

    GridHub& hub_;
    GridModel model_;
    QFont font_;
    ov::TextCache texts_;  // the cells' texts, laid out once while they stay the same
    int current_ = -1;
    int firstRow_ = 0;
    int scrollX_ = 0;
    COVScrollBar* vbar_;  // children: deleted with the grid
    COVScrollBar* hbar_;
    COVHeaderCtrl* header_ = nullptr;  // a child: deleted with the grid
    CImageList smallImages_;
    CImageList normalImages_;
    std::unique_ptr<CToolTipCtrl> ownTips_;
    CToolTipCtrl* tips_ = nullptr;
    int paintedRows_ = 0;
    // The wheel's turn not yet worth a row (touchpads send small deltas).
    int wheelRest_ = 0;
    int wheelRestX_ = 0;
};

}  // namespace ov::grid
