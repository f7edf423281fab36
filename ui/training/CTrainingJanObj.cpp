/*
 * Builds the account box as label and value pairs and paints them side by side in one row. Draw
 * asks Cells for the texts on every paint, so a change of account or days needs only a repaint.
 */
#include "ui/training/CTrainingJanObj.h"

#include "common/ui/CommaText.h"
#include "ui/charts/ChartGeometry.h"
#include "ui/training/TrainingColors.h"

namespace ovui::training {

std::vector<CTrainingJanObj::Cell> CTrainingJanObj::Cells(const TrainingAccountView* account, int days)
{
    using ov::Commas;
    std::vector<Cell> cells;
    const QString labels[4] = {QStringLiteral("총매입"), QStringLiteral("총손익"), QStringLiteral("추정자산"),
                               QStringLiteral("매매일수")};
    // Labels land on even indexes and values on odd ones; the assignments to cells 1, 3, 5 and 7
    // below rely on this.
    for (int k = 0; k < 4; ++k) {
        cells.push_back({labels[k], Qt::black, true});
        cells.push_back({QString(), ov::colors::kEven, false});
    }
    if (!account)
        return cells;
    const std::int64_t profit = account->deposit - account->startMoney;
    cells[1].text = Commas(account->purchaseAmount);
    // Only a gain gets the added plus: 10,000,000 at the start and a deposit of 10,250,000 give
    // +250,000, while zero stays bare.
    cells[3].text = (profit > 0 ? QStringLiteral("+") : QString()) + Commas(profit);
    cells[3].color = ov::colors::SignColor(ov::colors::MoveOf(static_cast<double>(profit)), ov::colors::kTexts);
    cells[5].text = Commas(account->deposit);
    cells[7].text = Commas(days);
    return cells;
}

void CTrainingJanObj::Draw(QPainter& dc)
{
    const QRect box = zone_.adjusted(1, 1, -1, -1);
    const auto cells = Cells(account, days);
    const int n = static_cast<int>(cells.size());
    dc.setFont(font_);
    for (int k = 0; k < n; ++k) {
        // Both edges come from the full width, so rounding leaves no gap: 100 pixels in 8 cells
        // split at 0, 12, 25, 37 and so on to 100.
        const int left = box.left() + box.width() * k / n, right = box.left() + box.width() * (k + 1) / n;
        const QRect cell(left, box.top(), right - left, box.height());
        const Cell& c = cells[static_cast<std::size_t>(k)];
        if (c.label)
            dc.fillRect(cell, colors::kLabelBack);
        dc.setPen(c.color);
        dc.drawText(c.label ? cell : cell.adjusted(0, 0, -5, 0),
                    Qt::AlignVCenter | (c.label ? Qt::AlignHCenter : Qt::AlignRight), c.text);
        dc.setPen(colors::kFrame);
        if (k > 0)
            dc.drawLine(left, box.top(), left, box.bottom());
    }
    dc.setPen(colors::kFrame);
    dc.setBrush(Qt::NoBrush);
    // A one-pixel pen makes drawRect cover one pixel more each way, hence the shortened box.
    dc.drawRect(box.adjusted(0, 0, -1, -1));
}

}  // namespace ovui::training
