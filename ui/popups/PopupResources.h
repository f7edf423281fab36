#pragma once
// The popups' own bitmaps, by the resource ids they load: 352 the message box's warning picture
// (42 x 57), 385 the exit popup's background (520 x 370), 433 the news panel's pop-out button
// (46 x 18, normal face over hover face).
#include "platform/resources/ResourceTable.h"

namespace ovui {

inline constexpr int IDB_WARNING = 352;
inline constexpr int IDB_END_BACKGROUND = 385;
inline constexpr int IDB_NEWS_POPOUT = 433;

const ovp::ResourceTable& PopupResources();

}  // namespace ovui
