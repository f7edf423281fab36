/*
 * Paints the log rows from the first visible one down, and carries the grid lines on to the bottom
 * of the body when the rows run out.
 */
#include "ui/training/CTrainingLogGridObj.h"

#include "common/packet/PacketTags.h"

#include <QFontMetrics>
#include <QPainter>

namespace ovui::training {

void CTrainingLogGridObj::DrawRows(QPainter& dc)
{
    if (!List())
        return;
    const QRect body = RowsRect();
    // The extra line is for a row cut off at the bottom: 100 pixels with rows of 24 give 5 lines.
    // At exactly 96 the fifth would start below the body, and the break drops it.
    const int lines = body.height() / rowHeight + 1;
    const QFontMetrics metrics(dc.font());
    for (int k = 0; k < lines; ++k) {
        const int index = FirstRow() + k;
        const int top = body.top() + k * rowHeight;
        if (top > body.bottom())
            break;
        dc.setPen(lineColor);
        dc.drawLine(body.left(), top, body.right(), top);
        const bool has = index < RowCount();
        int x = body.left();
        for (const ovzone::GridColumn& c : Columns()) {
            const QRect cell(x, top, c.width, rowHeight);
            if (has) {
                const ov::Packet& row = (*List())[static_cast<std::size_t>(index)];
                QColor ink = Qt::black;
                if (c.key == "LOG") {
                    const auto rgb = static_cast<std::uint32_t>(row.GetTagInt64(ov::tag::RGB, 0));
                    // Unpacks red from the low byte: 0x0000CF gives (207, 0, 0). A row without the
                    // tag reads as 0, black.
                    ink = QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
                }
                const QRect text = cell.adjusted(3, 0, 0, 0);
                dc.setPen(ink);
                dc.drawText(
                    text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    metrics.elidedText(QString::fromStdU16String(row.GetTag(c.key)), Qt::ElideRight, text.width()));
            }
            dc.setPen(lineColor);
            dc.drawLine(cell.right(), top, cell.right(), top + rowHeight - 1);
            x += c.width;
        }
    }
}

}  // namespace ovui::training
