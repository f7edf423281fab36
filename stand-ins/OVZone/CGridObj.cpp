/*
 * Shows a borrowed list of packets as a scrolling table. Layout cuts the zone into bands, and both
 * the drawing and the mouse handling read those rectangles, so they agree on where a row lies.
 * Wheel, track clicks and scroll messages meet in OnVScroll, which leaves the range check to
 * SetFirstRow. Sorting and AddRow change the owner's own vector, not a copy.
 */
#include "stand-ins/OVZone/CGridObj.h"

#include <algorithm>

#include <QLocale>

#include "stand-ins/OVZone/CBaseWnd.h"

namespace ovzone {
namespace {

QString Q(std::u16string_view s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::int64_t Number(const ov::Packet& row, std::string_view key)
{
    return row.GetTagInt64(key, 0);
}

}  // namespace

void CGridObj::AddCol(const QString& title, int width, std::string_view key, int type)
{
    columns_.push_back({title, width, std::string(key), type});
}

void CGridObj::SetList(std::vector<ov::Packet>* rows)
{
    rows_ = rows;
    // Scroll position and selection are indexes into the previous list, so both are reset with it.
    firstRow_ = 0;
    selected = -1;
    InvalidateObj();
}

void CGridObj::SortByString(std::string_view key, bool ascending)
{
    if (!rows_)
        return;
    // Stable, so rows with equal keys keep their order: sort by the minor key first, then by the
    // major one. Descending swaps the operands instead of negating, because equal rows must
    // compare false both ways.
    std::stable_sort(rows_->begin(), rows_->end(), [&](const ov::Packet& a, const ov::Packet& b) {
        const auto x = a.GetTagView(key), y = b.GetTagView(key);
        return ascending ? x < y : y < x;
    });
    InvalidateObj();
}

void CGridObj::SortByNumber(std::string_view key, bool ascending)
{
    if (!rows_)
        return;
    // Compares integer values, so 9 comes before 10, where the text order would put "10" first.
    std::stable_sort(rows_->begin(), rows_->end(), [&](const ov::Packet& a, const ov::Packet& b) {
        const auto x = Number(a, key), y = Number(b, key);
        return ascending ? x < y : y < x;
    });
    InvalidateObj();
}

void CGridObj::Layout()
{
    const QRect z = zone_;
    // QRect::right() is left + width - 1, hence the + 1. A zone at (200, 20) sized 180 x 92 with
    // the default sizes gives right = 366, a header over y 20 to 41 and a body over y 42 to 111.
    const int right = z.right() + 1 - scrollWidth;
    header_ = QRect(QPoint(z.left(), z.top()), QPoint(right - 1, z.top() + headerHeight - 1));
    // Without a summary the band is empty and starts just below the zone, so the body's bottom
    // edge follows from summary_.top() in both cases.
    summary_ = summaryHeight > 0 ? QRect(z.left(), z.bottom() + 1 - summaryHeight, right - z.left(), summaryHeight)
                                 : QRect(z.left(), z.bottom() + 1, right - z.left(), 0);
    body_ = QRect(QPoint(z.left(), header_.bottom() + 1), QPoint(right - 1, summary_.top() - 1));
    scroll_ = QRect(right, z.top(), scrollWidth, z.height());
    // A taller view or a shorter list can leave the old first row past the new maximum, so it is
    // clamped again.
    SetFirstRow(firstRow_);
}

int CGridObj::VisibleRows() const
{
    // Counts whole rows only: a body 70 high with rows of 20 holds 3. The outer max covers a body
    // made negative by bands taller than the zone.
    return rowHeight > 0 ? std::max(0, body_.height() / rowHeight) : 0;
}

int CGridObj::MaxFirstRow() const
{
    // Ten rows with 3 visible give 7. A list shorter than the view gives 0, which keeps the bounds
    // of the clamp in SetFirstRow in order.
    return std::max(0, RowCount() - VisibleRows());
}

void CGridObj::SetFirstRow(int row)
{
    firstRow_ = std::clamp(row, 0, MaxFirstRow());
}

void CGridObj::ScrollEnd()
{
    SetFirstRow(MaxFirstRow());
    InvalidateObj();
}

void CGridObj::AddRow(const ov::Packet& row)
{
    // Neither scrolls nor repaints; the caller follows up with ScrollEnd or InvalidateObj.
    if (rows_)
        rows_->push_back(row);
}

void CGridObj::OnVScroll(int code, int pos)
{
    // At least one, so paging still moves when no whole row fits.
    const int page = std::max(1, VisibleRows());
    int row = firstRow_;
    switch (code) {
    case SB_LINEUP:
        row -= 1;
        break;
    case SB_LINEDOWN:
        row += 1;
        break;
    case SB_PAGEUP:
        row -= page;
        break;
    case SB_PAGEDOWN:
        row += page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Taken unchecked: with ten rows and 3 visible, a position of 99 ends as 7 in SetFirstRow.
        row = pos;
        break;
    case SB_TOP:
        row = 0;
        break;
    case SB_BOTTOM:
        row = MaxFirstRow();
        break;
    default:
        return;
    }
    SetFirstRow(row);
    InvalidateObj();
}

QString CGridObj::CellText(const ov::Packet& row, const GridColumn& column)
{
    // The fixed English locale groups with commas whatever the user's locale is: 9000 shows as
    // "9,000".
    if (column.type == GRID_COLTP_NUMBER)
        return QLocale(QLocale::English).toString(static_cast<qlonglong>(Number(row, column.key)));
    return Q(row.GetTagView(column.key));
}

void CGridObj::DrawHdr(QPainter& dc)
{
    dc.fillRect(header_, headerBackColor);
    dc.setPen(headerTextColor);
    int x = header_.left();
    for (const GridColumn& c : columns_) {
        const QRect cell(x, header_.top(), c.width, header_.height());
        dc.setPen(headerTextColor);
        dc.drawText(cell, Qt::AlignCenter, c.title);
        dc.setPen(lineColor);
        dc.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        x += c.width;
    }
    dc.drawLine(header_.left(), header_.bottom(), header_.right(), header_.bottom());
}

void CGridObj::DrawRows(QPainter& dc)
{
    if (!rows_)
        return;
    // The second term limits the loop when the list ends before the view does.
    const int shown = std::min(VisibleRows(), RowCount() - firstRow_);
    for (int k = 0; k < shown; ++k) {
        const int index = firstRow_ + k;
        const ov::Packet& row = (*rows_)[static_cast<std::size_t>(index)];
        const int top = body_.top() + k * rowHeight;
        if (index == selected)
            dc.fillRect(QRect(body_.left(), top, body_.width(), rowHeight), selBackColor);
        int x = body_.left();
        for (const GridColumn& c : columns_) {
            // Leaves 3 units free on each side, so text does not touch the column edges.
            const QRect cell(x + 3, top, c.width - 6, rowHeight);
            dc.setPen(index == selected ? selTextColor : textColor);
            dc.drawText(cell, Qt::AlignVCenter | (c.type == GRID_COLTP_NUMBER ? Qt::AlignRight : Qt::AlignLeft),
                        CellText(row, c));
            x += c.width;
        }
        dc.setPen(lineColor);
        dc.drawLine(body_.left(), top + rowHeight - 1, body_.right(), top + rowHeight - 1);
    }
}

void CGridObj::DrawSmry(QPainter& dc)
{
    if (summary_.height() > 0)
        dc.fillRect(summary_, headerBackColor);
}

void CGridObj::Draw(QPainter& dc)
{
    // Repeated at each paint because the public size fields and the owner's rows can change
    // without a call to the grid.
    Layout();
    dc.setFont(font_);
    dc.fillRect(zone_, backColor);
    DrawHdr(dc);
    dc.save();
    // Columns may be wider than the body; the clip stops them from running under the scroll bar,
    // and restore lifts it for the summary.
    dc.setClipRect(body_);
    DrawRows(dc);
    dc.restore();
    DrawSmry(dc);
    // The scroll bar: a track with the thumb at the first visible row's share of the list.
    dc.fillRect(scroll_, QColor(240, 240, 240));
    const int count = RowCount(), visible = VisibleRows();
    if (count > visible && visible > 0) {
        const int track = scroll_.height();
        // A track of 92 with 3 of 10 rows visible gives 27; the minimum of 10 keeps the thumb
        // visible for long lists.
        const int thumb = std::max(10, track * visible / count);
        // Spreads the free track over the possible first rows: with 65 free and a maximum of 7,
        // row 4 puts the thumb 37 down and row 7 at the very end.
        const int top = scroll_.top() + (track - thumb) * firstRow_ / std::max(1, MaxFirstRow());
        dc.fillRect(QRect(scroll_.left() + 2, top, scroll_.width() - 4, thumb), QColor(192, 192, 192));
    }
    dc.setPen(lineColor);
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(zone_.adjusted(0, 0, -1, -1));
}

int CGridObj::Create(const QRect& rect, CBaseWnd* host)
{
    const int ok = CZoneObj::Create(rect, host);
    Layout();
    return ok;
}

void CGridObj::SetZone(const QRect& rect)
{
    // The base stores the rectangle first, since Layout reads zone_.
    CZoneObj::SetZone(rect);
    Layout();
}

void CGridObj::SetVisible(bool visible)
{
    CZoneObj::SetVisible(visible);
    if (visible)
        Layout();
}

LRESULT CGridObj::DefWindowProcW(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const QPoint p = DPtoLP(PointFromLParam(lParam));
    switch (msg) {
    case WM_LBUTTONDOWN:
        if (scroll_.contains(p)) {
            // Above the middle of the track pages up, below it pages down.
            OnVScroll(p.y() < scroll_.center().y() ? SB_PAGEUP : SB_PAGEDOWN, 0);
        } else if (body_.contains(p) && rowHeight > 0) {
            // With first row 7, a click 25 below the body's top gives 7 + 25 / 20 = 8.
            const int row = firstRow_ + (p.y() - body_.top()) / rowHeight;
            // A click in the blank space under the last row keeps the current selection.
            if (row < RowCount()) {
                selected = row;
                InvalidateObj();
            }
        }
        return 0;
    case WM_MOUSEWHEEL: {
        // The high word is signed: 0xFF88 must read as -120, or scrolling down would look like a
        // large upward step.
        const auto delta = static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
        OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return 0;
    }
    case WM_VSCROLL:
        OnVScroll(static_cast<int>(wParam & 0xFFFF), static_cast<int>((wParam >> 16) & 0xFFFF));
        return 0;
    default:
        return CZoneObj::DefWindowProcW(msg, wParam, lParam);
    }
}

}  // namespace ovzone
