/*
 * Creates and destroys window handles and carries messages and timers to the thread that owns
 * them. A handle is looked up in the WindowRegistry, whose entry gives the Window and its owner's
 * ThreadQueue; a post or send whose handle carries another pid goes to the installed hooks
 * instead. A send takes one of three routes: the hooks, a direct call on the owner thread, or a
 * queued SentMessage that the caller waits for while serving sends to its own windows.
 */
#include "platform/window/Window.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#include "platform/window/ThreadQueue.h"
#include "platform/window/WindowRegistry.h"

namespace ovp {

using detail::PostedMessage;
using detail::SentMessage;
using detail::ThreadQueue;

namespace {

// 0 means not read yet. The fork handler set up in CurrentProcessId puts it back to 0, so a child
// process reads its own pid.
std::atomic<std::uint32_t> g_pid{0};
// Null until hooks are installed. The release store and the acquire load pair up, so a thread that
// sees the pointer also sees the filled-in struct.
std::atomic<const detail::ForeignWindowHooks*> g_foreign{nullptr};

// Compares only the pid inside the handle and says nothing about whether the window exists. The
// callers rule out a null handle first.
bool IsForeign(Hwnd hwnd)
{
    return hwnd.pid() != detail::CurrentProcessId();
}

const detail::ForeignWindowHooks* Foreign()
{
    return g_foreign.load(std::memory_order_acquire);
}

// Delivers a send; false when the window is missing or gone before handling it, or on time-out.
bool Send(Hwnd hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::optional<std::chrono::milliseconds> timeout,
          LRESULT* result, std::function<LRESULT()>* task = nullptr)
{
    if (!hwnd)
        return false;
    if (IsForeign(hwnd)) {
        const auto* hooks = Foreign();
        if (!hooks || !hooks->send)
            return false;
        LRESULT r = 0;
        // The hooks take a negative time-out as no limit, so an absent one becomes -1.
        bool ok = hooks->send(hwnd, msg, wParam, lParam, timeout.value_or(std::chrono::milliseconds(-1)), &r);
        if (ok && result)
            *result = r;
        return ok;
    }
    // The thread's own queue, without counting a reference to it on every send; a thread's first
    // send makes it, and a thread that has ended gets a closed queue of its own, held here.
    std::shared_ptr<ThreadQueue> held;
    ThreadQueue* self = ThreadQueue::currentIfAny();
    if (!self) {
        held = ThreadQueue::current();
        self = held.get();
    }
    Window* direct = nullptr;
    detail::SentRef sent;
    std::shared_ptr<ThreadQueue> target;  // kept only to withdraw the send at a time-out
    bool queued = WindowRegistry::instance().withEntry(hwnd, [&](const WindowRegistry::Entry& e) {
        // A window of this thread is only noted here and called after withEntry has returned, so
        // its procedure runs outside the lookup and may itself create, rename or destroy windows.
        if (e.owner.get() == self) {
            direct = e.window;
            return true;
        }
        sent = self->newSend();
        sent->hwnd = hwnd;
        sent->window = e.window;
        sent->msg = msg;
        sent->wParam = wParam;
        sent->lParam = lParam;
        // Moved on the queued route only; the direct route above has already returned and still
        // needs *task intact.
        if (task)
            sent->task = std::move(*task);
        if (timeout)
            target = e.owner;
        return e.owner->enqueueSend(sent);
    });
    if (!queued)
        return false;
    if (direct) {
        // The owner thread calls straight in, as Windows does.
        LRESULT r = task ? (*task)() : WindowRegistry::call(direct, msg, wParam, lParam);
        if (result)
            *result = r;
        return true;
    }
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (timeout)
        deadline = std::chrono::steady_clock::now() + *timeout;
    // Acquire orders the reads of result and handled below after the state change seen here.
    auto done = [&] { return sent->state.load(std::memory_order_acquire) == SentMessage::Done; };
    if (!self->waitServingSends(done, deadline)) {
        target->withdrawSend(sent);  // when already running, it is left to finish
        // The answer can arrive between the deadline and the withdrawal, so done() is asked once
        // more: a send finished in that gap still counts as delivered.
        if (!done())
            return false;
    }
    if (result)
        *result = sent->result;
    // Done only ends the wait; handled tells whether the message was really processed before the
    // window went.
    return sent->handled;
}

}  // namespace

// --- Window ------------------------------------------------------------------------------------

Window::Window() = default;

// WM_DESTROY could not reach a derived class from here: its part of the object is already gone,
// and the virtual call would end in Window::WindowProc.
Window::~Window()
{
    if (!hwnd_)
        return;
    // Copied because remove() clears hwnd_, while dropWindow still needs the value.
    Hwnd hwnd = hwnd_;
    if (auto owner = WindowRegistry::instance().remove(hwnd))
        owner->dropWindow(hwnd);
}

Hwnd Window::Create(std::string_view title, std::string_view className)
{
    if (hwnd_ && WindowRegistry::instance().contains(hwnd_))
        return hwnd_;
    auto queue = ThreadQueue::current();
    // Comes before add(), because from then on other threads can find the window and post to it.
    queue->attachQtIfRunning();
    Hwnd hwnd = WindowRegistry::instance().add(this, queue, title, className);
    if (!hwnd)
        return {};
    if (WindowProc(WM_CREATE, 0, 0) == -1) {
        // The WM_CREATE handler may itself have called Destroy, which leaves hwnd_ at 0. Only the
        // handle made by this call is undone, and the last line returns 0 in that case even if the
        // handler did not answer -1.
        if (hwnd_ == hwnd)
            Destroy();
        return {};
    }
    return hwnd_ == hwnd ? hwnd : Hwnd{};
}

void Window::Destroy()
{
    Hwnd hwnd = hwnd_;
    // A Destroy called from within the WM_DESTROY handler ends here, so the message is not sent
    // twice and the outer call finishes the work.
    if (!hwnd || destroying_)
        return;
    auto* self = ThreadQueue::currentIfAny();
    if (!self || WindowRegistry::instance().windowOf(hwnd, self) != this)
        return;  // owner thread only
    destroying_ = true;
    // The handle is still registered at this point, so the handler can use it, for example to kill
    // timers.
    WindowProc(WM_DESTROY, 0, 0);
    destroying_ = false;
    // Leaves the registry first, so no new lookup finds the window, and then drops what the queue
    // still holds for it.
    if (auto owner = WindowRegistry::instance().remove(hwnd))
        owner->dropWindow(hwnd);
}

std::string Window::title() const
{
    return WindowRegistry::instance().title(*this);
}
void Window::setTitle(std::string_view title)
{
    WindowRegistry::instance().setTitle(*this, title);
}
std::string Window::className() const
{
    return WindowRegistry::instance().className(*this);
}

LRESULT Window::WindowProc(UINT, WPARAM, LPARAM)
{
    // For WM_CREATE this lets Create go on, since only -1 refuses the window.
    return 0;
}

// --- Messages ----------------------------------------------------------------------------------

bool IsWindow(Hwnd hwnd)
{
    if (!hwnd)
        return false;
    if (IsForeign(hwnd)) {
        const auto* hooks = Foreign();
        return hooks && hooks->isWindow && hooks->isWindow(hwnd);
    }
    return WindowRegistry::instance().contains(hwnd);
}

bool PostMessage(Hwnd hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return detail::PostMessageWithDeleter(hwnd, msg, wParam, lParam, nullptr);
}

LRESULT SendMessage(Hwnd hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // Send can store a value and still report failure, so the result counts only when it returns
    // true.
    return Send(hwnd, msg, wParam, lParam, std::nullopt, &result) ? result : 0;
}

bool SendMessageTimeout(Hwnd hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::chrono::milliseconds timeout,
                        LRESULT* result)
{
    // A negative time-out becomes 0; passed on unchanged, the hooks would take it as no limit.
    return Send(hwnd, msg, wParam, lParam, std::max(timeout, std::chrono::milliseconds(0)), result);
}

bool PumpOneMessage()
{
    auto queue = ThreadQueue::current();
    if (queue->serveOne())
        return true;
    // A request from another process or a reply read on a watched descriptor is a message too.
    return !queue->watches().empty() && queue->lookAtWatches() && queue->serveReadyWatches();
}

int RunMessageLoop()
{
    return ThreadQueue::current()->runLoop();
}

void PostQuitMessage(int exitCode)
{
    ThreadQueue::current()->postQuit(exitCode);
}

Hwnd FindWindow(std::string_view className, std::string_view title)
{
    return WindowRegistry::instance().find(className, title);
}

// --- Timers ------------------------------------------------------------------------------------

UINT_PTR SetTimer(Hwnd hwnd, UINT_PTR id, UINT elapseMs)
{
    // An elapse of 3 becomes 10, while 250 stays 250.
    const std::int64_t elapse = std::max<std::int64_t>(elapseMs, USER_TIMER_MINIMUM);
    bool armed = WindowRegistry::instance().withEntry(
        hwnd, [&](const WindowRegistry::Entry& e) { return e.owner->setTimer(hwnd, id, elapse); });
    if (!armed)
        return 0;
    // The timer itself is kept under id 0, so KillTimer must be given 0 and not the 1 returned
    // here.
    return id ? id : 1;  // Windows answers "nonzero" for a window timer of id 0
}

bool KillTimer(Hwnd hwnd, UINT_PTR id)
{
    return WindowRegistry::instance().withEntry(
        hwnd, [&](const WindowRegistry::Entry& e) { return e.owner->killTimer(hwnd, id); });
}

// --- detail ------------------------------------------------------------------------------------

namespace detail {

std::uint32_t CurrentProcessId()
{
    std::uint32_t pid = g_pid.load(std::memory_order_relaxed);
    if (pid)
        return pid;
    static std::once_flag once;
    // Registered before this thread stores a pid, so no cached value exists without the handler
    // that clears it after a fork.
    std::call_once(once, [] { pthread_atfork(nullptr, nullptr, [] { g_pid.store(0); }); });
    pid = std::uint32_t(::getpid());
    g_pid.store(pid, std::memory_order_relaxed);
    return pid;
}

// Takes over lParam when a deleter is given: the deleter travels with the queued message, and a
// failed post, a null handle included, runs it below. The caller must not free the payload again.
bool PostMessageWithDeleter(Hwnd hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void (*deleter)(LPARAM))
{
    bool posted = false;
    if (hwnd && IsForeign(hwnd)) {
        // An owned payload is a pointer into this process: it cannot travel to another one.
        const auto* hooks = Foreign();
        posted = !deleter && hooks && hooks->post && hooks->post(hwnd, msg, wParam, lParam);
    } else if (hwnd) {
        posted = WindowRegistry::instance().withEntry(hwnd, [&](const WindowRegistry::Entry& e) {
            return e.owner->post(PostedMessage{hwnd, e.window, msg, wParam, lParam, deleter});
        });
    }
    if (!posted && deleter)
        deleter(lParam);
    return posted;
}

bool WaitServingSends(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (timeout.count() >= 0)
        deadline = std::chrono::steady_clock::now() + timeout;
    return ThreadQueue::current()->waitServingSends(done, deadline);
}

bool WatchOnThisThread(int fd, std::function<void()> ready, std::function<void()> released)
{
    // Uses currentIfAny so that asking does not create a queue for a thread that has none and so
    // waits in no loop.
    auto* queue = ThreadQueue::currentIfAny();
    if (!queue || !queue->servesWatches())
        return false;
    queue->watchFd(fd, std::move(ready), std::move(released));
    return true;
}

void UnwatchOnThisThread(int fd)
{
    if (auto* queue = ThreadQueue::currentIfAny())
        queue->unwatchFd(fd);
}

void RestWatchOnThisThread(int fd, std::chrono::microseconds rest)
{
    if (auto* queue = ThreadQueue::currentIfAny())
        queue->restWatch(fd, rest);
}

bool RunOnWindowThread(Hwnd hwnd, std::function<LRESULT()> task, LRESULT* result)
{
    // Send's route through the hooks has no place for a task, so a foreign handle is refused here.
    if (!hwnd || IsForeign(hwnd))
        return false;
    return Send(hwnd, 0, 0, 0, std::nullopt, result, &task);
}

std::function<void()> CurrentThreadWaker()
{
    // Holds the queue of the thread that calls this, so it must be called on the thread that will
    // wait. The weak reference lets the waker outlive that queue and then do nothing.
    std::weak_ptr<ThreadQueue> weak = ThreadQueue::current();
    return [weak] {
        if (auto q = weak.lock())
            q->wakeWaiter();
    };
}

void SetForeignWindowHooks(const ForeignWindowHooks& hooks)
{
    // Every set is kept for the life of the process: a sender may still be reading an older one.
    static std::mutex mutex;
    // Holds pointers, so when the vector grows the structs stay where they are and an older
    // pointer in a sender's hands remains valid.
    static auto* kept = new std::vector<std::unique_ptr<ForeignWindowHooks>>;
    std::lock_guard lock(mutex);
    kept->push_back(std::make_unique<ForeignWindowHooks>(hooks));
    g_foreign.store(kept->back().get(), std::memory_order_release);
}

}  // namespace detail

}  // namespace ovp
