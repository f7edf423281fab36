// The queue of one thread: what is queued, served and dropped. How its owner is woken, how it
// spins before it blocks and the descriptors it watches are in ThreadQueueWake.cpp,
// ThreadQueueSpin.cpp and ThreadQueueWatch.cpp.
#include "platform/window/ThreadQueue.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include <cerrno>

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include "platform/window/Messages.h"
#include "platform/window/QueueServer.h"
#include "platform/window/WindowRegistry.h"

namespace ovp::detail {

namespace {

// The GUI thread's queue, so that the application's end can unbind it from the dying event loop.
// Never destroyed: an application object that outlives this library's static objects (a static
// one, made before the library was loaded) still reads it from its end.
std::mutex g_appMutex;
std::weak_ptr<ThreadQueue>& g_appQueue = *new std::weak_ptr<ThreadQueue>;
bool g_postRoutineAdded = false;
std::atomic<unsigned> g_appGeneration{1};

void OnApplicationGone()
{  // runs in ~QCoreApplication, on the GUI thread
    std::shared_ptr<ThreadQueue> q;
    {
        std::lock_guard lock(g_appMutex);
        g_postRoutineAdded = false;
        q = g_appQueue.lock();
        g_appQueue.reset();
        g_appGeneration.fetch_add(1);
    }
    if (q && q->isCurrentThread())
        q->detachQt();
}

void WatchApplication(const std::shared_ptr<ThreadQueue>* appQueue)
{
    std::lock_guard lock(g_appMutex);
    if (appQueue)
        g_appQueue = *appQueue;
    if (!g_postRoutineAdded) {
        qAddPostRoutine(OnApplicationGone);
        g_postRoutineAdded = true;
    }
}

struct Holder {
    std::shared_ptr<ThreadQueue> queue;
    ~Holder();
};

thread_local bool t_ended = false;  // trivially destructible: readable after Holder is gone
thread_local Holder t_holder;

Holder::~Holder()
{
    t_ended = true;
    if (queue)
        queue->close();
}

void WakeOnClock(void* context)
{
    static_cast<ThreadQueue*>(context)->clockMoved();
}

// A sent lParam is most often the address of the sender's data (a record block, a request), which
// the window procedure reads at once, and whose lines the sender's core has just written. Asking
// for its first two lines as the message is taken overlaps their move between the cores with the
// dispatch. A prefetch never faults, and an lParam that is a small number or no user-space address
// is skipped, so a send that carries a plain value costs nothing more.
inline void PrefetchSentData(LPARAM lParam)
{
    const auto address = static_cast<std::uintptr_t>(lParam);
    if (address < 65536 || address >= (std::uintptr_t(1) << 47))
        return;
    __builtin_prefetch(reinterpret_cast<const void*>(address));
    __builtin_prefetch(reinterpret_cast<const void*>(address + 64));
}

void HandleSent(const SentRef& s)
{
    LRESULT result = 0;
    Window* w = s->window;
    if (!w) {
        ThreadQueue::complete(*s, 0, false);
        return;
    }
    try {
        result = s->task ? s->task() : WindowRegistry::call(w, s->msg, s->wParam, s->lParam);
    } catch (...) {
        ThreadQueue::complete(*s, 0, false);  // the sender must not wait forever
        throw;
    }
    ThreadQueue::complete(*s, result, true);
}

void DispatchPost(const PostedMessage& m)
{
    Window* w = m.window;
    if (!w) {
        if (m.deleter)
            m.deleter(m.lParam);
        return;
    }
    WindowRegistry::call(w, m.msg, m.wParam, m.lParam);
}

// This thread's HoldPostWakes: how deep, and the queues it posted to meanwhile without waking
// their owners, each once.
struct HeldPostWakes {
    int depth = 0;
    std::vector<std::shared_ptr<ThreadQueue>> queues;
};
thread_local HeldPostWakes t_heldPosts;

}  // namespace

std::size_t SendList::size() const
{
    std::size_t n = 0;
    for (const SentMessage* s = head_; s; s = s->next)
        ++n;
    return n;
}

void SendList::push(SentRef s)
{
    SentMessage* raw = s.release();
    if (raw->next)
        raw->next = nullptr;
    (tail_ ? tail_->next : head_) = raw;
    tail_ = raw;
}

SentRef SendList::pop()
{
    return head_ ? remove(head_) : SentRef();
}

SentRef SendList::remove(const SentMessage* s)
{
    SentMessage* prev = nullptr;
    for (SentMessage* it = head_; it; prev = it, it = it->next) {
        if (it != s)
            continue;
        (prev ? prev->next : head_) = it->next;
        if (tail_ == it)
            tail_ = prev;
        it->next = nullptr;
        return SentRef::adopt(it);
    }
    return {};
}

ThreadQueue::ThreadQueue()
    : owner_(std::this_thread::get_id()), replySpinNs_(kMaxSpinNs), idleSpinNs_(kMaxSpinNs), qtSpinNs_(kMaxSpinNs)
{
    clockListener_ = AddClockListener(&WakeOnClock, this);
}

ThreadQueue::~ThreadQueue()
{
    if (clockListener_)
        RemoveClockListener(clockListener_);
    if (const int fd = wakeFd_.load(); fd >= 0)
        ::close(fd);
    for (auto& m : posts_)
        if (m.deleter)
            m.deleter(m.lParam);
}

std::shared_ptr<ThreadQueue> ThreadQueue::current()
{
    if (t_ended) {
        // A thread-exit destructor that still sends: it gets a closed queue of its own to wait on.
        auto q = std::make_shared<ThreadQueue>();
        q->closed_ = true;
        return q;
    }
    if (!t_holder.queue)
        t_holder.queue = std::make_shared<ThreadQueue>();
    return t_holder.queue;
}

ThreadQueue* ThreadQueue::currentIfAny()
{
    return t_ended ? nullptr : t_holder.queue.get();
}

// --- any thread ---------------------------------------------------------------------------------

template <class Queue, class Item>
bool ThreadQueue::pushAndWake(Queue& queue, Item item, bool forWaiter)
{
    bool wake = false;
    bool held = false;
    {
        std::lock_guard lock(mu_);
        if (closed_)
            return false;
        if constexpr (std::is_same_v<Queue, SendList>)
            queue.push(std::move(item));
        else
            queue.push_back(std::move(item));
        (forWaiter ? sendCount_ : postCount_).fetch_add(1);
        held = !forWaiter && t_heldPosts.depth > 0 && !isCurrentThread();
        wake = !held && (forWaiter || idleWaiting_.load());
        if (server_) {
            if (!foreignWork_.load(std::memory_order_relaxed) && !isCurrentThread())
                foreignWork_.store(true, std::memory_order_relaxed);
            if (!held)
                server_->requestServe();
        }
    }
    if (held) {
        auto& queues = t_heldPosts.queues;
        if (std::none_of(queues.begin(), queues.end(), [this](const auto& q) { return q.get() == this; }))
            queues.push_back(shared_from_this());
        return true;
    }
    // The wake comes only after the unlock: an owner spinning on the counter goes straight for our
    // mutex when it sees it, and a mutex still held then puts it to sleep on a futex, which costs
    // both sides more than the whole hand-off. The owner looks at the queues under mu_ before it
    // blocks, so the push is seen either way (see bumpAndWake).
    if (wake)
        bumpAndWake();
    return true;
}

bool ThreadQueue::post(PostedMessage m)
{
    return pushAndWake(posts_, m, false);
}

void ThreadQueue::wakeForHeldPosts()
{
    bool notify = false;
    {
        std::lock_guard lock(mu_);
        notify = !closed_ && wakeLocked(false);
    }
    if (notify)
        notifyOwner();
}

bool ThreadQueue::enqueueSend(const SentRef& s)
{
    return pushAndWake(sends_, s, true);
}

bool ThreadQueue::withdrawSend(const SentRef& s)
{
    std::lock_guard lock(mu_);
    if (!sends_.remove(s.get()))
        return false;
    sendCount_.fetch_sub(1);
    s->state.store(SentMessage::Cancelled, std::memory_order_release);
    return true;
}

bool ThreadQueue::setTimer(Hwnd hwnd, UINT_PTR id, std::int64_t elapseMs)
{
    std::lock_guard lock(mu_);
    if (closed_)
        return false;
    std::int64_t due = TickMs() + elapseMs;
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const WindowTimer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it != timers_.end()) {
        it->elapseMs = elapseMs;
        it->dueTick = due;
    } else {
        timers_.push_back({hwnd, id, elapseMs, due});
        timerCount_.store(timers_.size());
    }
    if (wakeLocked(false))
        notifyOwner();
    return true;
}

