#pragma once
// One order or fill line of the broker's order list, as the engine reports it to the user
// interface ('|' line, fixed field order). Quantities are 64-bit. Plain value record; Clear lets
// one record be reused row after row.
#include <cstdint>
#include <string>

namespace ove {

class CCheData {
public:
    std::string code;
    int orderNo = 0;
    std::string text1;
    std::int64_t orderQty = 0;
    int orderPrice = 0;
    std::int64_t execQty = 0;
    int execPrice = 0;
    std::int64_t remainQty = 0;  // above 0: the order is open
    int parentOrderNo = 0;
    int orderTime = 0;
    std::string text2;
    std::string code2;
    int currentPrice = 0;
    std::string code3;
    int number = 0;
    std::string text3;

    // Not written by ToText.
    std::string name;
    int market = 0;
    int etf = 0;

    std::string ToText() const;
    void Clear() { *this = CCheData(); }
};

}  // namespace ove
