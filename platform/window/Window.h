#pragma once
// Windows and messages, in place of Win32's. A Window belongs to the thread that created it: its
// WindowProc runs only there. Any thread may post to it or send to it; a send from another thread
// waits for the result, and while it waits the sending thread still handles sends addressed to its
// own windows, so two threads that send to each other never deadlock. A thread that owns windows
// must pump: the Qt GUI thread does so through its event loop; any other thread calls
// RunMessageLoop or PumpOneMessage. Window timers fire on the owner's thread, on the injectable
// clock of platform/clock.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window/Hwnd.h"
#include "platform/window/Messages.h"

namespace ovp {

class Window {
public:
    Window();
    // Destroys the handle if still alive (WM_DESTROY is not sent from here). Destroy a Window on
    // its owner thread, or after that thread has ended (its handles died with it then).
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Gives the window its handle and binds it to the calling thread. The title and class name
    // are what FindWindow and the cross-process registry match on. WM_CREATE is then sent to the
    // window (a direct call); a result of -1 destroys it again and Create returns 0, as on Windows.
    // A window that already has a live handle keeps it. On the Qt GUI thread, create the
    // QCoreApplication first: the thread's queue is served by the event loop it finds then.
    Hwnd Create(std::string_view title = {}, std::string_view className = {});
    // Sends WM_DESTROY to itself, then invalidates the handle; messages still queued for it are
    // dropped (an owned payload is freed). Only on the owner thread.
    void Destroy();

