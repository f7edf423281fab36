#pragma once
// The private window messages of the system (UM_ numbers) with the values its programs rely on.
// One number may carry different payloads to different receivers (UM_PACKET above all): the
// typed declaration belongs to the receiver (see EngineFrameMessages.h and
// platform/window/TypedMessage.h); these are the numbers alone. The simulated peers in sim/ keep
// their own literals on purpose, so a wrong value here cannot cancel out on both sides.
#include "platform/window/Hwnd.h"

namespace ov::link {

using ovp::UINT;
using ovp::WPARAM;

inline constexpr UINT UM_CLOSE_DROPDOWN = 1034;
inline constexpr UINT UM_OPEN_STOCK_SEARCH = 2025;
inline constexpr UINT UM_SELECT_STOCK = 2026;
inline constexpr UINT UM_PACKET = 2027;
inline constexpr UINT UM_BALANCE_TAB_IDLE = 2030;  // sent by the balance tab bar; nothing is done
inline constexpr UINT UM_PLAYER_CLOSED = 2031;
inline constexpr UINT UM_POPUP_OPENED = 2033;
inline constexpr UINT UM_POPUP_CLOSED = 2124;
inline constexpr UINT UM_BALANCE_LIST = 2125;
inline constexpr UINT UM_RECENT_STOCKS_CHANGED = 2126;
inline constexpr UINT UM_LIST_CHANGED = 2127;
inline constexpr UINT UM_SEND_SERVER = 2128;
inline constexpr UINT UM_OPEN_STRATEGY = 2129;
inline constexpr UINT UM_OPEN_AUTOTRADE = 2130;
inline constexpr UINT UM_OPEN_CLOSE_TRADE = 2131;
inline constexpr UINT UM_NOTIFY = 2132;
inline constexpr UINT UM_ATTACH_ENGINE = 2133;
inline constexpr UINT UM_SELECT_BALANCE = 2134;
inline constexpr UINT UM_SHOW_BALANCE = 2135;
inline constexpr UINT UM_CLOSE_APP = 2137;  // 0x859; also between the programs
inline constexpr UINT UM_LOG = 2138;
inline constexpr UINT UM_SET_ALARM_PRICE = 2139;
inline constexpr UINT UM_BALANCE_LIST_CLEAR = 2140;
inline constexpr UINT UM_ENGINE_RETRY = 2141;
inline constexpr UINT UM_DROPDOWN_STATE = 2142;
inline constexpr UINT UM_ENGINE_ATTACHED = 2143;
inline constexpr UINT UM_OPEN_TRAINING = 2154;
inline constexpr UINT UM_TRAINING_CLOSED = 2155;
inline constexpr UINT UM_OPEN_QLM = 2156;
inline constexpr UINT UM_QLM_CLOSED = 2157;
inline constexpr UINT UM_SPLITTER_MOVED = 10779;

// UM_PACKET's wParam to the stock-list pane: what changed, with lParam as noted.
inline constexpr ovp::WPARAM kListLoginDone = 1;          // lParam 1 on the first relay login
inline constexpr ovp::WPARAM kListQuote = 2002;           // lParam: the stock (PackStockCode)
inline constexpr ovp::WPARAM kListComplete = 3014;        // lParam: the list's END
inline constexpr ovp::WPARAM kListGroupsReloaded = 3023;  // lParam: the favourites category
inline constexpr ovp::WPARAM kListStrip = 3024;           // lParam: the stock (PackStockCode)

// The engine's own, in-process only: the login window's submits (wParam 1 login, 2 account), sent
// with a packet the sender keeps. The system sends them as UM_PACKET too; they have a number of
// their own here so that UM_PACKET to the engine always hands its packet over.
inline constexpr UINT UM_LOGIN_SUBMIT = 0x8000 + 0x101;

// Commands of the system's menus that travel as WM_COMMAND.
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT ID_APP_EXIT = 32772;

static_assert(UM_CLOSE_APP == 0x859);

}  // namespace ov::link
