#include "ui/core/records/CCheData.h"

#include "ui/core/records/RecordFields.h"

namespace ovui {

void CCheData::Parse(std::u16string_view line, const ov::HubView* master)
{
    const RecordFields f(line);
    code = f.Text(0);
    orderNo = f.Int(1);
    side = f.Text(2);
    orderQty = f.Int(3);
    orderPrice = f.Int(4);
    filledQty = f.Int(5);
    fillPrice = f.Int(6);
    openQty = f.Int(7);
    field8 = f.Int(8);
    field9 = f.Int(9);
    media = f.Text(10);
    field11 = f.Text(11);
    priceSeed = f.Int(12);
    field13 = f.Text(13);
    loanDate = f.Int(14);
    field15 = f.Text(15);
    ApplyStockMaster(master, code, priceSeed, name, market, etfFlag, quote);
}

}  // namespace ovui
