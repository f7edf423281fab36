#pragma once
// Internal to the window layer: the message queue of one thread. Every thread that owns a window,
// sends or waits gets one (lazily, on first use); it lives as long as a window entry, a sender or
// a waker still refers to it, and is closed when its thread ends: queued posts are dropped (owned
// payloads freed) and waiting senders are answered with 0. Only the owner thread handles what is
// in it; any thread may add to it under its mutex.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/window/Hwnd.h"
#include "platform/window/SpinRules.h"

#include <poll.h>

class QEventLoop;

namespace ovp {
class Window;
}

namespace ovp::detail {

class QueueServer;
class ThreadQueue;

// The window a post or send is for: the sender found it in the registry, and only its owner thread
// may destroy it, which first drops (answers) everything still queued for it. So the owner thread
// serves a queued message without looking the handle up again.
struct PostedMessage {
    Hwnd hwnd;
    Window* window;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    void (*deleter)(LPARAM);  // frees an owned payload that is never handled; may be null
};

// A message sent from another thread. The sender waits for state Done; the receiver moves it
// Queued -> Running under the receiver's mutex, the sender withdraws it Queued -> Cancelled under
// the same mutex on a time-out. Its first cache line holds all that the two sides write on a send
// (the count of references included), so that a hand-off moves as few lines between two cores
// as it can; the second holds what is only read.
struct alignas(64) SentMessage {
    enum State : int { Queued, Running, Done, Cancelled };
    std::atomic<int> refs{1};  // see SentRef
    std::atomic<int> state{Queued};
    UINT msg = 0;
    bool handled = false;  // false when the window was gone or its thread ended
    Hwnd hwnd;
    Window* window = nullptr;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;           // written before state becomes Done
    SentMessage* next = nullptr;  // the next send in the receiver's queue (under its mutex)
    // When set, runs on the window's thread in place of the window procedure (the window must
    // still be there); its value is the result.
    std::function<LRESULT()> task;
    std::shared_ptr<ThreadQueue> sender;
};

// A counted reference to a sent message. The sender holds one while it waits, the receiver's
// queue one while the message is queued and the receiver one while it runs it, so a message
// outlives a sender that gave up waiting. Counted in the message itself (not a shared_ptr's
// separate block), so that the count moves between the cores with the rest of the message.
class SentRef {
public:
    SentRef() = default;
    static SentRef make() { return SentRef(new SentMessage); }
    SentRef(const SentRef& o) : p_(o.p_)
    {
        if (p_)
            p_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SentRef(SentRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    SentRef& operator=(SentRef o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    ~SentRef() { reset(); }
    void reset()
    {
        if (p_ && p_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete p_;
        p_ = nullptr;
    }
    // The count, read with acquire: when it is 1, the holder of this reference is alone and sees
    // everything the others wrote before they let go.
    int useCount() const { return p_ ? p_->refs.load(std::memory_order_acquire) : 0; }
    SentMessage* get() const { return p_; }
    SentMessage* operator->() const { return p_; }
    SentMessage& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Gives up the reference without counting down (a list keeps it as a raw pointer).
    SentMessage* release() { return std::exchange(p_, nullptr); }
    // Takes over a reference given up by release().
    static SentRef adopt(SentMessage* p)
    {
        SentRef r;
        r.p_ = p;
        return r;
    }

private:
    explicit SentRef(SentMessage* p) : p_(p) {}
    SentMessage* p_ = nullptr;
};

// The sends queued for a thread, oldest first: a list through the messages themselves, holding a
// reference to each, so that queuing one touches no memory but the message and the few words
// beside the queue's mutex.
class SendList {
public:
    SendList() = default;
    SendList(const SendList&) = delete;
    SendList& operator=(const SendList&) = delete;
    ~SendList() { takeAll(); }

    bool empty() const { return head_ == nullptr; }
    std::size_t size() const;
    void push(SentRef s);
    SentRef pop();
    // Takes s out of the list; null when it is not in it.
    SentRef remove(const SentMessage* s);
    // Takes out every send for which pred holds, oldest first.
    template <class Pred>
    std::vector<SentRef> removeIf(Pred pred)
    {
        std::vector<SentRef> out;
        for (SentMessage* s = head_; s;) {
            SentMessage* next = s->next;
            if (pred(*s))
                out.push_back(remove(s));
            s = next;
        }
        return out;
    }
    std::vector<SentRef> takeAll()
    {
        return removeIf([](const SentMessage&) { return true; });
    }

private:
    SentMessage* head_ = nullptr;
    SentMessage* tail_ = nullptr;
};

// A descriptor the owner thread watches while it waits for messages (in its own loop, in a Qt loop,
// or while it waits for a send's answer), so that it reads what arrives there itself instead of
// having another thread read it and hand it over. ready runs on the owner thread when the
// descriptor can be read or has hung up (never nested in its own call); released runs on the
// owner thread when the thread stops watching for good (it left its outermost loop, its Qt loop
// went away or the thread ends).
struct FdWatch {
    int fd;
    std::function<void()> ready;
    std::function<void()> released;
    bool busy = false;     // in ready
    bool removed = false;  // unwatched
    short revents = 0;     // what the last look found
    // Not looked at before this moment (see RestWatchOnThisThread).
    std::chrono::steady_clock::time_point restUntil{};
    bool resting(std::chrono::steady_clock::time_point now) const { return now < restUntil; }
};

struct WindowTimer {
    Hwnd hwnd;
    UINT_PTR id;
    std::int64_t elapseMs;
    std::int64_t dueTick;  // on CurrentClock()
};

class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
public:
    ThreadQueue();
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // The calling thread's queue, created on first use.
    static std::shared_ptr<ThreadQueue> current();
    // The calling thread's queue if it has one; never creates.
    static ThreadQueue* currentIfAny();

    bool isCurrentThread() const { return owner_ == std::this_thread::get_id(); }

    // --- any thread -------------------------------------------------------------------------
    // Each returns false when the queue is closed (its thread has ended).
    bool post(PostedMessage m);
    bool enqueueSend(const SentRef& s);
    // Withdraws a send that was not started yet; true when it was withdrawn.
    bool withdrawSend(const SentRef& s);
    // Arms/re-arms or kills a timer; false when the queue is closed (arm) or no such timer (kill).
    bool setTimer(Hwnd hwnd, UINT_PTR id, std::int64_t elapseMs);
    bool killTimer(Hwnd hwnd, UINT_PTR id);
    // Drops everything queued for a window that is gone: its posts (running their deleters), its
    // sends (answered with 0) and its timers.
    void dropWindow(Hwnd hwnd);
    // Wakes a thread blocked in wait() to look again (its condition may have become true).
    void wakeWaiter();
    // Wakes the owner for the posts a HoldPostWakes of another thread queued without waking it.
    void wakeForHeldPosts();
    // Called when the platform clock moved: timers may have fallen due.
    void clockMoved();
    // Marks a send complete and wakes its sender.
    static void complete(SentMessage& s, LRESULT result, bool handled);

    // What is queued (tests).
    struct Pending {
        std::size_t sends, posts, timers;
    };
    Pending pending();

    // --- owner thread only ------------------------------------------------------------------
    // A message record for a send from this thread, sender set: the last one again when nobody
    // else holds it any more, so that a thread sending over and over does not allocate each time.
    SentRef newSend();
    // Handles at most one message: a send, else a post, else (when allowTimers) a due timer.
    bool serveOne(bool allowTimers = true);
    // Waits until done() or the deadline, handling sends meanwhile (see WaitServingSends).
    bool waitServingSends(const std::function<bool()>& done,
                          std::optional<std::chrono::steady_clock::time_point> deadline);
    int runLoop();
    void postQuit(int exitCode);
    // Binds the queue to the thread's Qt event loop, when the thread has one and it is not bound.
    void attachQtIfRunning();
    // The due tick of the earliest timer, or nullopt.
    std::optional<std::int64_t> nextTimerDue();
    // Serves up to a budget of messages for the Qt server; true when more may be pending.
    bool serveBatch();
    void detachQt();
    // Closes the queue at thread end.
    void close();
    // True while the thread waits for messages in a loop that also watches descriptors: its own
    // loop (RunMessageLoop) or a Qt event loop it is bound to.
    bool servesWatches() const { return runDepth_ > 0 || server_ != nullptr; }
    // Starts or stops watching fd (see FdWatch); unwatchFd runs no released.
    void watchFd(int fd, std::function<void()> ready, std::function<void()> released);
    void unwatchFd(int fd);
    // The watch of fd is not looked at for `rest` from now.
    void restWatch(int fd, std::chrono::steady_clock::duration rest);
    // When the earliest rest of a watch ends, if one rests.
    std::optional<std::chrono::steady_clock::time_point> restEnd() const;
    // Runs ready for the watched descriptors the last look found ready; true when any ran.
    bool serveReadyWatches();
    // Looks (without waiting) which watched descriptors are ready; true when any is.
    bool lookAtWatches();
    const std::vector<std::shared_ptr<FdWatch>>& watches() const { return watches_; }

private:
    friend class QueueServer;
    // Under mu_: records the wake and says whether a thread blocked on cv_ must be notified; the
    // caller notifies once it has let go of mu_, so the woken thread does not block on it at once.
    bool wakeLocked(bool forWaiter);
    template <class Queue, class Item>
    bool pushAndWake(Queue& queue, Item item, bool forWaiter);
    // Before blocking, the owner watches for a wake a short while (see ThreadQueueSpin.cpp):
    // a hand-off between threads that are both awake then costs no sleep and no futex wake-up.
    // True when the wake came; the budget adapts to how long wakes take (owner thread only).
    bool spinForWake(std::uint64_t seq, std::int64_t& budgetNs, std::chrono::steady_clock::time_point start,
                     std::optional<std::chrono::steady_clock::time_point> deadline);
    // After a block: sets the budget from how long the wake took since start.
    void learnWake(std::int64_t& budgetNs, std::chrono::steady_clock::time_point start);
    // On a Qt loop's thread, after a batch: looks a short while for more work before going back
    // to the loop; true when there is some to serve now.
    bool lingerForWork();
    // Takes the oldest send, if any, lets go of lock and handles it; false when none was queued.
    bool serveSendLocked(std::unique_lock<std::mutex>& lock);
    // Records what pollSet_ (from index `from`) found ready in the watches; true when any was.
    bool markReadyWatches(std::size_t from);
    // The Qt loop found fd readable: serves it, then what its handler queued. False when that
    // watch is busy (the loop has come round again inside its handler).
    bool serveWatchNow(int fd);
    // A Qt loop of this thread is about to block: gives back the wake flag that serveWatchNow
    // holds while a handler runs.
    void releaseHeldWake();
    // Wakes the owner blocked on cv_ or, while it watches descriptors, in poll().
    void notifyOwner();
    // Stops watching every descriptor, running their released.
    void releaseWatches();
    // Bumps the wake counter and, when the owner is blocked (or about to), wakes it; mu_ need not
    // be held (see BlockOwner).
    void bumpAndWake();
    // Blocks the owner on cv_ until woken() or the deadline; mu_ is held by lock.
    bool blockOwner(std::unique_lock<std::mutex>& lock, std::optional<std::chrono::steady_clock::time_point> deadline,
                    const std::function<bool()>& woken);

    const std::thread::id owner_;
    // What a sender touches on the receiver's side, in one cache line: the mutex, the sends and
    // their count (written under mu_, read without it by the owner, which takes mu_ only when
    // there is something to take); the wake counter below is the only other line it writes.
    alignas(64) std::mutex mu_;
    SendList sends_;
    std::atomic<std::size_t> sendCount_{0};
    alignas(64) std::condition_variable cv_;
    std::deque<PostedMessage> posts_;
    std::vector<WindowTimer> timers_;
    // How many posts are queued, and timers armed, as sendCount_.
    std::atomic<std::size_t> postCount_{0};
    std::atomic<std::size_t> timerCount_{0};
    // What the owner spins on: its own cache line, so that a waker's write does not fight the
    // spinner's reads of the mutex or the queues. Bumped by every wake of a waiter (with or
    // without mu_); blockedWaiters_ says whether the owner is blocked on cv_ or about to be.
    alignas(64) std::atomic<std::uint64_t> wakeSeq_{0};
    std::atomic<int> blockedWaiters_{0};
    std::atomic<bool> idleWaiting_{false};  // in runLoop's idle wait: posts and timers wake it too
    // A wake event is posted to the Qt loop or on its way (or the owner holds the flag while it
    // looks for work): on the line the sender writes anyway, since it reads it on every send.
    std::atomic<bool> qtWakePending_{false};
    // Another thread queued something for a Qt loop's thread since its last look for more work
    // found nothing (see serveBatch); set under mu_, cleared by the owner.
    std::atomic<bool> foreignWork_{false};
    alignas(64) std::int64_t replySpinNs_;  // spin budget of waitServingSends (owner thread only)
    std::int64_t idleSpinNs_;               // spin budget of runLoop's idle wait (owner thread only)
    std::int64_t qtSpinNs_;                 // spin budget of lingerForWork (owner thread only)
    LookAfterBatch qtLook_;                 // how lingerForWork's budget learns (owner thread only)
    bool spinPreempted_ = false;            // the last spin lost its core (owner thread only)
    SpinPause spinPause_;                   // after a lost core (owner thread only)
    long involuntarySwitches_ = 0;          // see LostCoreToAnotherThread (owner thread only)
    bool closed_ = false;
    bool quitPending_ = false;
    int quitCode_ = 0;
    int runDepth_ = 0;                    // nesting of runLoop
    std::vector<QEventLoop*> qtLoops_;    // runLoop's QEventLoops (owner thread only)
    QueueServer* server_ = nullptr;       // guarded by mu_; used by the owner thread
    const void* qtCheckedFor_ = nullptr;  // the QCoreApplication last checked (owner thread)
    unsigned qtCheckedGeneration_ = 0;
    ClockListenerId clockListener_ = 0;
    SentRef spareSend_;  // owner thread only
    // Watched descriptors (owner thread only). While the owner blocks in poll() on them and on
    // wakeFd_ instead of on cv_, pollWaiting_ says so and wakers write wakeFd_.
    std::vector<std::shared_ptr<FdWatch>> watches_;
    std::vector<pollfd> pollSet_;
    // How many turns of a spin between two looks at the watched descriptors (a power of two).
    static constexpr unsigned kMinWatchLookTurns = 16;
    static constexpr unsigned kMaxWatchLookTurns = 512;
    unsigned watchLookTurns_ = kMinWatchLookTurns;
    bool watchReady_ = false;   // the last look found a watched descriptor ready
    bool holdingWake_ = false;  // serveWatchNow holds qtWakePending_ (owner thread only)
    std::chrono::steady_clock::time_point lastWatchLook_{};
    std::atomic<int> wakeFd_{-1};
    std::atomic<bool> pollWaiting_{false};
};

}  // namespace ovp::detail
