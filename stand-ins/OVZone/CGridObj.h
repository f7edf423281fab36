#pragma once
// A grid zone over the owner's rows (one Packet a row, a column shows one tag): a header, the rows
// from the first visible one, an optional summary band and its own vertical scroll bar at the
// right. The rows stay the owner's (SetList borrows them); after changing them the owner calls
// ScrollEnd or InvalidateObj. Derived grids override DrawRows and DrawSmry and read the state
// below. GUI thread only.
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QString>

#include "stand-ins/OVZone/CZoneObj.h"

namespace ovzone {

enum GRID_COLTP : int {
    GRID_COLTP_TEXT = 0,    // left-aligned text
    GRID_COLTP_NUMBER = 1,  // right-aligned, with thousands separators
};

struct GridColumn {
    QString title;
    int width = 0;
    std::string key;  // the row tag the column shows
    int type = GRID_COLTP_TEXT;
};

class CGridObj : public CZoneObj {
public:
    void AddCol(const QString& title, int width, std::string_view key, int type = GRID_COLTP_TEXT);
    // Borrows the owner's rows; null shows none.
    void SetList(std::vector<ov::Packet>* rows);

    virtual void SortByString(std::string_view key, bool ascending);
    virtual void SortByNumber(std::string_view key, bool ascending);
    virtual void DrawHdr(QPainter& dc);
    virtual void DrawRows(QPainter& dc);
    virtual void DrawSmry(QPainter& dc);
    // SB_ codes; `pos` for SB_THUMBPOSITION / SB_THUMBTRACK.
    virtual void OnVScroll(int code, int pos);
    // Places the header, rows, summary band and scroll bar in the zone.
    virtual void Layout();
    // Shows the last row.
    virtual void ScrollEnd();
    // Appends to the bound list (nothing without one).
    virtual void AddRow(const ov::Packet& row);

    void Draw(QPainter& dc) override;
    int Create(const QRect& rect, CBaseWnd* host) override;
    LRESULT DefWindowProcW(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SetVisible(bool visible) override;
    void SetZone(const QRect& rect) override;

    const std::vector<GridColumn>& Columns() const { return columns_; }
    const std::vector<ov::Packet>* List() const { return rows_; }
    int RowCount() const { return rows_ ? static_cast<int>(rows_->size()) : 0; }
    int FirstRow() const { return firstRow_; }
    // Rows that fit between the header and the summary band.
    int VisibleRows() const;
    // The largest first row that still fills the view.
    int MaxFirstRow() const;
    QRect HeaderRect() const { return header_; }
    QRect RowsRect() const { return body_; }
    QRect SummaryRect() const { return summary_; }
    QRect ScrollRect() const { return scroll_; }
    // The text of a cell as a plain grid shows it.
    static QString CellText(const ov::Packet& row, const GridColumn& column);

    int rowHeight = 20;
    int headerHeight = 22;
    int summaryHeight = 0;
    int scrollWidth = 14;
    int selected = -1;  // selected row index, -1 none
    QColor lineColor{216, 216, 216};
    QColor textColor{50, 50, 50};
    QColor backColor{255, 255, 255};
    QColor headerBackColor{232, 232, 232};
    QColor headerTextColor{0, 0, 0};
    QColor selBackColor{207, 226, 255};
    QColor selTextColor{0, 0, 0};

protected:
    void SetFirstRow(int row);

    std::vector<GridColumn> columns_;
    std::vector<ov::Packet>* rows_ = nullptr;
    int firstRow_ = 0;
    QRect header_, body_, summary_, scroll_;
};

}  // namespace ovzone
