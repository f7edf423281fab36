#include "engine/records/CMMEventData.h"

#include "common/records/RecordLine.h"

namespace ove {

std::string CMMEventData::ToText() const
{
    ov::RecordLine l;
    l.Char(kind).Text(code).Int(ruleNo).Int(date).Text(orderKind).Char(flag6);
    for (int v : values)
        l.Int(v);
    l.Char(flag15).Char(flag16).Int(qty).Int(price).Char(flag19);
    return l.Take();
}

}  // namespace ove
