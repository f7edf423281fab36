#pragma once
// The rules of the buy confirmation without its window: the strategy's target and stop as tick
// prices and percentages of the buy price, the first-target and per-split quantities, the
// fall-backs for tags the order lacks, the typed-value limits, and the checks and write-back of
// "매수". No state; any thread.
#include <cstdint>
#include <string>

#include "common/packet/Packet.h"

namespace ovui {

// The tick of a price in the order's market (5 for an ETF).
int ConfirmTick(const ov::Packet& order, std::int64_t price);
// The buy price the percentages are of: PRC, or HOPRC for a market-like order.
std::int64_t ConfirmBase(const ov::Packet& order);
// B + B x pct / 100, truncated and moved to the nearer tick (an exact half goes down).
std::int64_t PriceAtPercent(const ov::Packet& order, double pct);
// (price - B) x 100 / B as "%.2f" with its sign; empty when B is not above 0.
std::u16string PercentOf(const ov::Packet& order, std::int64_t price);

struct ConfirmValues {
    std::u16string targetPrice, targetPct;                 // 108, 109
    int holdRow = 0;                                       // 110
    std::u16string stopPrice, stopPct;                     // 112, 113
    std::u16string targetShare, splitCount, splitSeconds;  // 114, 116, 117
    std::u16string firstQty, perSplit;                     // 115, 118
    bool held = false;                                     // ISJAN 1: the strategy is not shown
};
// What the popup shows first. `settings` gives the fall-backs when the order lacks a tag.
ConfirmValues FillValues(const ov::Packet& order, const ov::Packet& settings);

// The hold value field for a hold-type row: enabled with its text, or disabled and empty.
struct HoldField {
    bool enabled = false;
    std::u16string text;
};
HoldField HoldFieldFor(const ov::Packet& order, const ov::Packet& settings, int holdRow);

// 115 and 118 from the quantity and the share / split count.
std::u16string FirstTargetQty(std::int64_t qty, std::int64_t share);
std::u16string QtyPerSplit(std::int64_t qty, std::int64_t count);
// A split sells one share at the least: with fewer shares than splits the row says what is sold
// ("1주씩 3회 매도"); otherwise nothing needs saying (empty).
std::u16string SplitSellNote(std::int64_t qty, std::int64_t count);

// The fields as the user leaves them at "매수".
struct ConfirmInputs {
    std::u16string targetPct, stopPct, holdValue, targetShare, splitCount, splitSeconds, firstQty;
    int holdRow = 0;
};
struct ConfirmCheck {
    bool accepted = false;
    std::u16string message;  // shown with the product's title
    enum class Focus { None, TargetPct, StopPct } focus = Focus::None;
};
// The lines of a new holding's strategy: a target below 0.1 % or a stop above -0.1 % lies on the
// buy price, and the rule would sell right after the buy. Accepted, or the refusal and its field.
ConfirmCheck CheckLines(double targetPct, double stopPct);
// Checks in order and writes the strategy back into the order. A held stock keeps its strategy:
// nothing is checked or written.
ConfirmCheck AcceptConfirm(ov::Packet& order, const ConfirmInputs& in);

}  // namespace ovui
