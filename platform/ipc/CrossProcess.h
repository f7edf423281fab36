#pragma once
// Windows across the processes of one user, in place of the desktop-wide FindWindow, WM_COPYDATA
// and HWND_BROADCAST. A top-level window is published under its title and class name; any process
// of the same user finds it, sends it copy-data, and posts or sends to its handle with the usual
// calls. Any thread may call; a call blocks at most for its time-out, and a thread waiting here
// still handles sends addressed to its own windows.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/Hwnd.h"

namespace ovp {

class Window;

struct PublishedWindow {
    Hwnd hwnd;
    std::string title;
    std::string className;
};

// Makes a live window of this process findable by other processes under the title and class name
// (exact bytes, at most 1,024 each). Publishing again replaces the names (after a title change).
// The entry goes when the window is destroyed, on UnpublishWindow, or when the process ends.
// False for a handle that is not a live window of this process or when the process's endpoint
// cannot run (no usable runtime folder).
bool PublishWindow(Hwnd hwnd, std::string_view title, std::string_view className);
// Publishes under the window's own title and class name; call on its owner thread.
bool PublishWindow(const Window& window);
void UnpublishWindow(Hwnd hwnd);

// Published windows of every process of this user (this one included) whose names match exactly;
// an empty name matches any. The newest publication comes first. A process that does not answer
// within a second is left out.
std::vector<PublishedWindow> EnumPublishedWindows(std::string_view className, std::string_view title);
// The newest match of EnumPublishedWindows, or 0.
Hwnd FindPublishedWindow(std::string_view className, std::string_view title);
int CountPublishedWindows(std::string_view className);

// WM_COPYDATA to a window of this or another process: the handler gets wParam = sender and a
// COPYDATASTRUCT {code, bytes}; *result takes its return value. True when the handler ran and
// returned within the time-out (negative: no limit). A handler that is still running at the
// time-out runs to its end on a copy of the bytes. At most 8 MiB go to another process at once.
bool SendCopyData(Hwnd target, Hwnd sender, WPARAM code, std::string_view bytes, std::chrono::milliseconds timeout,
                  LRESULT* result = nullptr);

// Posts the message to every published window of every process of this user; returns how many
// windows took it. Other processes take registered messages and messages allowed below.
int BroadcastMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

// Lets other processes of this user send and post this private message to this process's windows
// (as Windows' ChangeWindowMessageFilter does). Copy-data and registered messages are always let
// in; any other message is refused by default, because its wParam and lParam might be pointers
// valid only in the sender's process. Copy-data can never be posted.
void AllowMessageFromOtherProcesses(UINT msg);
// The same, but only from the processes that `accept` takes (called with the sender's pid, on a
// connection thread, before the message is delivered; a refused one is answered "refused").
void AllowMessageFromOtherProcesses(UINT msg, std::function<bool(std::uint32_t pid)> accept);

}  // namespace ovp