bool ThreadQueue::killTimer(Hwnd hwnd, UINT_PTR id)
{
    std::lock_guard lock(mu_);
    auto n = std::erase_if(timers_, [&](const WindowTimer& t) { return t.hwnd == hwnd && t.id == id; });
    timerCount_.store(timers_.size());
    if (n && wakeLocked(false))
        notifyOwner();
    return n != 0;
}

void ThreadQueue::dropWindow(Hwnd hwnd)
{
    std::vector<PostedMessage> dropped;
    std::vector<SentRef> unanswered;
    {
        std::lock_guard lock(mu_);
        for (auto it = posts_.begin(); it != posts_.end();) {
            if (it->hwnd == hwnd) {
                dropped.push_back(*it);
                it = posts_.erase(it);
            } else {
                ++it;
            }
        }
        unanswered = sends_.removeIf([&](const SentMessage& s) { return s.hwnd == hwnd; });
        std::erase_if(timers_, [&](const WindowTimer& t) { return t.hwnd == hwnd; });
        sendCount_.store(sends_.size());
        postCount_.store(posts_.size());
        timerCount_.store(timers_.size());
    }
    for (auto& m : dropped)
        if (m.deleter)
            m.deleter(m.lParam);
    for (auto& s : unanswered)
        complete(*s, 0, false);
}

