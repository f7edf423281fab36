#pragma once
// One practice-mode registration, as the engine's 30-field line reports it. Only the number and
// the stock code mean something to the core; the other fields are carried for the practice
// windows. The quote snapshot is copied in by the main view. Plain data, copyable.
#include <array>
#include <cstdint>
#include <string>

#include "common/records/CPKT.h"
#include "common/records/PracticeLine.h"

namespace ovui {

class CMultiMM {
public:
    // Reads the line "|": every field 0 or empty.
    CMultiMM();
    CMultiMM(const CMultiMM&) = default;
    CMultiMM& operator=(const CMultiMM&) = default;

    void Parse(std::u16string_view line);

    // The registration's choices, from the fields the practice line names.
    int TradeType() const { return fields4to13[ov::practice_line::kTradeType - 4]; }
    bool AutoRemove() const { return fields4to13[ov::practice_line::kAutoRemove - 4] == 1; }
    int AlarmPrice() const { return fields4to13[ov::practice_line::kAlarmPrice - 4]; }

    std::int64_t id = 0;                // 0
    std::u16string field1;              // 1
    std::u16string code;                // 2
    std::u16string field3;              // 3
    std::array<int, 10> fields4to13{};  // 4-13
    std::int64_t field14 = 0;           // 14
    std::int64_t field15 = 0;           // 15
    int field16 = 0;                    // 16
    int field17 = 0;                    // 17
    std::int64_t field18 = 0;           // 18
    std::array<int, 7> fields19to25{};  // 19-25
    std::int64_t field26 = 0;           // 26
    std::int64_t field27 = 0;           // 27
    std::int64_t field28 = 0;           // 28
    int field29 = 0;                    // 29
    ov::CPKT quote;
};

}  // namespace ovui
