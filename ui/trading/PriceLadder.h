#pragma once
// The rows of the price picker: every order price of a stock from one tick above its lower limit
// up to the first price at or above its upper limit, highest first, each with its distance from
// the base price. Built from the picker's request packet; no window, no state, any thread.
#include <cstdint>
#include <string>
#include <vector>

#include <QColor>

#include "common/packet/Packet.h"

namespace ovui {

struct PriceRow {
    int price = 0;
    std::u16string priceText;  // with thousands separators
    std::u16string rateText;   // "0.50％"; empty when the base price is not above 0
    QColor textColor;          // red above the base, blue below, dark grey at it
};

struct PriceLadder {
    std::vector<PriceRow> rows;  // index 0 is the highest price
    int selected = -1;           // the current price's row, -1 when none equals it
    int scrollTo = -1;           // the row to bring into view, -1 for none
    // The limits would make no sensible list (a lower limit at or below 0, or more rows than a
    // person can pick from): nothing is listed.
    bool refused = false;
};

// Beyond this many rows the limits are taken for damaged data. An ETF priced 100,000 steps by 5
// and lists 12,000 legitimate prices, so the bound sits above that.
inline constexpr int kMaxPriceRows = 20000;

// Request keys: TIT, KPRC, UPLMTPRICE, DNLMTPRICE, 현재가, MARKET, ETFGUBUN (missing keys read 0).
// The buy and alarm pickers scroll seven rows below the current price, any other title above.
PriceLadder BuildPriceLadder(const ov::Packet& request);

}  // namespace ovui
