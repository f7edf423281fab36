/*
 * Turns the newest bar and the account into labelled rows and paints them in fixed slots. Rows
 * makes the choices and the arithmetic without drawing; Draw then gives the day's rows the top
 * slots and the position's rows the ones below. The two groups meet in the newest close, which
 * also values the shares held.
 */
#include "ui/training/CTrainingTickViewObj.h"

#include <mutex>

#include "common/charts/CChartSeries.h"
#include "common/ui/CommaText.h"
#include "ui/charts/ChartGeometry.h"
#include "ui/training/TrainingColors.h"

namespace ovui::training {
namespace {

// Slots of the view: the day's rows from the top, the position's after one empty row.
constexpr int kDayRows = 7;

QString DayText(int date)
{
    // Padding to eight digits keeps the cuts in place: 20240105 becomes 2024.01.05.
    const QString d = QString::asprintf("%08d", date);
    return d.left(4) + u'.' + d.mid(4, 2) + u'.' + d.mid(6, 2);
}

}  // namespace

std::vector<CTrainingTickViewObj::Row> CTrainingTickViewObj::Rows(const ov::CChartSeries* series,
                                                                  const TrainingAccountView* account, int limit)
{
    using ov::Commas;
    std::vector<Row> rows;
    std::int64_t close = 0;
    if (series) {
        // Held while bar pointers into the series are in use; the rows keep only formatted copies.
        std::scoped_lock hold(*series);
        // Read even when there are too few bars for the day's rows, because the position below
        // needs the close.
        if (const ov::TICK* bar = series->GetTickAt(0))
            close = bar->close;
        // Guarantees bars 0 and 1, which are dereferenced without a check.
        if (series->GetTickCount() > 2) {
            const ov::TICK& bar = *series->GetTickAt(0);
            const int prev = series->GetTickAt(1)->close;
            auto priced = [&](const char16_t* label, int price) {
                // Coloured by the move from the previous close: with 10,000 before, a high of
                // 10,300 is a rise and a low of 9,900 a fall.
                rows.push_back({QString::fromUtf16(label), Commas(price),
                                ov::colors::SignColor(ov::colors::MoveOf(price - prev), ov::colors::kTexts)});
            };
            rows.push_back({QStringLiteral("거래일"), DayText(bar.date), ov::colors::kEven});
            priced(u"시가", bar.open);
            priced(u"고가", bar.high);
            priced(u"저가", bar.low);
            priced(u"종가", bar.close);
            rows.push_back({QStringLiteral("거래량"), Commas(bar.volume), ov::colors::kEven});
        }
    }
    if (!account || account->quantity <= 0)
        return rows;
    const std::int64_t avg = account->averagePrice;
    rows.push_back({QStringLiteral("매수가"), Commas(avg), ov::colors::kEven});
    rows.push_back({QStringLiteral("보유수량"), Commas(account->quantity), ov::colors::kEven});
    // An average of 10,000 and a close of 10,250 give 250 * 100 / 10,000 = 2.50%. An average of 0
    // gives 0 instead of a division by zero.
    const double rate = avg != 0 ? static_cast<double>(close - avg) * 100.0 / static_cast<double>(avg) : 0.0;
    rows.push_back({QStringLiteral("수익률"), QString::asprintf("%.2f%%", rate),
                    ov::colors::SignColor(ov::colors::MoveOf(rate), ov::colors::kTexts)});
    // Uses the amount paid, not average times quantity, so a rounded average can't shift it: 3
    // shares bought for 30,100 at a close of 10,250 make 650.
    const std::int64_t profit = account->quantity * close - account->purchaseAmount;
    rows.push_back({QStringLiteral("평가손익"), Commas(profit),
                    ov::colors::SignColor(ov::colors::MoveOf(static_cast<double>(profit)), ov::colors::kTexts)});
    rows.push_back({QStringLiteral("목표가"), Commas(account->targetPrice), ov::colors::kEven});
    // Names the next buy: after step 1 of 4 the label starts with 2, and after step 4 the row is
    // left out.
    if (account->buyStep < limit)
        rows.push_back({QString::asprintf("%d", account->buyStep + 1) + QStringLiteral("차 매수가"),
                        Commas(account->nextBuyPrice), ov::colors::kEven});
    if (account->stopPrice != 0)
        rows.push_back({QStringLiteral("손절가"), Commas(account->stopPrice), ov::colors::kEven});
    return rows;
}

void CTrainingTickViewObj::Draw(QPainter& dc)
{
    dc.fillRect(zone_, QColor(100, 100, 100));
    const QRect inner = zone_.adjusted(3, 3, -3, -3);
    dc.fillRect(inner, Qt::white);
    for (int r : {1, 3, 5})
        dc.fillRect(QRect(inner.left(), inner.top() + r * rowHeight, inner.width(), rowHeight), QColor(248, 248, 248));
    dc.setPen(QColor(50, 50, 50));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(inner.adjusted(0, 0, -1, -1));

    const auto rows = Rows(series, account, limit);
    // Rows returns no flag for the day, so its first label tells; this text must stay the same as
    // the one there.
    const bool hasDay = !rows.empty() && rows.front().label == QStringLiteral("거래일");
    dc.setFont(font_);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // The position's rows start below the day's block, whether or not the day is shown.
        const int slot = hasDay && k < 6 ? static_cast<int>(k) : kDayRows + static_cast<int>(k) - (hasDay ? 6 : 0);
        // With the day shown row 6 goes to slot 7 + 6 - 6 = 7, without it row 0 does; slot 6 stays
        // empty.
        const int top = inner.top() + slot * rowHeight;
        // A row that doesn't fit whole is left out with those after it. The longest list, 13 rows,
        // ends in slot 13 and needs 14 * 24 = 336 pixels.
        if (top + rowHeight > inner.bottom() + 1)
            break;
        const QRect label(inner.left() + 5, top, 70, rowHeight);
        const QRect value(label.right() + 1, top, 125, rowHeight);
        dc.setPen(ov::colors::kEven);
        dc.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, rows[k].label);
        dc.setPen(rows[k].color);
        dc.drawText(value, Qt::AlignVCenter | Qt::AlignRight, rows[k].value);
    }
}

}  // namespace ovui::training
