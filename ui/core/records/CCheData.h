#pragma once
// One order of the day, executed or open, as the engine's order line reports it (16 fields, read
// through the shared line table; the fields the user interface does not read are carried as received), with the stock
// master's name and market and a quote snapshot. Owned by the engine link. Plain data, no lock.
#include <cstdint>
#include <string>

#include "common/records/CPKT.h"
#include "common/records/HubView.h"

namespace ovui {

class CCheData {
public:
    // Overwrites every field of the line, then the stock-master step (`master` may be null).
    void Parse(std::u16string_view line, const ov::HubView* master);

    std::u16string code;
    int orderNo = 0;
    std::u16string side;  // a name containing "매도" for sells; in a fill event a one-character code
    std::int64_t orderQty = 0;
    int orderPrice = 0;
    std::int64_t filledQty = 0;
    int fillPrice = 0;
    std::int64_t openQty = 0;
    int field8 = 0;
    int field9 = 0;
    std::u16string media;
    std::u16string field11;
    int priceSeed = 0;
    std::u16string field13;
    int loanDate = 0;
    std::u16string field15;

    std::u16string name;
    int market = 1;
    int etfFlag = 0;
    ov::CPKT quote;
};

}  // namespace ovui
