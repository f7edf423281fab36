#pragma once
// How the skinned controls tell their owner: WM_COMMAND with the control's id in wParam, sent to
// the owner's handle on the GUI thread (as a Windows button notifies its parent).
#include "platform/window/Hwnd.h"

namespace ov {

inline constexpr ovp::UINT WM_COMMAND = 0x0111;

}  // namespace ov
