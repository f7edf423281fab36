#pragma once
// What the market lets an order or a strategy carry, checked before anything goes to the engine:
// the fields read only when they hold a whole number, quantities and prices within what any
// stock trades at, the day's price limits and the tick of the stock's market and kind, and the
// percentages of a strategy within what a price can move. Every window that sends an order or a
// strategy reads its fields through these, so a typed "1a0" or twenty 9s never become an order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/packet/Packet.h"

namespace ovui {

// The titles of the order steps' message boxes.
inline constexpr char16_t kProduct[] = u"오르반트레이더V2";
inline constexpr char16_t kOrderError[] = u"주문에러";

// The most shares one order or strategy may name (eight digits: no listed stock trades more in
// one order, and a quantity this size times any price stays far inside 64 bits).
inline constexpr std::int64_t kMaxOrderQty = 99'999'999;
// The highest price a field takes when the stock's day limits are not known.
inline constexpr std::int64_t kMaxOrderPrice = 99'999'999;
// A target at most ten times the buy price; a stop or hold line above -100 % (a price cannot fall
// below nothing).
inline constexpr double kMaxTargetPercent = 1000.0;
inline constexpr double kMinLossPercent = -99.99;

// A field read: its value, or what to tell the user when it is not a usable number.
struct FieldValue {
    std::int64_t value = 0;
    std::u16string refusal;  // empty when the value may be used
};
struct PercentValue {
    double value = 0;
    std::u16string refusal;
};

// The quantity field: an empty field is 0 (the order's own "수량을입력하세요" follows); what is
// not wholly a number, or more than kMaxOrderQty, is refused.
FieldValue ReadQuantity(std::u16string_view text);
// A price field the same way; above kMaxOrderPrice is refused as out of range.
FieldValue ReadPrice(std::u16string_view text);
// A percentage field (`what` names it in the message, e.g. u"목표가"): a decimal number with an
// optional '%', within [lowest, highest].
PercentValue ReadPercent(std::u16string_view text, std::u16string_view what, double lowest, double highest);
// A target or stop line of 0 % (as its two decimals go to the engine) lies on the buy price
// itself: the rule would sell right after every buy. Its refusal (`what` names the line), or empty.
std::u16string ZeroLineRefusal(double percent, std::u16string_view what);

// Why a limit price may not go for this stock, or empty: above the day's upper limit, below its
// lower limit (each only when the stock carries them), no price, or a price off the tick of the
// stock's market (MARKET) and kind (ETFGUBUN).
std::u16string PriceRefusal(std::int64_t price, const ov::Packet& stock);
// Whether a price lies on the tick grid of the stock's market and kind.
bool OnTick(std::int64_t price, const ov::Packet& stock);

// A quantity field's arrow: one share up or down, kept within 1..kMaxOrderQty whatever the field held.
std::int64_t StepQuantity(std::int64_t current, int delta);

// The amount the buy panel previews for what its quantity and price fields hold: their product
// when both read as an order would take them, none when either would be refused (a quantity
// "1a0" or -5 is no amount).
std::optional<std::int64_t> PreviewAmount(std::u16string_view qty, std::u16string_view price);

// a x b, held at the 64-bit bounds instead of overflowing (an amount drawn from typed fields).
std::int64_t SaturatingProduct(std::int64_t a, std::int64_t b);

}  // namespace ovui
