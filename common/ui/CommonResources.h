#pragma once
// The common library's own bitmaps, by the resource ids the controls load: 340 the popups' close
// button (17 x 32: normal face over hover face), 326 the combo box's arrow (18 x 18); the custom
// title bar's icon 357 (82 x 15; its first 22 pixels alone beside a title) and its buttons (20 x 32
// with hover faces: 358 exit, 356 maximise, 315 restore, 355 minimise; 20 x 16: 382 pin, 381 pinned);
// 334 the grids' badge strip (fifteen 30 x 21 badges, white transparent: buy, sell, strategy,
// memo, auto, delete, modify, cancel, logo, "MY", register, imminent, new, reverse, greyed
// strategy); 350 the close box of a recent-stock tab (14 x 14); the tiles' marks 322 (price near
// the capture price) and 323 (asks above twice the bids), 28 x 17; and the faces of the stock
// picker's buttons that an owner may use: search (20 x 40, normal over hover) and drop (14 x 20).
#include "platform/resources/ResourceTable.h"

namespace ov {

inline constexpr int IDB_POPUP_EXIT = 340;
inline constexpr int IDB_COMBO_ARROW = 326;
inline constexpr int IDB_TITLE_ICON = 357;
inline constexpr int IDB_TITLE_EXIT = 358;
inline constexpr int IDB_TITLE_MAX = 356;
inline constexpr int IDB_TITLE_RESTORE = 315;
inline constexpr int IDB_TITLE_MIN = 355;
inline constexpr int IDB_TITLE_PIN = 382;
inline constexpr int IDB_TITLE_PINNED = 381;
inline constexpr int IDB_BADGES = 334;
inline constexpr int IDB_TAB_CLOSE = 350;
inline constexpr int IDB_MARK_DEVIATION = 322;
inline constexpr int IDB_MARK_RATIO = 323;
inline constexpr int IDB_PICKER_SEARCH = 9101;
inline constexpr int IDB_PICKER_DROP = 9102;

const ovp::ResourceTable& CommonResources();

}  // namespace ov