ThreadQueue::Pending ThreadQueue::pending()
{
    std::lock_guard lock(mu_);
    return {sends_.size(), posts_.size(), timers_.size()};
}

void ThreadQueue::complete(SentMessage& s, LRESULT result, bool handled)
{
    s.result = result;
    s.handled = handled;
    // The caller holds s, and s holds its sender's queue: both outlive the wake. A sender that
    // spins sees the counter move without either side touching its mutex.
    ThreadQueue& sender = *s.sender;
    s.state.store(SentMessage::Done, std::memory_order_release);
    sender.bumpAndWake();
}

// --- owner thread ------------------------------------------------------------------------------

SentRef ThreadQueue::newSend()
{
    if (spareSend_ && spareSend_.useCount() == 1) {
        // The receiver let go of it (useCount reads with acquire): ours alone to reuse. The
        // receiver writes the result and handled before Done, so only the state starts over.
        spareSend_->state.store(SentMessage::Queued, std::memory_order_relaxed);
        if (spareSend_->task)
            spareSend_->task = nullptr;
        return spareSend_;
    }
    auto fresh = SentRef::make();
    fresh->sender = shared_from_this();
    // The spare points back at this queue: a closed queue keeps none, so that nothing holds it.
    // (closed_ is only ever set on this thread.)
    if (!closed_)
        spareSend_ = fresh;
    return fresh;
}

bool ThreadQueue::serveSendLocked(std::unique_lock<std::mutex>& lock)
{
    if (sends_.empty())
        return false;
    auto s = sends_.pop();
    PrefetchSentData(s->lParam);
    sendCount_.fetch_sub(1);
    s->state.store(SentMessage::Running, std::memory_order_release);
    lock.unlock();
    HandleSent(s);
    return true;
}

bool ThreadQueue::serveOne(bool allowTimers)
{
    if (sendCount_.load() == 0 && postCount_.load() == 0 && (!allowTimers || timerCount_.load() == 0))
        return false;
    std::unique_lock lock(mu_);
    if (serveSendLocked(lock))
        return true;
    if (!posts_.empty()) {
        PostedMessage m = posts_.front();
        posts_.pop_front();
        postCount_.fetch_sub(1);
        lock.unlock();
        DispatchPost(m);
        return true;
    }
    if (!allowTimers || timers_.empty())
        return false;
    std::int64_t now = TickMs();
    auto it = std::min_element(timers_.begin(), timers_.end(),
                               [](const WindowTimer& a, const WindowTimer& b) { return a.dueTick < b.dueTick; });
    if (it->dueTick > now)
        return false;
    // Not queued, as on Windows: one WM_TIMER however many elapses passed; the next is due one
    // elapse after this one is handled.
    it->dueTick = now + it->elapseMs;
    Hwnd hwnd = it->hwnd;
    UINT_PTR id = it->id;
    lock.unlock();
    if (Window* w = WindowRegistry::instance().windowOf(hwnd, this))
        WindowRegistry::call(w, WM_TIMER, id, 0);
    return true;
}