    // The handle, 0 before Create and after Destroy. Read it on the owner thread; other threads
    // are given a copy of the handle, never the Window.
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
    bool destroying_ = false;
    std::string title_;      // guarded by the registry's lock
    std::string className_;  // guarded by the registry's lock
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
// queued to the owner and waited for. Returns 0 when the window does not exist, is destroyed
// before it handles the message, or its thread ends.
LRESULT SendMessage(Hwnd hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// As SendMessage, but gives up after the time-out (real time, not the platform clock); false on
// time-out or a missing window. A message not yet started is withdrawn at the time-out; one whose
// handler already runs is left running, so what lParam points to must then outlive the handler
// (as on Windows, where only system messages are copied).
bool SendMessageTimeout(Hwnd hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::chrono::milliseconds timeout,
                        LRESULT* result = nullptr);

// While one lives on a thread, what the thread posts to windows of other threads is queued at once
// and in order, but their threads are woken only when the outermost ends: a worker that passes a
// burst of packets on to its windows wakes the GUI thread once, when it is done, instead of being
// preempted by it halfway. Only posts are held: a send wakes its receiver at once.
class HoldPostWakes {
public:
    HoldPostWakes();
    ~HoldPostWakes();
    HoldPostWakes(const HoldPostWakes&) = delete;
    HoldPostWakes& operator=(const HoldPostWakes&) = delete;
};

// Handles at most one pending message of the calling thread, in Windows' order: a send first,
// then the oldest post, then the timer most overdue; with none of them, what waits on a
// descriptor the thread watches (WatchOnThisThread: requests of other processes for its windows,
// replies it reads itself). Returns true when one was handled. Safe inside wait loops. It serves
// this layer's queue only, not Qt's own events.
bool PumpOneMessage();
// Runs the calling thread's loop until PostQuitMessage on this thread; returns its exit code.
// The Qt GUI thread uses QApplication::exec instead, which serves the same queue; called on a
// thread with a Qt event loop, RunMessageLoop runs a nested QEventLoop.
int RunMessageLoop();
// Ends the innermost RunMessageLoop of the calling thread once the posts queued before it are
// handled. On a Qt thread outside RunMessageLoop it ends the thread's Qt event loop instead
// (QCoreApplication::exit on the GUI thread).
void PostQuitMessage(int exitCode);

// The same name gives the same number in every process of this user, in 0xC000-0xFFFF. Names
// compare without case (Unicode case folding of UTF-8 text), as Windows' do. The numbers live in a
// table file in RuntimeFolder(), read and extended under a file lock. Returns 0 for an empty name,
// a name with a line break, a full table or an unusable runtime folder.
UINT RegisterWindowMessage(std::string_view name);

// Windows of this process only; the cross-process lookup is in platform/ipc. Both names compare
// without case; an empty one matches any. Among several matches the newest window wins.
Hwnd FindWindow(std::string_view className, std::string_view title);

// --- Timers ---------------------------------------------------------------------------------
// Arms (or re-arms, replacing) the timer id of the window; WM_TIMER with wParam = id arrives on
// the owner thread every elapse, measured on the platform clock. Returns id, 0 on failure. Any
// thread may arm or kill a timer. As on Windows:
//  - an elapse below 10 ms is taken as 10 ms (USER_TIMER_MINIMUM);
//  - WM_TIMER is never queued: when the clock has passed several elapses at once (a busy thread,
//    or ManualClock::advance by many elapses in one step), one WM_TIMER fires and the next is due
//    one elapse after that one was handled. It has the lowest priority: sends and posts first;
//  - a timer keeps firing until killed; a one-shot kills itself in its handler.
UINT_PTR SetTimer(Hwnd hwnd, UINT_PTR id, UINT elapseMs);
bool KillTimer(Hwnd hwnd, UINT_PTR id);
inline constexpr UINT USER_TIMER_MINIMUM = 10;

// --- detail -----------------------------------------------------------------------------------
namespace detail {
bool PostMessageWithDeleter(Hwnd hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void (*deleter)(LPARAM));

// For the blocking calls of other platform parts (a cross-process send, a timer kill): waits until
// done() is true or the time-out passes, handling sends addressed to the calling thread's windows
// meanwhile, so such a wait can never close a cycle of threads that send to each other. done() is
// called without any lock of this layer held; whoever makes it true then calls a waker of the
// waiting thread (CurrentThreadWaker, taken beforehand on that thread), from any thread. Returns
// done()'s last value. A negative time-out waits without limit; a time-out of 0 handles every send
// already queued and returns.
bool WaitServingSends(const std::function<bool()>& done, std::chrono::milliseconds timeout);
std::function<void()> CurrentThreadWaker();
// Watches fd on the calling thread while it waits for messages (in RunMessageLoop, a Qt event
// loop it serves, or while it waits for a send's answer): ready runs on this thread whenever fd
// can be read or has hung up, never nested in itself. False (nothing watched) when the thread
// waits in no such loop right now. released runs on this thread when it stops waiting in one for
// good (it leaves its outermost loop, its Qt loop goes away, the thread ends); UnwatchOnThisThread
// stops watching without calling it, and must be called on the same thread before fd is closed.
bool WatchOnThisThread(int fd, std::function<void()> ready, std::function<void()> released);
void UnwatchOnThisThread(int fd);
// Lets the calling thread's watch of fd rest for `rest` (usually from inside its ready): ready does
// not run before the rest is over, and what arrives meanwhile waits in the system's buffers; then
// ready runs at once if fd can be read, else when it can. A feed of many small pieces is so read
// in fewer, larger pieces, each costing the thread one wake-up instead of one a piece.
void RestWatchOnThisThread(int fd, std::chrono::microseconds rest);
// Runs task on the thread that owns the window, as a send is delivered (the caller waits, serving
// sends meanwhile); false when the window is not a live window of this process or went before
// the task could run. *result takes the task's value.
bool RunOnWindowThread(Hwnd hwnd, std::function<LRESULT()> task, LRESULT* result);

// How handles of other processes are reached: IsWindow, PostMessage, SendMessage and
// SendMessageTimeout hand a handle whose pid is not ours to these hooks (the cross-process part of
// platform/ipc installs them). Without hooks such a handle is not a window. send's time-out is
// negative for "no limit"; it returns false when the message could not be delivered.
struct ForeignWindowHooks {
    bool (*isWindow)(Hwnd hwnd) = nullptr;
    bool (*post)(Hwnd hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = nullptr;
    bool (*send)(Hwnd hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::chrono::milliseconds timeout,
                 LRESULT* result) = nullptr;
};
void SetForeignWindowHooks(const ForeignWindowHooks& hooks);
// The id of this process as handles carry it.
std::uint32_t CurrentProcessId();
}  // namespace detail

template <class T>
bool PostMessageOwned(Hwnd hwnd, UINT msg, WPARAM wParam, std::unique_ptr<T> payload)
{
    auto lParam = reinterpret_cast<LPARAM>(payload.release());
    return detail::PostMessageWithDeleter(hwnd, msg, wParam, lParam, [](LPARAM p) { delete reinterpret_cast<T*>(p); });
}

}  // namespace ovp
