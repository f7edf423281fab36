#pragma once
// The window messages the window-object library handles and posts. The host window turns its
// mouse input into the usual mouse messages, with the point in client (device) coordinates packed
// in lParam, so a derived window and its zones see the same messages the system's code expects.
#include <cstdint>

#include <QPoint>

#include "platform/window/Hwnd.h"

namespace ovzone {

using ovp::LPARAM;
using ovp::LRESULT;
using ovp::UINT;
using ovp::WPARAM;

inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;

// A button zone's click, posted to its parent window: wParam the button's id.
inline constexpr UINT UM_ZONE_BUTTON = 1145;

// Scroll-bar codes of WM_HSCROLL / WM_VSCROLL.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

// A point in the low (x) and high (y) 16-bit words, each signed, as the mouse messages carry it.
inline LPARAM PointToLParam(QPoint p)
{
    return static_cast<LPARAM>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.y())) << 16) |
                               static_cast<std::uint16_t>(p.x()));
}
inline QPoint PointFromLParam(LPARAM l)
{
    return {static_cast<std::int16_t>(l & 0xFFFF), static_cast<std::int16_t>((l >> 16) & 0xFFFF)};
}

}  // namespace ovzone