bool ThreadQueue::waitServingSends(const std::function<bool()>& done,
                                   std::optional<std::chrono::steady_clock::time_point> deadline)
{
    // A wait that does not wait still answers what waits on a watched descriptor: a sender that
    // waits for another process in slices serves the requests coming back to it this way.
    if (!watches_.empty() && deadline && *deadline <= std::chrono::steady_clock::now())
        lookAtWatches();
    for (;;) {
        if (watchReady_ && serveReadyWatches())
            continue;
        if (sendCount_.load() != 0) {
            std::unique_lock lock(mu_);
            if (serveSendLocked(lock))
                continue;
        }
        // A send queued after this read moves the counter, so the spin or the block sees it.
        const std::uint64_t seq = wakeSeq_.load();
        if (sendCount_.load() != 0)
            continue;
        if (done())
            return true;  // outside our lock: done() may take the caller's own locks
        const auto spinStart = std::chrono::steady_clock::now();
        if (spinForWake(seq, replySpinNs_, spinStart, deadline))
            continue;
        std::unique_lock lock(mu_);
        auto woken = [&] { return wakeSeq_.load() != seq || !sends_.empty(); };
        if (!blockOwner(lock, deadline, woken)) {
            lock.unlock();
            return done();
        }
        lock.unlock();
        learnWake(replySpinNs_, spinStart);
    }
}

std::optional<std::int64_t> ThreadQueue::nextTimerDue()
{
    std::lock_guard lock(mu_);
    if (timers_.empty())
        return std::nullopt;
    return std::min_element(timers_.begin(), timers_.end(),
                            [](const WindowTimer& a, const WindowTimer& b) { return a.dueTick < b.dueTick; })
        ->dueTick;
}

int ThreadQueue::runLoop()
{
    attachQtIfRunning();
    if (server_) {
        QEventLoop loop;
        qtLoops_.push_back(&loop);
        int code = loop.exec();
        qtLoops_.pop_back();
        return code;
    }
    ++runDepth_;
    struct LoopLeft {
        ThreadQueue& q;
        ~LoopLeft()
        {
            if (q.runDepth_ == 0 && !q.server_)
                q.releaseWatches();  // nobody waits on them any more
        }
    } left{*this};
    for (;;) {
        if (watchReady_ && serveReadyWatches())
            continue;
        // quitPending_ is set on this thread only (postQuit), so it is read here without mu_.
        // Windows hands out WM_QUIT after the posts queued before it, ahead of timers.
        if (serveOne(!quitPending_)) {
            // A thread kept busy by its queue still looks at its descriptors now and then.
            if (!watches_.empty() && std::chrono::steady_clock::now() - lastWatchLook_ > std::chrono::milliseconds(1))
                lookAtWatches();
            continue;
        }
        if (sendCount_.load() != 0 || postCount_.load() != 0)
            continue;
        if (quitPending_) {
            std::lock_guard lock(mu_);
            quitPending_ = false;
            --runDepth_;
            return quitCode_;
        }
        // From here every post, send, timer change and clock move bumps wakeSeq_ (see wakeLocked).
        idleWaiting_.store(true);
        const std::uint64_t seq = wakeSeq_.load();
        auto idleEnd = [&] { idleWaiting_.store(false); };
        if (sendCount_.load() != 0 || postCount_.load() != 0) {
            idleEnd();
            continue;
        }
        std::optional<std::int64_t> wait;
        if (timerCount_.load() != 0) {
            if (auto due = nextTimerDue()) {
                wait = *due - TickMs();
                if (*wait <= 0) {
                    idleEnd();
                    continue;
                }
            }
        }
        auto woken = [&] { return wakeSeq_.load() != seq || !sends_.empty() || !posts_.empty() || quitPending_; };
        // The wait is in real time; with a ManualClock the clock listener wakes it on advance().
        std::optional<std::chrono::steady_clock::time_point> until;
        if (wait)
            until = std::chrono::steady_clock::now() + std::chrono::milliseconds(*wait);
        const auto spinStart = std::chrono::steady_clock::now();
        if (!spinForWake(seq, idleSpinNs_, spinStart, until)) {
            std::unique_lock lock(mu_);
            blockOwner(lock, until, woken);
            lock.unlock();
            learnWake(idleSpinNs_, spinStart);
        }
        idleEnd();
    }
}

