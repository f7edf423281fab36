#pragma once
// The editable list's window: a header (labels, sort arrows, column borders that locked columns
// refuse to move) over rows painted in the colours the list's records give (the custom-draw
// colours), or, for an owner-drawn list, with the selection highlight over the extent the list
// asks for. A header click sorts by the column's rule, a double click edits the cell, Tab and
// Shift+Tab walk the editable cells, Delete removes the selected rows when the list allows it,
// and an accelerator seam gets every key first. GetCellRect scrolls a cell into view.
//
// LineCellEditor is the ordinary in-place editor: a line edit that the list moves over the cell;
// Enter writes the text back, ESC drops it, Tab writes it back and hands the key to the list.
#include <functional>
#include <vector>

#include <QLineEdit>
#include <QPixmap>
#include <QString>

#include "common/ui/CImageList.h"
#include "common/ui/listctrl/CListCtrlEx.h"
#include "platform/window/WidgetWindow.h"

namespace ov {

class ListCtrlExView : public ovp::WidgetWindow {
public:
    explicit ListCtrlExView(CListCtrlEx& list, QWidget* parent = nullptr);

    static constexpr int kHeaderHeight = 22;
    static constexpr int kRowHeight = 20;

    // A column: its label, width and format (0 left, 1 right, 2 centre). Also sets the list's
    // column count.
    void InsertColumn(const QString& label, int width, int format = 0);
    int ColumnWidth(int column) const;
    CListCtrlEx& List() { return list_; }

    // Owner-drawn rows: the selection highlight over the first column's text (0), from the first
    // column to the row's end (1), or to the client area's right edge (2).
    bool ownerDraw = false;
    int highlightExtent = 0;
    bool showSelectionAlways = false;
    // Offered every key while the list has the focus; true: handled (the parent's accelerators).
    std::function<bool(const QKeyEvent&)> accelerator;

    // Scrolls row and column into view; then, when asked, the cell's label rectangle with its
    // right edge clipped to the client width less 4. False for a cell outside the list.
    bool GetCellRect(int row, int column, QRect* rect);

    // The image lists. The small images show at the left of the first column (after the state
    // image), with the row's overlay and blended as selected while the row is highlighted, and in
    // the image columns (column records with imageColumn 1) instead of their text. A strip of
    // square-cell images `imageWidth` wide makes a list without a mask.
    void SetImageList(const CImageList& images);
    void SetStateImageList(const CImageList& images);
    void SetImageList(const QPixmap& strip, int imageWidth);
    void SetStateImageList(const QPixmap& strip, int imageWidth);
    int FirstRow() const { return firstRow_; }
    int ScrollX() const { return scrollX_; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    struct ColumnDef {
        QString label;
        int width = 0;
        int format = 0;
    };
    QRect LabelRect(int row, int column) const;
    int ColumnLeft(int column) const;
    int ColumnAtX(int x) const;
    int RowAtY(int y) const;
    int VisibleRows() const { return std::max(1, (height() - kHeaderHeight) / kRowHeight); }
    void PaintRow(class QPainter& p, int row);
    // Draws image i of `list` at x, centred in `height` from y; the width it took (0 for none).
    static int DrawImage(const CImageList& list, QPainter& p, int i, int x, int y, int height, unsigned style);
    CImageList smallImages_;
    CImageList stateImages_;

    CListCtrlEx& list_;
    std::vector<ColumnDef> columns_;
    int firstRow_ = 0;
    int wheelRest_ = 0;  // a turn of the wheel not yet worth a row
    int scrollX_ = 0;
    int resizeColumn_ = -1;
    int resizeStartX_ = 0;
    int resizeStartWidth_ = 0;
};

class LineCellEditor : public CellEditor {
public:
    explicit LineCellEditor(ListCtrlExView& view);
    void Begin(int row, int column, const std::u16string& text, bool setText) override;
    QLineEdit* Edit() const { return edit_; }
    int Row() const { return row_; }
    int Column() const { return column_; }

private:
    void WriteBack();
    ListCtrlExView& view_;
    QLineEdit* edit_;  // a child of the list window
    int row_ = -1;
    int column_ = -1;
};

}  // namespace ov
