#pragma once
// The popups' own bitmaps, by the resource ids they load: 352 the message box's warning picture
// (42 x 57), 385 the exit popup's background (520 x 370), 433 the news panel's pop-out button
// (46 x 18, normal face over hover face), 366 the price alarm's bell (76 x 87), and the floating
// news window's logo 435 (94 x 18) and sizing grip 349 (14 x 14).
#include "platform/resources/ResourceTable.h"

namespace ovui {

inline constexpr int IDB_WARNING = 352;
inline constexpr int IDB_END_BACKGROUND = 385;
inline constexpr int IDB_NEWS_POPOUT = 433;
inline constexpr int IDB_ALARM = 366;
inline constexpr int IDB_NEWS_LOGO = 435;
inline constexpr int IDB_NEWS_GRIP = 349;

const ovp::ResourceTable& PopupResources();

}  // namespace ovui
