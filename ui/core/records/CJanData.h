#pragma once
// One holding of one stock and loan date, as the engine's balance line reports it (23 fields),
// with the stock master's name and market and a quote snapshot the quote feed keeps current.
// Owned by the engine link; windows read copies of its lists. Plain data, no lock.
#include <cstdint>
#include <string>

#include "common/records/CPKT.h"
#include "common/records/HubView.h"

namespace ovui {

class CJanData {
public:
    CJanData() = default;
    CJanData(const CJanData&) = default;
    CJanData& operator=(const CJanData&) = default;

    // Overwrites every field of the line (missing ones read 0 or empty, not the defaults), then
    // the stock-master step through `master` (may be null).
    void Parse(std::u16string_view line, const ov::HubView* master);
    // "%s_%08d" of the code and the loan date: the key of the engine link's balance map.
    std::u16string Key() const;
    // The strategy's first target is behind it: its stop rate marks it done (-99.95), or it keeps
    // a hold price with no first-sell share, or the share sold since the buy reached that share.
    bool IsTargetPhaseOver() const;

    std::u16string code;
    int loanDate = 0;
    int expiryDate = 0;
    std::int64_t purchaseAmount = 0;
    int avgPrice = 0;
    std::int64_t qty = 0;
    std::int64_t sellableQty = 0;
    int holdType = -1;
    double targetPct = 3.0;
    double stopPct = -3.0;
    double holdPct = -3.0;
    int targetPrice = 0;
    int stopPrice = 0;
    int holdPrice = 0;
    int splitCount = 10;
    int splitSeconds = 30;
    int strategyNo = 0;
    int priceSeed = 0;
    std::u16string creditCode = u"00";
    int strategyDate = 0;
    int strategyQty = 0;
    int firstSellPct = 0;
    int holdLineOnly = 0;

    std::u16string name;
    int market = 1;
    int etfFlag = 0;
    ov::CPKT quote;
};

// "%s_%08d": the balance key of a code and a loan date.
std::u16string BalanceKey(std::u16string_view code, int loanDate);

}  // namespace ovui
