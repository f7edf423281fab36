#pragma once
// The stock picker's drop list: a topmost tool window ("SCH-LIST") that never takes the focus,
// with one owner-painted row per stock (name left, code right; the selected row white on blue)
// and a scroll bar at the right while the rows do not fit.
// The picker fills it (Clear, AddStock), shows it under itself and moves its current row by
// keys; a click on a row chooses that stock, a click below the rows only hides the list.
#include "common/ui/COVScrollBar.h"
#include "common/ui/picker/StockPickerModel.h"
#include "platform/window/WidgetWindow.h"

namespace ov::picker {

class CStkWnd;

class CStkListWnd : public ovp::WidgetWindow {
public:
    explicit CStkListWnd(CStkWnd& picker);

    static constexpr int kRowHeight = 20;
    static constexpr int kWidth = 230;
    static constexpr int kHeight = 200;
    static constexpr int kNameWidth = 120;
    static constexpr int kCodeWidth = 80;

    // Hides the window at once and removes every row.
    void Clear();
    void AddStock(StockPtr stock);
    // Show: under the picker, topmost, without taking the focus, and tells the main window its
    // handle; only while the picker is visible. Hide: 200 ms later (timer 1242), and tells the
    // main window 0.
    void ShowList(bool show);
    void MoveSelection(NavKey key);
    // The selected row's stock; the first row's when none is selected; null for an empty list.
    StockPtr GetCurrentStock() const;
    // The selected row's stock, null when none is selected.
    StockPtr GetSelectedStock() const;

    const StockList& Rows() const { return rows_; }
    int FirstRow() const { return firstRow_; }
    // The bar at the right, shown while the rows do not fit.
    COVScrollBar& ScrollBar() const { return *bar_; }
    int currentRow = -1;
    bool selected = false;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void UpdateBar();
    int RowsWidth() const;
    void Select(int row);
    void HideSoon(bool tellMain);
    void MakeVisible(int row);
    int VisibleRows() const { return height() / kRowHeight; }

    CStkWnd& picker_;
    StockList rows_;
    int firstRow_ = 0;
    int wheelRest_ = 0;  // a turn of the wheel not yet worth a row
    COVScrollBar* bar_;  // a child
};

}  // namespace ov::picker
