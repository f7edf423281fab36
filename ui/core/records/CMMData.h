#pragma once
// One automatic-trading strategy (list 102), close-price-trading strategy (list 105) or order-log
// entry (list 110), as the engine's 40-field line reports it; fields the user interface does not
// read are carried as received for the popups that edit them. Owned by the engine link.
#include <cstdint>
#include <string>

#include "common/records/CPKT.h"
#include "common/records/HubView.h"

namespace ovui {

class CMMData {
public:
    // Overwrites every field of the line, then the stock-master step (`master` may be null); a
    // stock found there also gives `name` (field 3) the master's name.
    void Parse(std::u16string_view line, const ov::HubView* master);

    std::u16string code;                // 0
    int field1 = 0;                     // 1
    int strategyNo = 0;                 // 2
    std::u16string name;                // 3
    std::u16string field4 = u"0";       // 4
    std::int64_t remainingQty = 0;      // 5
    int availableQty = 0;               // 6
    int field7 = 0;                     // 7
    std::u16string creditCode = u"00";  // 8
    int loanDate = 0;                   // 9
    int priceSeed = 0;                  // 10
    std::u16string execNote = u"1";     // 11
    int startDate = 0;                  // 12
    int endDate = 0;                    // 13
    std::int64_t targetQty = 0;         // 14
    int buyLow = 0;                     // 15
    int buyHigh = 0;                    // 16
    int splitBuyCount = 0;              // 17
    int splitBuySeconds = 0;            // 18
    double targetPct = 0.0;             // 19
    double stopPct = 0.0;               // 20
    int holdType = 1;                   // 21
    double holdValue = 0.0;             // 22
    int firstSellPct = 0;               // 23
    int splitSellCount = 0;             // 24
    int splitSellSeconds = 0;           // 25
    std::u16string field26 = u"1";      // 26
    int orderNo = 0;                    // 27
    int field28 = 0;                    // 28
    int field29 = 0;                    // 29
    int side = 0;                       // 30
    std::u16string field31;             // 31
    std::int64_t field32 = 0;           // 32: order quantity
    int buyPrice = 0;                   // 33
    int execQty = 0;                    // 34
    int execPrice = 0;                  // 35
    int execTime = 0;                   // 36
    std::u16string confirmText;         // 37
    std::u16string field38;             // 38
    int logStrategyNo = 0;              // 39

    std::u16string stockName;
    int market = 1;
    int etfFlag = 0;
    ov::CPKT quote;
};

}  // namespace ovui
