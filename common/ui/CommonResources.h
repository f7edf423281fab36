#pragma once
// The common library's own bitmaps, by the resource ids the controls load: 340 the popups' close
// button (17 x 32: normal face over hover face), 326 the combo box's arrow (18 x 18), 334 the
// grids' badge strip (fifteen 30 x 21 badges, white transparent: buy, sell, strategy, memo, auto,
// delete, modify, cancel, logo, "MY", register, imminent, new, reverse, greyed strategy).
#include "platform/resources/ResourceTable.h"

namespace ov {

inline constexpr int IDB_POPUP_EXIT = 340;
inline constexpr int IDB_COMBO_ARROW = 326;
inline constexpr int IDB_BADGES = 334;
inline constexpr int IDB_TAB_CLOSE = 350;
inline constexpr int IDB_MARK_DEVIATION = 322;
inline constexpr int IDB_MARK_RATIO = 323;
inline constexpr int IDB_PICKER_SEARCH = 9101;
inline constexpr int IDB_PICKER_DROP = 9102;

const ovp::ResourceTable& CommonResources();

}  // namespace ov
