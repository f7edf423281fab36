/*
 * Fills a rule event from its '|' line through the shared rule-event table, with no stock lookup.
 */
#include "ui/core/records/OV1EVENT.h"

#include "ui/core/records/RecordFields.h"

namespace ovui {

void OV1EVENT::Parse(std::u16string_view line)
{
    namespace e = ov::lines::ruleEvent;
    const RecordFields f(line);
    f.Read(e::kind, kind);
    f.Read(e::code, code);
    f.Read(e::strategyNo, strategyNo);
    f.Read(e::date, field3);
    f.Read(e::subKind, subKind);
    f.Read(e::field5, field5);
    // The places of these five values come from the table's list, whose order decides which slot
    // of fields6to10 each one fills.
    for (std::size_t i = 0; i < 5; ++i)
        f.Read(e::kValues[i], fields6to10[i]);
    f.Read(e::targetPrice, targetPrice);
    f.Read(e::holdPrice, holdPrice);
    f.Read(e::stopPrice, stopPrice);
    f.Read(e::field14, field14);
    f.Read(e::field15, field15);
    f.Read(e::qty, qty);
    f.Read(e::price, field17);
    f.Read(e::field18, field18);
}

}  // namespace ovui
