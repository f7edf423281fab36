#include "ui/core/records/CJanData.h"

#include <cstdio>

#include "ui/core/records/RecordFields.h"

namespace ovui {

void CJanData::Parse(std::u16string_view line, const ov::HubView* master)
{
    const RecordFields f(line);
    code = f.Text(0);
    loanDate = f.Int(1);
    expiryDate = f.Int(2);
    purchaseAmount = f.Int64(3);
    avgPrice = f.Int(4);
    // The engine writes the quantities as 32-bit numbers.
    qty = f.Int(5);
    sellableQty = f.Int(6);
    holdType = f.Int(7);
    targetPct = f.Double(8);
    stopPct = f.Double(9);
    holdPct = f.Double(10);
    targetPrice = f.Int(11);
    stopPrice = f.Int(12);
    holdPrice = f.Int(13);
    splitCount = f.Int(14);
    splitSeconds = f.Int(15);
    strategyNo = f.Int(16);
    priceSeed = f.Int(17);
    creditCode = f.Text(18);
    strategyDate = f.Int(19);
    strategyQty = f.Int(20);
    firstSellPct = f.Int(21);
    holdLineOnly = f.Int(22);
    ApplyStockMaster(master, code, priceSeed, name, market, etfFlag, quote);
}

std::u16string CJanData::Key() const
{
    return BalanceKey(code, loanDate);
}

std::u16string BalanceKey(std::u16string_view code, int loanDate)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "_%08d", loanDate);
    std::u16string key(code);
    for (const char* p = digits; *p; ++p)
        key.push_back(static_cast<char16_t>(*p));
    return key;
}

}  // namespace ovui
