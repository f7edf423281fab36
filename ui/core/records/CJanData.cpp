/*
 * Turns a holding line into a record, builds the text key of code and loan date, and judges
 * whether the strategy's first target is behind the holding. The key and the judgement are worked
 * out afresh at each call from the fields Parse last filled, so nothing has to be updated after a
 * new line.
 */
#include "ui/core/records/CJanData.h"

#include <cmath>
#include <cstdio>

#include "ui/core/records/RecordFields.h"

namespace ovui {

void CJanData::Parse(std::u16string_view line, const ov::HubView* master)
{
    namespace h = ov::lines::holding;
    const RecordFields f(line);
    f.Read(h::code, code);
    f.Read(h::loanDate, loanDate);
    f.Read(h::expiryDate, expiryDate);
    f.Read(h::purchaseAmount, purchaseAmount);
    f.Read(h::avgPrice, avgPrice);
    f.Read(h::qty, qty);
    f.Read(h::sellableQty, sellableQty);
    f.Read(h::holdType, holdType);
    f.Read(h::targetPct, targetPct);
    f.Read(h::stopPct, stopPct);
    f.Read(h::holdPct, holdPct);
    f.Read(h::targetPrice, targetPrice);
    f.Read(h::stopPrice, stopPrice);
    f.Read(h::holdPrice, holdPrice);
    f.Read(h::splitCount, splitCount);
    f.Read(h::splitSeconds, splitSeconds);
    f.Read(h::strategyNo, strategyNo);
    f.Read(h::priceSeed, priceSeed);
    f.Read(h::creditCode, creditCode);
    f.Read(h::strategyDate, strategyDate);
    f.Read(h::strategyQty, strategyQty);
    f.Read(h::firstSellPct, firstSellPct);
    f.Read(h::holdLineOnly, holdLineOnly);
    ApplyStockMaster(master, code, priceSeed, name, market, etfFlag, quote);
}

std::u16string CJanData::Key() const
{
    return BalanceKey(code, loanDate);
}

bool CJanData::IsTargetPhaseOver() const
{
    // The engine writes the mark as a decimal text, so it is compared within half a hundredth.
    if (std::fabs(stopPct - -99.95) < 0.005)
        return true;
    if (holdPrice > 0 && firstSellPct == 0)
        return true;
    // Without a strategy quantity there is no sold share to work out, and the division below would
    // be by zero.
    if (strategyQty == 0)
        return false;
    // With strategyQty 100 and firstSellPct 30, a qty of 70 gives 30.0 and counts as reached,
    // while 71 gives 29.0 and does not.
    return double(strategyQty - qty) * 100.0 / double(strategyQty) >= double(firstSellPct);
}

std::u16string BalanceKey(std::u16string_view code, int loanDate)
{
    // The longest int takes 11 characters with its sign, so with the underscore and the NUL at
    // most 13 of the 16 are used.
    char digits[16];
    std::snprintf(digits, sizeof digits, "_%08d", loanDate);
    std::u16string key(code);
    // The formatted text is plain ASCII, so each char widens to one UTF-16 unit.
    for (const char* p = digits; *p; ++p)
        key.push_back(static_cast<char16_t>(*p));
    return key;
}

}  // namespace ovui
