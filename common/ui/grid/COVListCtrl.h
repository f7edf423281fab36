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
// to the main view as WM_COMMAND. Badges are drawn by the grid itself (coloured tags with their
// initials) until the badge strip is among the program's resources.
#include <functional>
#include <memory>
#include <vector>

#include <QFont>

#include "common/ui/grid/GridActions.h"
#include "common/ui/grid/GridModel.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"

namespace ov::grid {

// A new row list for the grid, from any thread of the process.
inline constexpr ovp::UINT UM_GRID_ROWS = ovp::WM_APP + 0x219;
using UmGridRows = ovp::OwnedMessage<UM_GRID_ROWS, std::vector<RowPtr>>;

class COVListCtrl : public ovp::WidgetWindow {
public:
    COVListCtrl(GridHub& hub, std::filesystem::path layoutFolder, QWidget* parent = nullptr);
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

    // The highlighted row, -1 for none.
    int CurrentRow() const { return current_; }

    // Geometry.
    static constexpr int kHeaderHeight = 22;
    static constexpr int kRowHeight = 20;
    // Column c's left edge and width in the widget (columns in display order).
    std::pair<int, int> ColumnSpan(int c) const;
    int RowTop(int r) const { return kHeaderHeight + (r - firstRow_) * kRowHeight; }

    // What a right click shows: the pop-up (index of Menu368) and its items; returns the chosen
    // command id, 0 for none.
    std::function<int(int popup, const std::vector<MenuItem>& items, QPoint globalPos)> menuRunner;

    // Rows painted since the last call (for the tests and the benchmark).
    int TakePaintedRows();

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    int ColumnAt(int x) const;
    int RowAt(int y) const;
    void RepaintRows(int first, int last);
    void OnLeftClick(int row, int column);
    void OnRightClick(int row, QPoint globalPos);

    GridHub& hub_;
    GridModel model_;
    QFont font_;
    int current_ = -1;
    int firstRow_ = 0;
    int dragColumn_ = -1;
    int dragStartX_ = 0;
    int dragStartWidth_ = 0;
    int paintedRows_ = 0;
};

}  // namespace ov::grid
