/*
 * Checks, feeds and closes the windows whose handles Set stored. Each handle is loaded once per
 * use and tested with IsWindow, since it may outlast its window. Send waits for the receiver;
 * CloseAll only posts WM_CLOSE.
 */
#include "ui/app/CChildView/OpenWindows.h"

#include "platform/window/Window.h"
#include "ui/app/CChildView/ViewMessages.h"

namespace ovui {

bool OpenWindows::IsOpen(Which which) const
{
    const ovp::Hwnd w{windows_[which].load()};
    return w && ovp::IsWindow(w);
}

bool OpenWindows::Send(Which which, const ov::Packet& p) const
{
    const ovp::Hwnd to{windows_[which].load()};
    if (!to || !ovp::IsWindow(to))
        return false;
    ovp::Send<msg::WindowPacket>(to, static_cast<ovp::WPARAM>(p.GetGBN()), p);
    return true;
}

void OpenWindows::CloseAll() const
{
    for (const auto& window : windows_)
        if (const ovp::Hwnd w{window.load()}; w && ovp::IsWindow(w))
            ovp::PostMessage(w, ovp::WM_CLOSE, 0, 0);
}

}  // namespace ovui
