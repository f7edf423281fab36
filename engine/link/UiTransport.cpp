#include "engine/link/UiTransport.h"

#include "common/link/WindowNames.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/window/Window.h"

namespace ove {

bool PlatformUiTransport::IsWindow(ovp::Hwnd hwnd)
{
    return ovp::IsWindow(hwnd);
}

ovp::Hwnd PlatformUiTransport::FindUiWindow()
{
    return ovp::FindPublishedWindow({}, ov::link::kUiMainTitle);
}

bool PlatformUiTransport::SendCopyData(ovp::Hwnd to, ovp::Hwnd from, ovp::WPARAM code, std::string_view bytes,
                                       std::chrono::milliseconds timeout, ovp::LRESULT* result)
{
    return ovp::SendCopyData(to, from, code, bytes, timeout, result);
}

}  // namespace ove
