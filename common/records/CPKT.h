#pragma once
// The quote snapshot of one stock: the last trade and the day's running figures, parsed from a
// '|' list of 26 fields (the DATA of quote packets, the CPKT of category lists; '^' in recorded
// replay lines), plus the total remaining bid and ask quantities. No lock: it is read and written
// on its owner's thread or under its owner's lock. Text members hold ASCII (codes, times, marks).
#include <cstdint>
#include <string>
#include <string_view>

#include "common/packet/Packet.h"

namespace ov {

class CPKT {
public:
    // Every text empty, every number 0, hasCode 0.
    CPKT();
    // stkcd from STKCD, then Parse.
    explicit CPKT(const Packet* packet);
    explicit CPKT(const EnginePacket* packet);
    CPKT(const CPKT&) = default;
    CPKT& operator=(const CPKT&) = default;
    virtual ~CPKT() = default;

    // ParseFields of DATA with '|'; btot from BTOT, stot from STOT. stkcd is not changed.
    virtual void Parse(const Packet* packet);
    void Parse(const EnginePacket* packet);

    // One leading separator skipped (no more); missing or malformed fields become 0 or empty;
    // fields beyond the 26th are ignored; hasCode = 1 when `code` has more than one character.
    void ParseFields(std::u16string_view list, char16_t separator);
    void ParseFields(std::string_view list, char separator);

    // Every member except stkcd.
    void CopyValues(const CPKT& other);
    // The replay player's reset to a price: sign 3, counters and texts cleared; stkcd, code and
    // hasCode kept.
    void Reset(int price);

    int hasCode = 0;
    std::string stkcd;
    int time = 0;             // 0  HHMMSS of the last trade
    int sign = 0;             // 1  below 3 rose, 3 unchanged, above 3 fell
    int change = 0;           // 2
    double changeRate = 0.0;  // 3  percent
    int price = 0;            // 4
    std::string openTime;     // 5
    int open = 0;             // 6
    std::string highTime;     // 7
    int high = 0;             // 8
    std::string lowTime;      // 9
    int low = 0;              // 10
    std::string tradeSide;    // 11
    int tradeVolume = 0;      // 12
    // Cumulative figures are 64-bit: a day's volume and traded value pass 2^31 on liquid stocks.
    std::int64_t volume = 0;      // 13
    std::int64_t tradeValue = 0;  // 14
    std::int64_t sellVolume = 0;  // 15
    int sellCount = 0;            // 16
    std::int64_t buyVolume = 0;   // 17
    int buyCount = 0;             // 18
    double strength = 0.0;        // 19
    int avgPrice = 0;             // 20
    int askPrice = 0;             // 21
    int bidPrice = 0;             // 22
    std::string status;           // 23
    std::int64_t prevVolume = 0;  // 24
    std::string code;             // 25
    std::int64_t btot = 0;        // total remaining bid quantity (BTOT)
    std::int64_t stot = 0;        // total remaining ask quantity (STOT)

private:
    template <class Ch>
    void ParseList(std::basic_string_view<Ch> list, Ch separator);
};

}  // namespace ov
