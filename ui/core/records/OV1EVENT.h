#pragma once
// One rule event of the engine (1002 with RES "OV1"): a hold line set for a holding ('1'), an
// order a strategy placed ('2') or another event ('3'), as the engine's 19-field line reports it.
// No stock-master step. Plain data.
#include <cstdint>
#include <string>

namespace ovui {

class OV1EVENT {
public:
    void Parse(std::u16string_view line);

    char16_t kind = u'0';     // 0
    std::u16string code;      // 1
    int strategyNo = 0;       // 2
    int field3 = 0;           // 3
    std::u16string subKind;   // 4  "W" automatic buy, "S" close-price order, "T" another kind
    char16_t field5 = u'0';   // 5
    int fields6to10[5] = {};  // 6-10
    int targetPrice = 0;      // 11
    int holdPrice = 0;        // 12
    int stopPrice = 0;        // 13
    char16_t field14 = u'0';  // 14
    char16_t field15 = u'0';  // 15
    std::int64_t qty = 0;     // 16
    int field17 = 0;          // 17
    char16_t field18 = u'0';  // 18
};

}  // namespace ovui
