#pragma once
// How the engine's link reaches the user interface's window: liveness, the look-up by title and
// the copy-data send with a time-out. The platform implementation goes through the cross-process
// windows; tests give a recording double. Called from the sender thread and the main thread.
#include <chrono>
#include <string_view>

#include "platform/window/Hwnd.h"

namespace ove {

class UiTransport {
public:
    virtual ~UiTransport() = default;
    virtual bool IsWindow(ovp::Hwnd hwnd) = 0;
    // The user interface's main window, found by its exact title; 0 when none.
    virtual ovp::Hwnd FindUiWindow() = 0;
    // True when the receiver handled the message in time; *result takes its answer.
    virtual bool SendCopyData(ovp::Hwnd to, ovp::Hwnd from, ovp::WPARAM code, std::string_view bytes,
                              std::chrono::milliseconds timeout, ovp::LRESULT* result) = 0;
};

// Over platform/ipc: windows published by processes of this user.
class PlatformUiTransport final : public UiTransport {
public:
    bool IsWindow(ovp::Hwnd hwnd) override;
    ovp::Hwnd FindUiWindow() override;
    bool SendCopyData(ovp::Hwnd to, ovp::Hwnd from, ovp::WPARAM code, std::string_view bytes,
                      std::chrono::milliseconds timeout, ovp::LRESULT* result) override;
};

}  // namespace ove
