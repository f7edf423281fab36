#pragma once
// The practice registration's '|' line: the engine writes one per registration (kind 1007 IDX 4,
// DATA) and the user interface reads it into a CMultiMM. The positions both sides use are named
// here once; the line has 30 fields, those not named stay 0. Constants only; any thread.
#include <cstddef>

namespace ov::practice_line {

inline constexpr std::size_t kSeq = 0;         // the registration's number (64-bit)
inline constexpr std::size_t kDate = 1;        // the day it was registered, YYYYMMDD
inline constexpr std::size_t kCode = 2;        // the stock code
inline constexpr std::size_t kName = 3;        // the stock name
inline constexpr std::size_t kState = 4;       // 0 waiting (the engine places no orders)
inline constexpr std::size_t kTradeType = 5;   // MMTP: 0 left to the mode, 1 alarm price, 2 close price
inline constexpr std::size_t kAutoRemove = 6;  // AUTOREM: 1 removed after one trade
inline constexpr std::size_t kAlarmPrice = 7;  // BUYPRC of an alarm trade, else 0
inline constexpr std::size_t kFieldCount = 30;

}  // namespace ov::practice_line
