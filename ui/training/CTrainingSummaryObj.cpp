/*
 * Paints the bound rows in DrawRows and their totals in DrawSmry. Both walk columns_ from the left
 * by the same widths, which keeps each total under or over its own column. The sums are taken from
 * rows_ anew whenever the band is drawn, so there is no cached total to update when the rows
 * change.
 */
#include "ui/training/CTrainingSummaryObj.h"

#include "common/packet/PacketTags.h"
#include "common/ui/CommaText.h"
#include "ui/training/TrainingColors.h"

namespace ovui::training {
namespace {

QColor ProfitColor(std::int64_t profit)
{
    // No profit draws as a loss.
    constexpr ov::colors::Palette kProfits{ov::colors::kRiseTextRgb, ov::colors::kFallTextRgb,
                                           ov::colors::kFallTextRgb};
    return ov::colors::SignColor(ov::colors::MoveOf(profit), kProfits);
}

}  // namespace

CTrainingSummaryObj::CTrainingSummaryObj()
{
    // An inherited member, so it is set here and not in an initializer list.
    summaryHeight = 40;
}

std::int64_t CTrainingSummaryObj::TotalProfit() const
{
    // Stays 0 when no rows are bound, and a row without the tag adds 0: profits of 1200 and -500
    // and one missing give 700.
    std::int64_t sum = 0;
    if (rows_)
        for (const ov::Packet& r : *rows_)
            sum += r.GetTagInt64(ov::tag::PROFIT, 0);
    return sum;
}

std::int64_t CTrainingSummaryObj::TotalDays() const
{
    std::int64_t sum = 0;
    if (rows_)
        for (const ov::Packet& r : *rows_)
            sum += r.GetTagInt64(ov::tag::DAYS, 0);
    return sum;
}

void CTrainingSummaryObj::DrawRows(QPainter& dc)
{
    const QRect body = RowsRect();
    const int shown = VisibleRows();
    for (int k = 0; k < shown; ++k) {
        const int index = firstRow_ + k;
        const int top = body.top() + k * rowHeight;
        // False for slots past the last row or with no rows bound; those get their grid lines but
        // no text.
        const bool has = rows_ && index < RowCount();
        // Filled before the texts and lines, which would otherwise be painted over.
        if (has && index == selected)
            dc.fillRect(QRect(body.left(), top, body.width(), rowHeight), selBackColor);
        int x = body.left();
        for (const ovzone::GridColumn& c : columns_) {
            const QRect cell(x, top, c.width, rowHeight);
            if (has) {
                const ov::Packet& row = (*rows_)[static_cast<std::size_t>(index)];
                // Used for the columns other than profit; a profit keeps its red or blue even in
                // the selected row.
                const QColor plain = index == selected ? selTextColor : textColor;
                if (c.key == ov::tag::PROFIT) {
                    const std::int64_t p = row.GetTagInt64(ov::tag::PROFIT, 0);
                    dc.setPen(ProfitColor(p));
                    dc.drawText(cell.adjusted(0, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight,
                                QString::fromStdU16String(::ov::FormatProfit(p)));
                } else if (c.key == ov::tag::DAYS) {
                    dc.setPen(plain);
                    dc.drawText(cell.adjusted(0, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight,
                                ::ov::Commas(row.GetTagInt64(ov::tag::DAYS, 0)));
                } else {
                    dc.setPen(plain);
                    dc.drawText(cell.adjusted(3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, CellText(row, c));
                }
            }
            dc.setPen(lineColor);
            // The line takes the column's own last pixel: a column 80 wide at x 0 has it at 79,
            // and the next column starts at 80.
            dc.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
            x += c.width;
        }
        dc.setPen(lineColor);
        dc.drawLine(body.left(), top + rowHeight - 1, body.right(), top + rowHeight - 1);
    }
}

void CTrainingSummaryObj::DrawSmry(QPainter& dc)
{
    const QRect band = SummaryRect();
    if (band.height() <= 0)
        return;
    dc.fillRect(band, headerBackColor);
    const std::int64_t profit = TotalProfit();
    int x = band.left();
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        const ovzone::GridColumn& c = columns_[k];
        const QRect cell(x, band.top(), c.width, band.height());
        // The first column holds the caption whatever its key, so a profit or days column placed
        // there would show no total. Later columns with other keys get only their line.
        if (k == 0) {
            dc.setPen(headerTextColor);
            dc.drawText(cell, Qt::AlignCenter, QStringLiteral("합계"));
        } else if (c.key == ov::tag::PROFIT) {
            dc.setPen(ProfitColor(profit));
            dc.drawText(cell.adjusted(0, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight,
                        QString::fromStdU16String(::ov::FormatProfit(profit)));
        } else if (c.key == ov::tag::DAYS) {
            dc.setPen(headerTextColor);
            dc.drawText(cell.adjusted(0, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight, ::ov::Commas(TotalDays()));
        }
        dc.setPen(lineColor);
        dc.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        x += c.width;
    }
}

}  // namespace ovui::training
