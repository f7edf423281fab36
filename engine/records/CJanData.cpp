/*
 * Turns one holding into its line of text. Each member is put under a key of the shared holding
 * table, so the pairs below are where the record's own names meet those of the line.
 */
#include "engine/records/CJanData.h"

#include "common/records/AccountLines.h"

namespace ove {

std::string CJanData::ToText() const
{
    namespace f = ov::lines::holding;
    // Some keys differ from their members: secondDate goes out as expiryDate, currentPrice as
    // priceSeed, reserved1 and reserved2 as strategyDate and strategyQty.
    return ov::lines::LineWriter(f::kTable.size())
        .Put(f::code, code)
        .Put(f::loanDate, loanDate)
        .Put(f::expiryDate, secondDate)
        .Put(f::purchaseAmount, amount)
        .Put(f::avgPrice, basePrice)
        .Put(f::qty, holdingQty)
        .Put(f::sellableQty, sellableQty)
        .Put(f::holdType, holdKind)
        .Put(f::targetPct, targetPercent)
        .Put(f::stopPct, stopPercent)
        .Put(f::holdPct, holdPercent)
        .Put(f::targetPrice, targetLine)
        .Put(f::stopPrice, stopLine)
        .Put(f::holdPrice, holdLine)
        .Put(f::splitCount, splitCount)
        .Put(f::splitSeconds, splitInterval)
        .Put(f::strategyNo, ruleNumber)
        .Put(f::priceSeed, currentPrice)
        .Put(f::creditCode, text)
        .Put(f::strategyDate, reserved1)
        .Put(f::strategyQty, reserved2)
        .Put(f::firstSellPct, targetSplitBase)
        .Put(f::holdLineOnly, holdMode)
        .Take();
}

}  // namespace ove
