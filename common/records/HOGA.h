#pragma once
// One level of an order book: price, two quantities, the last change and the time of the last
// update. The windows that keep order books fill it from their own lists; this class reads a
// snapshot map line and formats the time for display.
#include <string>
#include <string_view>

namespace ov {

class HOGA {
public:
    HOGA() = default;
    virtual ~HOGA() = default;

    // `time` for display: YYYYMMDDHHMMSS of today as HH:MM:SS, of another day as MM/DD HH:MM; a
    // six-character HHMMSS as HH:MM:SS on rows above 10; anything else empty.
    std::u16string FormatTime(std::u16string_view today) const;
    // A snapshot map line "time|price|bid quantity|ask quantity" (no leading '|' rule): the time
    // text, the price and both quantities; row and quantity change are left as they are.
    bool Parse(std::u16string_view line);

    int row = 0;  // 1-based display row, set by the painter before FormatTime
    int price = 0;
    int qty = 0;        // resting on the bid side
    int qty2 = 0;       // resting on the ask side
    int qtyChange = 0;  // of this side's quantity at the last real-time update
    std::u16string time;
};

}  // namespace ov
