/*
 * Writes a rule event as one line, with the eight numbers of values between two groups of single
 * fields.
 */
#include "engine/records/CMMEventData.h"

#include "common/records/AccountLines.h"

namespace ove {

std::string CMMEventData::ToText() const
{
    namespace f = ov::lines::ruleEvent;
    ov::lines::LineWriter w(f::kTable.size());
    w.Put(f::kind, kind).Put(f::code, code).Put(f::strategyNo, ruleNo).Put(f::date, date);
    w.Put(f::subKind, orderKind).Put(f::field5, flag6);
    // The array values has 8 elements, so kValues must not list more than that.
    for (std::size_t i = 0; i < f::kValues.size(); ++i)
        w.Put(f::kValues[i], values[i]);
    w.Put(f::field14, flag15).Put(f::field15, flag16).Put(f::qty, qty).Put(f::price, price).Put(f::field18, flag19);
    return w.Take();
}

}  // namespace ove
