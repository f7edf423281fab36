/*
 * Fills one order record from a '|' line, finding each field through the shared order table, and
 * ends with the stock-master step.
 */
#include "ui/core/records/CCheData.h"

#include "ui/core/records/RecordFields.h"

namespace ovui {

void CCheData::Parse(std::u16string_view line, const ov::HubView* master)
{
    namespace o = ov::lines::order;
    const RecordFields f(line);
    f.Read(o::code, code);
    f.Read(o::orderNo, orderNo);
    f.Read(o::side, side);
    f.Read(o::orderQty, orderQty);
    f.Read(o::orderPrice, orderPrice);
    f.Read(o::filledQty, filledQty);
    f.Read(o::fillPrice, fillPrice);
    f.Read(o::openQty, openQty);
    // The table's parent order number and order time are kept in field8 and field9.
    f.Read(o::parentOrderNo, field8);
    f.Read(o::orderTime, field9);
    f.Read(o::media, media);
    f.Read(o::field11, field11);
    f.Read(o::priceSeed, priceSeed);
    f.Read(o::field13, field13);
    f.Read(o::loanDate, loanDate);
    f.Read(o::field15, field15);
    // Must follow the reads, since it is given the code and priceSeed they set.
    ApplyStockMaster(master, code, priceSeed, name, market, etfFlag, quote);
}

}  // namespace ovui
