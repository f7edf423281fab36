/*
 * Reads a practice registration by field position, without a line table; a new record goes through
 * the same parse, so it starts out like an empty line.
 */
#include "ui/core/records/CMultiMM.h"

#include "ui/core/records/RecordFields.h"

namespace ovui {

CMultiMM::CMultiMM()
{
    Parse(u"|");
}

void CMultiMM::Parse(std::u16string_view line)
{
    const RecordFields f(line);
    id = f.Int64(0);
    field1 = f.Text(1);
    code = f.Text(2);
    field3 = f.Text(3);
    // Slot i holds line field 4 + i, which is why the accessors subtract 4.
    for (std::size_t i = 0; i < fields4to13.size(); ++i)
        fields4to13[i] = f.Int(4 + i);
    field14 = f.Int64(14);
    field15 = f.Int64(15);
    field16 = f.Int(16);
    field17 = f.Int(17);
    field18 = f.Int64(18);
    for (std::size_t i = 0; i < fields19to25.size(); ++i)
        fields19to25[i] = f.Int(19 + i);
    field26 = f.Int64(26);
    field27 = f.Int64(27);
    field28 = f.Int64(28);
    field29 = f.Int(29);
}

}  // namespace ovui
