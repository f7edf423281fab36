#include "engine/records/CCheData.h"

#include "common/records/AccountLines.h"

namespace ove {

std::string CCheData::ToText() const
{
    namespace f = ov::lines::order;
    return ov::lines::LineWriter(f::kTable.size())
        .Put(f::code, code)
        .Put(f::orderNo, orderNo)
        .Put(f::side, text1)
        .Put(f::orderQty, orderQty)
        .Put(f::orderPrice, orderPrice)
        .Put(f::filledQty, execQty)
        .Put(f::fillPrice, execPrice)
        .Put(f::openQty, remainQty)
        .Put(f::parentOrderNo, parentOrderNo)
        .Put(f::orderTime, orderTime)
        .Put(f::media, text2)
        .Put(f::field11, code2)
        .Put(f::priceSeed, currentPrice)
        .Put(f::field13, code3)
        .Put(f::loanDate, number)
        .Put(f::field15, text3)
        .Take();
}

}  // namespace ove
