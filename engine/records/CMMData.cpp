/*
 * Converts a list or trade-log record to its line and back. Both directions walk the same list of
 * key and member pairs in Fields and differ in the callable they pass, so a pair changed there
 * changes writing and reading together.
 */
#include "engine/records/CMMData.h"

#include "common/records/AccountLines.h"

namespace ove {
namespace {

namespace f = ov::lines::strategy;

// One list of the record's members against the table, for writing and for reading back.
template <class Record, class Each>
void Fields(Record& r, Each&& each)
{
    each(f::code, r.code);
    // Numbered keys count from 0 and numbered members from 1, so field1 pairs with number2 and
    // field26 with text27.
    each(f::field1, r.number2);
    each(f::strategyNo, r.strategyNo);
    each(f::name, r.name);
    each(f::field4, r.text5);
    each(f::remainingQty, r.qtyToGo);
    each(f::availableQty, r.number7);
    each(f::field7, r.number8);
    each(f::creditCode, r.creditCode);
    each(f::loanDate, r.loanDate);
    each(f::priceSeed, r.number11);
    each(f::execNote, r.orderKind);
    each(f::startDate, r.startDate);
    each(f::endDate, r.endDate);
    each(f::targetQty, r.strategyQty);
    each(f::buyLow, r.lowerBound);
    each(f::buyHigh, r.upperBound);
    each(f::splitBuyCount, r.count);
    each(f::splitBuySeconds, r.interval);
    each(f::targetPct, r.targetPercent);
    each(f::stopPct, r.stopPercent);
    each(f::holdType, r.holdKind);
    each(f::holdValue, r.holdValue);
    each(f::firstSellPct, r.targetSplitBase);
    each(f::splitSellCount, r.splitCount);
    each(f::splitSellSeconds, r.splitInterval);
    each(f::field26, r.text27);
    each(f::orderNo, r.orderNo);
    each(f::orderDate, r.date);
    each(f::orderTime, r.time);
    each(f::side, r.side);
    each(f::field31, r.text32);
    each(f::orderQty, r.orderQty);
    each(f::buyPrice, r.basePrice);
    // The members number35 to number37 travel under the keys execQty, execPrice and execTime.
    each(f::execQty, r.number35);
    each(f::execPrice, r.number36);
    each(f::execTime, r.number37);
    each(f::confirmText, r.text38);
    each(f::field38, r.text39);
    each(f::logStrategyNo, r.orderStrategyNo);
}

}  // namespace

std::string CMMData::ToText() const
{
    ov::lines::LineWriter w(f::kTable.size());
    // Record is deduced as const here, so the members reach the writer read-only.
    Fields(*this, [&](auto field, const auto& value) { w.Put(field, value); });
    return w.Take();
}

void CMMData::Parse(std::string_view line)
{
    const ov::lines::LineReader<char> r(line);
    // Record is not const here, so the reader assigns straight into the members; market and etf
    // are not in the list and keep their values.
    Fields(*this, [&](auto field, auto& value) { r.Read(field, value); });
}

}  // namespace ove
