#include "engine/records/CJanData.h"

#include "common/records/RecordLine.h"

namespace ove {

std::string CJanData::ToText() const
{
    ov::RecordLine l;
    l.Text(code)
        .Int(loanDate)
        .Int(secondDate)
        .Int(amount)
        .Int(basePrice)
        .Int(holdingQty)
        .Int(sellableQty)
        .Int(holdKind)
        .Fixed2(targetPercent)
        .Fixed2(stopPercent)
        .Fixed2(holdPercent)
        .Int(targetLine)
        .Int(stopLine)
        .Int(holdLine)
        .Int(splitCount)
        .Int(splitInterval)
        .Int(ruleNumber)
        .Int(currentPrice)
        .Text(text)
        .Int(reserved1)
        .Int(reserved2)
        .Int(targetSplitBase)
        .Int(holdMode);
    return l.Take();
}

}  // namespace ove