void ThreadQueue::postQuit(int exitCode)
{
    if (!qtLoops_.empty()) {
        qtLoops_.back()->exit(exitCode);
        return;
    }
    bool qtThread;
    {
        std::lock_guard lock(mu_);
        qtThread = server_ != nullptr && runDepth_ == 0;
        if (!qtThread) {
            quitPending_ = true;
            quitCode_ = exitCode;
            if (wakeLocked(true))
                notifyOwner();
            return;
        }
    }
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::exit(exitCode);
    else
        QThread::currentThread()->exit(exitCode);
}

void ThreadQueue::attachQtIfRunning()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || server_)
        return;
    unsigned generation = g_appGeneration.load();
    if (qtCheckedFor_ == app && qtCheckedGeneration_ == generation)
        return;
    qtCheckedFor_ = app;
    qtCheckedGeneration_ = generation;
    QThread* thread = QThread::currentThread();
    const bool guiThread = thread == app->thread();
    // A QThread started with start() has its event dispatcher before run(); a plain std::thread
    // has none unless it ran a Qt event loop.
    if (!guiThread && !thread->eventDispatcher())
        return;
    auto* server = new QueueServer(this);
    if (guiThread) {
        auto self = current();
        WatchApplication(&self);
    } else {
        WatchApplication(nullptr);
        // finished is emitted on the ending thread itself, before Qt takes its event loop down.
        // The slot keeps no state of its own: the QThread may be deleted by another thread right
        // after wait() returns, with the slot's storage, which the checker cannot see Qt order
        // after this call.
        QObject::connect(
            thread, &QThread::finished, thread,
            [] {
                if (auto* q = currentIfAny())
                    q->detachQt();
            },
            Qt::DirectConnection);
    }
    {
        std::lock_guard lock(mu_);
        server_ = server;
        server_->requestServe();  // whatever was queued before
    }
    if (!watches_.empty())
        server->syncWatches();
}

bool ThreadQueue::serveBatch()
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    qtLook_.workCame(qtSpinNs_, start);
    int n = 0;
    for (;;) {
        for (; n < 1024; ++n) {
            if (!(watchReady_ && serveReadyWatches()) && !serveOne())
                break;
            // The clock every 16 messages: reading it costs about what serving a message does.
            if ((n & 15) == 15 && steady_clock::now() - start > milliseconds(8))
                return true;
        }
        if (n >= 1024)
            return true;
        // Only another thread's messages are worth looking out for: what this thread posted to
        // itself came all at once, and nothing else will come while it spins. The mark stays
        // while a stream goes on (clearing it for every message would move its line each time)
        // and goes when a look finds nothing.
        if (!foreignWork_.load(std::memory_order_relaxed))
            return false;
        if (!lingerForWork()) {
            foreignWork_.store(false, std::memory_order_relaxed);
            return false;
        }
    }
}

void ThreadQueue::detachQt()
{
    QueueServer* server;
    {
        std::lock_guard lock(mu_);
        server = server_;
        server_ = nullptr;
        qtWakePending_.store(false);
        qtCheckedFor_ = nullptr;
    }
    delete server;  // on its own thread; Qt drops the wake events still posted to it
    if (runDepth_ == 0)
        releaseWatches();
}

void ThreadQueue::close()
{
    detachQt();
    releaseWatches();
    if (clockListener_) {
        RemoveClockListener(clockListener_);
        clockListener_ = 0;
    }
    WindowRegistry::instance().removeAllOf(this);
    std::deque<PostedMessage> dropped;
    std::vector<SentRef> unanswered;
    {
        std::lock_guard lock(mu_);
        closed_ = true;
        dropped.swap(posts_);
        unanswered = sends_.takeAll();
        timers_.clear();
        sendCount_.store(0);
        postCount_.store(0);
        timerCount_.store(0);
        spareSend_.reset();  // breaks the cycle queue -> spare -> queue
    }
    for (auto& m : dropped)
        if (m.deleter)
            m.deleter(m.lParam);
    for (auto& s : unanswered)
        complete(*s, 0, false);
}

}  // namespace ovp::detail

namespace ovp {

HoldPostWakes::HoldPostWakes()
{
    ++detail::t_heldPosts.depth;
}

HoldPostWakes::~HoldPostWakes()
{
    if (--detail::t_heldPosts.depth > 0)
        return;
    for (const auto& queue : std::exchange(detail::t_heldPosts.queues, {}))
        queue->wakeForHeldPosts();
}

}  // namespace ovp
