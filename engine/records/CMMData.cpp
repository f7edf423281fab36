#include "engine/records/CMMData.h"

#include "common/records/RecordLine.h"

namespace ove {

std::string CMMData::ToText() const
{
    ov::RecordLine l;
    l.Text(code)
        .Int(number2)
        .Int(strategyNo)
        .Text(name)
        .Text(text5)
        .Int(qtyToGo)
        .Int(number7)
        .Int(number8)
        .Text(creditCode)
        .Int(loanDate)
        .Int(number11)
        .Text(orderKind)
        .Int(startDate)
        .Int(endDate)
        .Int(strategyQty)
        .Int(lowerBound)
        .Int(upperBound)
        .Int(count)
        .Int(interval)
        .Fixed2(targetPercent)
        .Fixed2(stopPercent)
        .Int(holdKind)
        .Fixed2(holdValue)
        .Int(targetSplitBase)
        .Int(splitCount)
        .Int(splitInterval)
        .Text(text27)
        .Int(orderNo)
        .Int(date)
        .Int(time)
        .Int(side)
        .Text(text32)
        .Int(orderQty)
        .Int(basePrice)
        .Int(number35)
        .Int(number36)
        .Int(number37)
        .Text(text38)
        .Text(text39)
        .Int(orderStrategyNo);
    return l.Take();
}

void CMMData::Parse(std::string_view line)
{
    const auto p = ov::RecordLine::Split(line, false);
    auto s = [&](int field) { return std::string(ov::RecordLine::Piece(p, field - 1)); };
    auto i = [&](int field) { return ov::RecordLine::ReadInt(ov::RecordLine::Piece(p, field - 1)); };
    auto q = [&](int field) { return ov::RecordLine::ReadInt64(ov::RecordLine::Piece(p, field - 1)); };
    auto d = [&](int field) { return ov::RecordLine::ReadDouble(ov::RecordLine::Piece(p, field - 1)); };
    code = s(1);
    number2 = i(2);
    strategyNo = i(3);
    name = s(4);
    text5 = s(5);
    qtyToGo = q(6);
    number7 = i(7);
    number8 = i(8);
    creditCode = s(9);
    loanDate = i(10);
    number11 = i(11);
    orderKind = s(12);
    startDate = i(13);
    endDate = i(14);
    strategyQty = q(15);
    lowerBound = i(16);
    upperBound = i(17);
    count = i(18);
    interval = i(19);
    targetPercent = d(20);
    stopPercent = d(21);
    holdKind = i(22);
    holdValue = d(23);
    targetSplitBase = i(24);
    splitCount = i(25);
    splitInterval = i(26);
    text27 = s(27);
    orderNo = i(28);
    date = i(29);
    time = i(30);
    side = i(31);
    text32 = s(32);
    orderQty = q(33);
    basePrice = i(34);
    number35 = i(35);
    number36 = i(36);
    number37 = i(37);
    text38 = s(38);
    text39 = s(39);
    orderStrategyNo = i(40);
}

}  // namespace ove
