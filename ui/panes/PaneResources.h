#pragma once
// The panes' own bitmaps, by the resource ids they load.
#include "platform/resources/ResourceTable.h"

namespace ovui {

namespace panes_res {
inline constexpr int kIndexPrevious = 335;  // 15 x 11, arrow down
inline constexpr int kIndexNext = 336;      // 15 x 11, arrow up
inline constexpr int kViewTileOn = 328;     // 34 x 22, TILE pressed
inline constexpr int kViewTile = 329;       // 34 x 22, TILE
inline constexpr int kViewGridOn = 330;     // 34 x 22, GRID pressed
inline constexpr int kViewGrid = 331;       // 34 x 22, GRID
inline constexpr int kListPlus = 347;       // 22 x 22, "+" (watch-list editor)
inline constexpr int kAlarmTitle = 362;     // 80 x 20, 알람등록
inline constexpr int kAlarmRegister = 363;  // 50 x 20, +등록
inline constexpr int kAlarmHelp = 404;      // 64 x 20, 도움말
}  // namespace panes_res

const ovp::ResourceTable& PaneResources();

}  // namespace ovui
