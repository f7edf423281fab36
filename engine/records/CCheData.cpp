#include "engine/records/CCheData.h"

#include "common/records/RecordLine.h"

namespace ove {

std::string CCheData::ToText() const
{
    ov::RecordLine l;
    l.Text(code)
        .Int(orderNo)
        .Text(text1)
        .Int(orderQty)
        .Int(orderPrice)
        .Int(execQty)
        .Int(execPrice)
        .Int(remainQty)
        .Int(parentOrderNo)
        .Int(orderTime)
        .Text(text2)
        .Text(code2)
        .Int(currentPrice)
        .Text(code3)
        .Int(number)
        .Text(text3);
    return l.Take();
}

}  // namespace ove
