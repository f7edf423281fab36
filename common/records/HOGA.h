#pragma once
// One level of an order book: price, two quantities, the last change and the time of the last
// update. The windows that keep order books fill it from their own lists; this class only formats
// the time for display.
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

    int row = 0;  // 1-based display row, set by the painter before FormatTime
    int price = 0;
    int qty = 0;
    int qty2 = 0;
    int qtyChange = 0;
    std::u16string time;
};

}  // namespace ov
