#pragma once
// Windows and messages, in place of Win32's. A Window belongs to the thread that created it: its
// WindowProc runs only there. Any thread may post to it or send to it; a send from another thread
// waits for the result, and while it waits the sending thread still handles sends addressed to its
// own windows, so two threads that send to each other never deadlock. A thread that owns windows
// must pump: the Qt GUI thread does so through its event loop; any other thread calls
// RunMessageLoop or PumpOneMessage. Window timers fire on the owner's thread, on the injectable
// clock of platform/clock.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window/Hwnd.h"
#include "platform/window/Messages.h"

namespace ovp {

class Window {
public:
    Window();
    virtual ~Window();  // destroys the handle if still alive (WM_DESTROY is not sent from here)
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Gives the window its handle and binds it to the calling thread. The title and class name
    // are what FindWindow and the cross-process registry match on.
    Hwnd Create(std::string_view title = {}, std::string_view className = {});
    // Sends WM_DESTROY to itself, then invalidates the handle; messages still queued for it are
    // dropped (an owned payload is freed). Only on the owner thread.
    void Destroy();

    Hwnd handle() const { return hwnd_; }
    std::string title() const;
    void setTitle(std::string_view title);
    std::string className() const;

protected:
    // Called on the owner thread for every message to this window. Unhandled messages return 0.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    friend class WindowRegistry;
    Hwnd hwnd_{};
};

// --- Messages -------------------------------------------------------------------------------
bool IsWindow(Hwnd hwnd);
// Queues the message for the window's thread; false when the window does not exist.
bool PostMessage(Hwnd hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// A post whose lParam is an owned heap object: the receiver adopts it (reinterpret lParam as T*
// and delete it); when the post fails, or the window is destroyed before handling it, the
// payload is deleted here instead of leaking.
template <class T>
bool PostMessageOwned(Hwnd hwnd, UINT msg, WPARAM wParam, std::unique_ptr<T> payload);
// Calls the window's procedure and returns its result: directly on the owner thread, otherwise
// queued to the owner and waited for. Returns 0 when the window does not exist.
LRESULT SendMessage(Hwnd hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// As SendMessage, but gives up after the time-out; false on time-out or a missing window.
bool SendMessageTimeout(Hwnd hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                        std::chrono::milliseconds timeout, LRESULT* result = nullptr);

// Handles at most one pending message (a send, a post or a due timer) of the calling thread.
// Returns true when one was handled. Safe inside wait loops.
bool PumpOneMessage();
// Runs the calling thread's loop until PostQuitMessage on this thread; returns its exit code.
// The Qt GUI thread uses QApplication::exec instead, which serves the same queue.
int RunMessageLoop();
void PostQuitMessage(int exitCode);

// The same name gives the same number in every process of this user.
UINT RegisterWindowMessage(std::string_view name);

// Windows of this process only; the cross-process lookup is in platform/ipc.
Hwnd FindWindow(std::string_view className, std::string_view title);

// --- Timers ---------------------------------------------------------------------------------
// Arms (or re-arms, replacing) the timer id of the window; WM_TIMER with wParam = id arrives on
// the owner thread every elapse, measured on the platform clock. Returns id, 0 on failure.
UINT_PTR SetTimer(Hwnd hwnd, UINT_PTR id, UINT elapseMs);
bool KillTimer(Hwnd hwnd, UINT_PTR id);

// --- detail -----------------------------------------------------------------------------------
namespace detail {
bool PostMessageWithDeleter(Hwnd hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void (*deleter)(LPARAM));
}

template <class T>
bool PostMessageOwned(Hwnd hwnd, UINT msg, WPARAM wParam, std::unique_ptr<T> payload) {
    auto lParam = reinterpret_cast<LPARAM>(payload.release());
    return detail::PostMessageWithDeleter(hwnd, msg, wParam, lParam,
                                          [](LPARAM p) { delete reinterpret_cast<T*>(p); });
}

}  // namespace ovp
