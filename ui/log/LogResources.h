#pragma once
// The log strip's own bitmaps: 336 the up arrow, 335 the down arrow (13 x 10 each).
#include "platform/resources/ResourceTable.h"

namespace ovui {

inline constexpr int IDB_LOG_UP = 336;
inline constexpr int IDB_LOG_DOWN = 335;

const ovp::ResourceTable& LogResources();

}  // namespace ovui
