/*
 * Formats a bar's packed integers into tooltip text and tests whether a price falls on the bar.
 * DateTipText and BarTipText share the small date and time helpers, and both pick their form by
 * the period code. The functions keep no state.
 */
#include "ui/charts/ChartTips.h"

#include "ui/charts/ChartGeometry.h"

namespace ovui::charts {
namespace {

bool IsMinutes(std::string_view period)
{
    return !period.empty() && period[0] == 'm';
}

QString Ymd(int date)
{
    // Splits by decimal places: 20240105 gives 2024, 1 and 5, padded to 2024/01/05.
    return QString::asprintf("%04d/%02d/%02d", date / 10000, date / 100 % 100, date % 100);
}

QString HourMinute(int time)
{
    return QString::asprintf("%02d:%02d", time / 10000, time / 100 % 100);
}

// "price (change%)" against the previous close; no change from a previous close of 0.
QString PriceLine(const char* name, int price, int prevClose)
{
    // The 100.0 moves the sum to double before the division: 50500 against 50000 gives 1.00, not a
    // truncated integer.
    const double pct = prevClose != 0 ? (price - prevClose) * 100.0 / prevClose : 0.0;
    return QString::fromUtf8(name) + QStringLiteral(" : ") + Commas(price) + QStringLiteral(" (") + Fixed(pct, 2) +
           QStringLiteral("%)\n");
}

}  // namespace

QString DateTipText(const ov::TICK& bar, std::string_view period)
{
    if (period == "M")
        return QString::asprintf("%04d/%02d", bar.date / 10000, bar.date / 100 % 100);
    if (period == "J") {
        // Weekly bars carry their key in the time field: 202401 reads 2024/01, and a key of four
        // digits or fewer stays as it is.
        QString key = QString::number(bar.time);
        if (key.size() > 4)
            key.insert(4, u'/');
        return key;
    }
    if (IsMinutes(period))
        return QString::asprintf("%02d/%02d ", bar.date / 100 % 100, bar.date % 100) + HourMinute(bar.time);
    return Ymd(bar.date);
}

QString BarTipText(const ov::TICK& bar, std::string_view period)
{
    QString date = Ymd(bar.date);
    if (IsMinutes(period))
        date += u' ' + HourMinute(bar.time);
    // PriceLine ends its own line, so only the date and volume add a newline here.
    return QStringLiteral("날짜 : ") + date + u'\n' + PriceLine("시가", bar.open, bar.prevClose) +
           PriceLine("고가", bar.high, bar.prevClose) + PriceLine("저가", bar.low, bar.prevClose) +
           PriceLine("종가", bar.close, bar.prevClose) + QStringLiteral("거래량 : ") + Commas(bar.volume) + u'\n';
}

bool PriceOnBar(const ov::TICK& bar, double price)
{
    // The margin grows with the price: a low of 50000 accepts down to 49999.5.
    return price >= bar.low * (1 - 0.00001) && price <= bar.high * (1 + 0.00001);
}

}  // namespace ovui::charts
