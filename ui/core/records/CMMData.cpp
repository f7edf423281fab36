/*
 * Fills one strategy or order-log record from a '|' line through the shared strategy table, then
 * runs the stock-master step. The line's own name stands only until that step finds the stock.
 */
#include "ui/core/records/CMMData.h"

#include "ui/core/records/RecordFields.h"

namespace ovui {

void CMMData::Parse(std::u16string_view line, const ov::HubView* master)
{
    namespace s = ov::lines::strategy;
    // The reader only views the line, but the record's text members are copies of their own, so
    // the line need not outlive this call.
    const RecordFields f(line);
    f.Read(s::code, code);
    f.Read(s::field1, field1);
    f.Read(s::strategyNo, strategyNo);
    f.Read(s::name, name);
    f.Read(s::field4, field4);
    f.Read(s::remainingQty, remainingQty);
    f.Read(s::availableQty, availableQty);
    f.Read(s::field7, field7);
    f.Read(s::creditCode, creditCode);
    f.Read(s::loanDate, loanDate);
    f.Read(s::priceSeed, priceSeed);
    f.Read(s::execNote, execNote);
    f.Read(s::startDate, startDate);
    f.Read(s::endDate, endDate);
    f.Read(s::targetQty, targetQty);
    f.Read(s::buyLow, buyLow);
    f.Read(s::buyHigh, buyHigh);
    f.Read(s::splitBuyCount, splitBuyCount);
    f.Read(s::splitBuySeconds, splitBuySeconds);
    f.Read(s::targetPct, targetPct);
    f.Read(s::stopPct, stopPct);
    f.Read(s::holdType, holdType);
    f.Read(s::holdValue, holdValue);
    f.Read(s::firstSellPct, firstSellPct);
    f.Read(s::splitSellCount, splitSellCount);
    f.Read(s::splitSellSeconds, splitSellSeconds);
    f.Read(s::field26, field26);
    f.Read(s::orderNo, orderNo);
    // The order's date, time and quantity land in field28, field29 and field32; the table's names,
    // not the members', tell what they hold.
    f.Read(s::orderDate, field28);
    f.Read(s::orderTime, field29);
    // A number here, while CCheData keeps its side as text, so the two cannot be compared
    // directly.
    f.Read(s::side, side);
    f.Read(s::field31, field31);
    f.Read(s::orderQty, field32);
    f.Read(s::buyPrice, buyPrice);
    f.Read(s::execQty, execQty);
    f.Read(s::execPrice, execPrice);
    f.Read(s::execTime, execTime);
    f.Read(s::confirmText, confirmText);
    f.Read(s::field38, field38);
    f.Read(s::logStrategyNo, logStrategyNo);
    // When the step returns false, name keeps the text read from the line. It needs code and
    // priceSeed, so it stays after the reads.
    if (ApplyStockMaster(master, code, priceSeed, stockName, market, etfFlag, quote))
        name = stockName;
}

}  // namespace ovui
