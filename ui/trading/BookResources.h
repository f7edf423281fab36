#pragma once
// The order book's own bitmaps, by the resource ids it loads: the strategy markers, 29 x 14,
// pointing left, black for transparent.
#include "platform/resources/ResourceTable.h"

namespace ovui {

namespace book_res {
inline constexpr int kStopMarker = 359;    // blue, 손절
inline constexpr int kHoldMarker = 360;    // green, 보유
inline constexpr int kTargetMarker = 361;  // red, 목표
}  // namespace book_res

const ovp::ResourceTable& BookResources();

}  // namespace ovui
