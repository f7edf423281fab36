#pragma once
// A window on the benchmark's GUI thread that counts the UM_PACKET posts it is sent and ends the
// thread's message loop when the expected number has arrived.
#include "common/link/WindowMessages.h"
#include "platform/window/Window.h"

namespace ovbench {

class PostCounter : public ovp::Window {
public:
    int want = 0;
    int got = 0;
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg == ov::link::UM_PACKET) {
            if (++got == want)
                ovp::PostQuitMessage(0);
            return 0;
        }
        return Window::WindowProc(msg, w, l);
    }
};

}  // namespace ovbench
