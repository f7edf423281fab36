#include "ui/core/records/OV1EVENT.h"

#include "ui/core/records/RecordFields.h"

namespace ovui {

void OV1EVENT::Parse(std::u16string_view line)
{
    const RecordFields f(line);
    kind = f.Char(0);
    code = f.Text(1);
    strategyNo = f.Int(2);
    field3 = f.Int(3);
    subKind = f.Text(4);
    field5 = f.Char(5);
    for (int i = 0; i < 5; ++i)
        fields6to10[i] = f.Int(6 + static_cast<std::size_t>(i));
    targetPrice = f.Int(11);
    holdPrice = f.Int(12);
    stopPrice = f.Int(13);
    field14 = f.Char(14);
    field15 = f.Char(15);
    qty = f.Int(16);
    field17 = f.Int(17);
    field18 = f.Char(18);
}

}  // namespace ovui
