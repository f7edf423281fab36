#pragma once
// Message numbers of the library: those between its own threads and manager window, and the
// offsets from the caller's message base at which results reach the caller's windows.
#include "platform/window/Hwnd.h"

namespace vexa {

inline constexpr ovp::UINT kDefaultMessageBase = 1024;
// Caller messages: base + offset.
inline constexpr ovp::UINT kOffsetDisconnect = 1;  // WM_HNX_DISCONNECT: wParam connection id
inline constexpr ovp::UINT kOffsetReply = 3;
inline constexpr ovp::UINT kOffsetRealData = 4;
inline constexpr ovp::UINT kOffsetLogin = 5;

inline constexpr ovp::UINT WM_HNX_SOCKETCLOSED = 1226;  // socket thread -> manager
inline constexpr ovp::UINT WM_HNX_PACKET = 1726;        // socket thread -> manager, posted
inline constexpr ovp::UINT WM_HNX_PACKET_ACK = 1727;
inline constexpr ovp::UINT WM_HNX_FORCEDLOGOUT = 1531;
inline constexpr ovp::UINT WM_HNX_SHOWNOTICE = 1534;
inline constexpr ovp::UINT WM_HNX_TRAY = 1526;
inline constexpr ovp::UINT WM_HNX_SECURECHANNEL = 11033;  // to the handshake's result window

}  // namespace vexa
