#include "ui/core/records/CMMData.h"

#include "ui/core/records/RecordFields.h"

namespace ovui {

void CMMData::Parse(std::u16string_view line, const ov::HubView* master)
{
    const RecordFields f(line);
    code = f.Text(0);
    field1 = f.Int(1);
    strategyNo = f.Int(2);
    name = f.Text(3);
    field4 = f.Text(4);
    remainingQty = f.Int(5);
    availableQty = f.Int(6);
    field7 = f.Int(7);
    creditCode = f.Text(8);
    loanDate = f.Int(9);
    priceSeed = f.Int(10);
    execNote = f.Text(11);
    startDate = f.Int(12);
    endDate = f.Int(13);
    targetQty = f.Int(14);
    buyLow = f.Int(15);
    buyHigh = f.Int(16);
    splitBuyCount = f.Int(17);
    splitBuySeconds = f.Int(18);
    targetPct = f.Double(19);
    stopPct = f.Double(20);
    holdType = f.Int(21);
    holdValue = f.Double(22);
    firstSellPct = f.Int(23);
    splitSellCount = f.Int(24);
    splitSellSeconds = f.Int(25);
    field26 = f.Text(26);
    orderNo = f.Int(27);
    field28 = f.Int(28);
    field29 = f.Int(29);
    side = f.Int(30);
    field31 = f.Text(31);
    field32 = f.Int(32);
    buyPrice = f.Int(33);
    execQty = f.Int(34);
    execPrice = f.Int(35);
    execTime = f.Int(36);
    confirmText = f.Text(37);
    field38 = f.Text(38);
    logStrategyNo = f.Int(39);
    if (ApplyStockMaster(master, code, priceSeed, stockName, market, etfFlag, quote))
        name = stockName;
}

}  // namespace ovui
