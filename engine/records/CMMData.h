#pragma once
// One line of the auto-buy list, the close-price-buy list or the trade log: 40 '|' fields that the
// user interface and the relay server read by position. Pass-through fields hold what the relay
// sent and go back unchanged. Quantities are 64-bit. Plain value record.
#include <cstdint>
#include <string>
#include <string_view>

namespace ove {

class CMMData {
public:
    std::string code;  // 1
    int number2 = 0;
    int strategyNo = 0;  // SEQ
    std::string name;    // HNAME
    std::string text5 = "0";
    std::int64_t qtyToGo = 0;  // 6
    int number7 = 0;
    int number8 = 0;
    std::string creditCode = "00";  // 9
    int loanDate = 0;
    int number11 = 0;
    std::string orderKind = "1";  // 12
    int startDate = 0;
    int endDate = 0;
    std::int64_t strategyQty = 0;  // 15
    int lowerBound = 0;
    int upperBound = 0;
    int count = 0;
    int interval = 0;
    double targetPercent = 0.0;  // 20
    double stopPercent = 0.0;
    int holdKind = 1;
    double holdValue = 0.0;
    int targetSplitBase = 0;
    int splitCount = 0;  // 25
    int splitInterval = 0;
    std::string text27 = "1";
    int orderNo = 0;  // 28: trade-log key
    int date = 0;
    int time = 0;  // 30
    int side = 0;  // 1 sell, 2 buy
    std::string text32;
    std::int64_t orderQty = 0;
    int basePrice = 0;
    int number35 = 0;  // 35
    int number36 = 0;
    int number37 = 0;
    std::string text38;
    std::string text39;
    int orderStrategyNo = 0;  // 40

    // Not written by ToText.
    int market = 0;
    int etf = 0;

    std::string ToText() const;
    // Fills fields 1-40 from one line; absent pieces read as empty or 0.
    void Parse(std::string_view line);
};

}  // namespace ove
