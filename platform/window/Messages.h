#pragma once
// Message numbers with the values the system's code and its peers rely on.
#include "platform/window/Hwnd.h"

namespace ovp {

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;
// RegisterWindowMessage hands out numbers from this range, as Windows does.
inline constexpr UINT kFirstRegisteredMessage = 0xC000;
inline constexpr UINT kLastRegisteredMessage = 0xFFFF;

// The payload of WM_COPYDATA: wParam is the sender's window, lParam points to this.
// The bytes are valid only while the message is handled.
struct COPYDATASTRUCT {
    WPARAM dwData = 0;
    std::uint32_t cbData = 0;
    const void* lpData = nullptr;
};

}  // namespace ovp
