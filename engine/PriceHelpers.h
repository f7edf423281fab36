#pragma once
// The engine's price and number helpers under their engine names. The tick table, the rounding to
// a tick and the number texts are the common library's (common/numbers): the engine and the user
// interface price and write numbers by the same rules. What is the engine's own: its amounts never
// carry a sign, its texts are narrow (the engine's CP949 strings), and the relay server's UTF-8 is
// turned into CP949. No state; any thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/numbers/TickSize.h"

namespace ove {

// Market 1 KOSPI, 2 KOSDAQ; any other market has tick 5 at every price.
inline int GetTickSize(int price, int market)
{
    return ov::GetTickSize(price, market);
}
// Tick 5 when etf > 0 (ETF prices move in steps of 5), else the price's own tick; an exact half
// rounds down.
inline int RoundToTick(int price, int market, int etf)
{
    return ov::RoundToTick(price, market, etf);
}
// Magnitude only: the text never carries a sign ("1,234,567").
std::string FormatNumberWithCommas(std::int64_t value);
// "%.2f"; the magnitude when `absolute`.
std::string FormatRateText(bool absolute, double value);
// UTF-8 from the relay server into CP949; the result replaces `out`.
void Utf8ToAnsi(std::string_view utf8, std::string& out);
// The engine's own texts are written in UTF-8 source; packets and the broker carry CP949.
std::string AnsiText(std::string_view utf8);

}  // namespace ove
