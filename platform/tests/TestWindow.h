#pragma once
// A window for the window-core tests: its procedure is a function the test gives it, and
// WM_QUIT_LOOP ends the loop of the thread that owns it (wParam is the exit code).
#include <functional>

#include "platform/window/Window.h"

namespace ovp::test {

inline constexpr UINT WM_QUIT_LOOP = WM_USER + 0x100;

class TestWindow : public Window {
public:
    std::function<LRESULT(UINT, WPARAM, LPARAM)> proc;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_QUIT_LOOP) {
            PostQuitMessage(int(w));
            return 0;
        }
        return proc ? proc(msg, w, l) : 0;
    }
};

}  // namespace ovp::test
