#pragma once
// The panes' own bitmaps, by the resource ids they load.
#include "platform/resources/ResourceTable.h"

namespace ovui {

namespace panes_res {
inline constexpr int kIndexPrevious = 335;  // 15 x 11, arrow down
inline constexpr int kIndexNext = 336;      // 15 x 11, arrow up
}  // namespace panes_res

const ovp::ResourceTable& PaneResources();

}  // namespace ovui
