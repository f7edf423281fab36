#include "platform/ipc/IpcEndpoint.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

#include <QtGlobal>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/ipc/IpcSocket.h"
#include "platform/ipc/SocketWait.h"
#include "platform/log/Log.h"
#include "platform/os/RuntimeFolder.h"
#include "platform/window/Messages.h"
#include "platform/window/ThreadQueue.h"
#include "platform/window/Window.h"
#include "platform/window/WindowRegistry.h"

namespace ovp::ipc {

namespace {

// A connection of a process that sends many requests at once, or of a stuck handler, costs a
// thread here: kMaxConnections bounds them. One process may hold only a share of them.
constexpr int kMaxPerProcess = 16;

// The limits of a connection; tests shorten them.
std::atomic<int> g_idleMs{60000};  // between frames: a connection silent this long is closed
std::atomic<int> g_frameMs{5000};  // from a frame's first byte to its last, whatever the pace
// Deliveries wait for the handler however long it runs: the handler reads the frame's bytes, which
// must stay valid until it returns. The sender applies its own time-out.
constexpr auto kNoLimit = std::chrono::hours(24 * 365 * 10);

std::uint64_t MonotonicNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1'000'000'000u + std::uint64_t(ts.tv_nsec);
}

bool IsRegisteredMessage(UINT msg)
{
    return msg >= kFirstRegisteredMessage && msg <= kLastRegisteredMessage;
}

bool Matches(std::string_view wanted, const std::string& have)
{
    return wanted.empty() || wanted == have;
}

std::filesystem::path LockPath(const std::filesystem::path& folder, std::uint32_t pid)
{
    return folder / (std::to_string(pid) + ".lock");
}

// Removes the files of a peer whose lock is free (its process is gone). The lock is held while the
// files go, so a new process that reuses the pid and is taking the same lock waits, then sees that
// its lock file was unlinked under it and makes a new one.
// True when the open file is still the one the path names (a clean-up may have unlinked it, and a
// new process that reuses the pid may have made a new one since).
bool IsFileNamed(int fd, const std::filesystem::path& path)
{
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
           held.st_dev == named.st_dev;
}

bool RemoveIfDead(const std::filesystem::path& folder, std::uint32_t pid, const std::filesystem::path& socket)
{
    const auto lockPath = LockPath(folder, pid);
    // Not blocking: a fifo under the lock's name would otherwise hold every search of this user's
    // windows in open() until something writes to it.
    UniqueFd fd(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) {
        // Without a lock file the socket is either being set up right now or left by a crash in the
        // middle of a clean-up; a socket nobody listens on is harmless either way.
        return false;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;  // alive
    // Another search may have cleaned up this pid meanwhile, and a new process with the same pid
    // may already have published its own files: those are not ours to remove.
    if (!IsFileNamed(fd.get(), lockPath))
        return false;
    ::unlink(socket.c_str());
    ::unlink(lockPath.c_str());
    return true;
}

// Waits until fd is ready or the deadline passes; false then. A bounded look comes first, as a
// window thread waits for its next message (SocketWait), then poll() blocks.
bool WaitUntil(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    const auto start = std::chrono::steady_clock::now();
    if (SocketWait::Spin(fd, events, start, deadline))
        return true;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(std::min<long long>(left, 1'000'000)));
        if (n > 0) {
            SocketWait::Blocked(start);
            return true;
        }
        if (n < 0 && errno != EINTR)
            return true;  // the next read or write tells what failed
    }
}

bool WaitForNextRequest(int fd, short events)
{
    return WaitUntil(fd, events, std::chrono::steady_clock::now() + std::chrono::milliseconds(g_idleMs.load()));
}

bool WaitFrameRest(int fd, short events)
{
    return WaitUntil(fd, events, std::chrono::steady_clock::now() + std::chrono::milliseconds(g_frameMs.load()));
}

IpcEndpoint* g_endpoint = nullptr;

void RemoveOwnFilesAtExit()
{
    if (!g_endpoint)
        return;
    const auto pid = detail::CurrentProcessId();
    ::unlink(g_endpoint->socketPath(pid).c_str());
    ::unlink(LockPath(g_endpoint->folder(), pid).c_str());
}

}  // namespace

IpcEndpoint::IpcEndpoint(std::filesystem::path folder) : folder_(std::move(folder)) {}

IpcEndpoint* IpcEndpoint::get()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::filesystem::path folder;
        try {
            folder = RuntimeFolder() / "ipc";
        } catch (const std::exception& e) {
            log::kPlatform.warn("windows of other processes are out of reach: %s", e.what());
            return;
        }
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            log::kPlatform.warn("windows of other processes are out of reach: cannot create %s: %s", folder.c_str(),
                                std::strerror(errno));
            return;
        }
        // Never destroyed: connection threads may still serve while the process exits.
        auto* endpoint = new IpcEndpoint(folder);
        if (!endpoint->start()) {
            delete endpoint;
            return;
        }
        g_endpoint = endpoint;
        std::atexit(RemoveOwnFilesAtExit);
    });
    return g_endpoint;
}

std::filesystem::path IpcEndpoint::socketPath(std::uint32_t pid) const
{
    return folder_ / (std::to_string(pid) + ".sock");
}

bool IpcEndpoint::start()
{
    const std::uint32_t pid = detail::CurrentProcessId();
    const auto lockPath = LockPath(folder_, pid);
    for (;;) {
        UniqueFd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) {
            log::kPlatform.warn("windows of other processes are out of reach: cannot open %s: %s", lockPath.c_str(),
                                std::strerror(errno));
            return false;
        }
        while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {}
        if (IsFileNamed(fd.get(), lockPath)) {
            lock_ = std::move(fd);
            break;
        }
        // A clean-up of the previous holder of this pid unlinked the file under us: take a new one.
    }

    const auto path = socketPath(pid);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof addr.sun_path) {
        log::kPlatform.warn("windows of other processes are out of reach: socket path too long: %s", path.c_str());
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
    ::unlink(path.c_str());  // left by an earlier process of this pid; the lock says it is gone
    listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener_ || ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_.get(), 64) != 0) {
        log::kPlatform.warn("windows of other processes are out of reach: cannot listen on %s: %s", path.c_str(),
                            std::strerror(errno));
        return false;
    }
    std::thread([this] { acceptLoop(); }).detach();
    return true;
}

void IpcEndpoint::acceptLoop()
{
    const uid_t self = ::geteuid();
    for (;;) {
        UniqueFd conn(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!conn) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            log::kPlatform.warn("window endpoint stops accepting: %s", std::strerror(errno));
            return;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(conn.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
            continue;
        if (cred.uid != self) {
            refusals_.note([&](unsigned skipped) {
                log::kPlatform.warn(
                    "window endpoint refused process %d of user %u: only this user's processes may connect "
                    "(%u more refused unlogged)",
                    int(cred.pid), unsigned(cred.uid), skipped);
            });
            continue;
        }
        auto link = std::make_shared<Connection>();
        link->fd = conn.get();
        link->pid = std::uint32_t(cred.pid);
        if (!admit(link)) {
            refusals_.note([&](unsigned skipped) {
                log::kPlatform.warn(
                    "window endpoint refused process %d: too many connections (%u more refused unlogged)",
                    int(cred.pid), skipped);
            });
            continue;
        }
        std::thread([this, c = std::move(conn), link]() mutable {
            serve(std::move(c), *link);
            leave(link);
        }).detach();
    }
}

bool IpcEndpoint::admit(const std::shared_ptr<Connection>& link)
{
    std::lock_guard lock(connectionMutex_);
    int fromPeer = 0;
    for (const auto& c : connectionList_)
        fromPeer += c->pid == link->pid ? 1 : 0;
    if (fromPeer >= kMaxPerProcess)
        return false;
    if (int(connectionList_.size()) >= kMaxConnections) {
        // The connection idle longest makes room: an idle one costs its owner only a reconnect.
        std::shared_ptr<Connection> oldest;
        for (const auto& c : connectionList_)
            if (c->idle && !c->evicted && (!oldest || c->idleSince < oldest->idleSince))
                oldest = c;
        if (!oldest)
            return false;
        oldest->evicted = true;
        ::shutdown(oldest->fd, SHUT_RDWR);  // its thread sees the end and closes it
    }
    connectionList_.push_back(link);
    return true;
}

void IpcEndpoint::leave(const std::shared_ptr<Connection>& link)
{
    std::lock_guard lock(connectionMutex_);
    std::erase(connectionList_, link);
}

void IpcEndpoint::setIdle(Connection& link, bool idle)
{
    std::lock_guard lock(connectionMutex_);
    link.idle = idle;
    if (idle)
        link.idleSince = std::chrono::steady_clock::now();
}

std::size_t IpcEndpoint::openConnections()
{
    std::lock_guard lock(connectionMutex_);
    return connectionList_.size();
}

std::size_t IpcEndpoint::idleConnections()
{
    std::lock_guard lock(connectionMutex_);
    return std::size_t(std::count_if(connectionList_.begin(), connectionList_.end(),
                                     [](const auto& c) { return c->idle && !c->evicted; }));
}

void IpcEndpoint::SetConnectionLimitsForTesting(std::chrono::milliseconds idle, std::chrono::milliseconds frame)
{
    g_idleMs.store(int(idle.count()));
    g_frameMs.store(int(frame.count()));
}

// A connection lent to the thread that owns the window its requests are for. Handing a request
// from the connection's thread to the window's thread and the answer back costs two thread
// wake-ups per request on top of the two between the processes; so once a request for a window
// has been delivered, and that window's thread waits for its messages in a loop that can watch
// a descriptor, the connection is lent to it: that thread writes the answer itself, watches the
// connection while it waits for messages, and reads and answers the requests for its own windows
// as they come, the handler running there as always. Whatever else arrives (a request for a
// window of another thread, a question for the endpoint, a malformed frame, the end), and the
// thread leaving its loop for good, hands the connection back; the connection's thread waits for
// that meanwhile, holding no lock, and keeps the idle and frame limits by shutting the socket down,
// which the window's thread then reads as the end.
struct IpcEndpoint::Lent {
    enum Back { No, Frame, Ended, Released };
    IpcEndpoint* endpoint = nullptr;
    Connection* link = nullptr;
    IpcSocket* socket = nullptr;
    IpcFrame* frame = nullptr;  // the frame being read, shared with the connection's thread
    std::uint32_t peerPid = 0;
    std::vector<char> reply;  // the window's thread's
    std::mutex mu;
    std::condition_variable cv;
    int back = No;                                                // guarded by mu
    IpcSocket::ReadResult ended = IpcSocket::ReadResult::Closed;  // with Ended; guarded by mu
    std::atomic<std::int64_t> frameSinceNs{0};                    // a frame is being read on the window's thread since
    std::atomic<std::int64_t> lastNs{0};                          // the last answer went out
    std::atomic<bool> handling{false};                            // a handler runs
};

namespace {

bool IsWindowRequest(FrameKind kind)
{
    return kind == FrameKind::CopyData || kind == FrameKind::Send;
}

// The window a well-formed copy-data or send is for; 0 for a malformed one (its connection is
// dropped by handle()).
Hwnd WindowRequestTarget(const IpcFrame& request, std::uint32_t peerPid)
{
    if (request.kind == FrameKind::CopyData) {
        auto cd = ParseCopyData(request);
        if (!cd)
            return {};
        const Hwnd sender{cd->head.sender};
        if (sender && sender.pid() != peerPid)
            return {};
        return Hwnd{cd->head.target};
    }
    auto m = ReadFixedBody<MessageBody>(request);
    return m && m->reserved == 0 ? Hwnd{m->target} : Hwnd{};
}

bool NoWait(int, short)
{
    return false;
}

// Lines of connections dropped for what their peer sent: any peer can send such at will.
void NoteDropped(RateLimitedLog& log, std::uint32_t peerPid, IpcSocket::ReadResult r)
{
    const char* why = r == IpcSocket::ReadResult::TimedOut ? "frame not complete in time"
                      : r == IpcSocket::ReadResult::Failed ? "the connection failed (the peer ended or reset it)"
                                                           : "malformed frame";
    log.warn("", "window endpoint dropped process %u: %s", peerPid, why);
}

void NoteMalformedRequest(RateLimitedLog& log, std::uint32_t peerPid, FrameKind kind)
{
    log.warn("", "window endpoint dropped process %u: malformed request of kind %u", peerPid, unsigned(kind));
}

}  // namespace

void IpcEndpoint::serve(UniqueFd conn, Connection& link)
{
    IpcSocket socket(std::move(conn));
    IpcFrame request;
    std::vector<char> reply;
    bool haveFrame = false;  // a frame that a window's thread read and handed back
    for (;;) {
        if (!haveFrame && !readRequest(socket, request, link))
            return;
        haveFrame = false;
        FrameKind replyKind = FrameKind::Result;
        reply.clear();
        const Hwnd target = IsWindowRequest(request.kind) ? WindowRequestTarget(request, link.pid) : Hwnd{};
        if (target && target.pid() == detail::CurrentProcessId()) {
            switch (deliver(target, socket, request, link, replyKind, reply)) {
            case Delivered::Write:
                break;
            case Delivered::HandedBack:
                continue;
            case Delivered::HandedBackWithFrame:
                haveFrame = true;
                continue;
            case Delivered::End:
                return;
            }
        } else if (!handle(request, link.pid, replyKind, reply)) {
            NoteMalformedRequest(refusals_, link.pid, request.kind);
            return;
        }
        if (!socket.writeFrame(replyKind, std::string_view(reply.data(), reply.size()), {}, WaitFrameRest))
            return;
    }
}

bool IpcEndpoint::readRequest(IpcSocket& socket, IpcFrame& request, Connection& link)
{
    // The whole frame has one deadline, counted from its first byte: a peer sending one byte just
    // before each wait would run out would otherwise hold the connection for ever.
    std::optional<std::chrono::steady_clock::time_point> frameDeadline;
    bool idleTimeOut = false;
    auto waitFirst = [&](int fd, short events) {
        if (WaitForNextRequest(fd, events))
            return true;
        idleTimeOut = true;
        return false;
    };
    auto waitRest = [&](int fd, short events) {
        if (!frameDeadline)
            frameDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_frameMs.load());
        return WaitUntil(fd, events, *frameDeadline);
    };
    setIdle(link, true);
    const auto r = socket.readFrame(request, waitFirst, waitRest);
    setIdle(link, false);
    if (r == IpcSocket::ReadResult::Closed || idleTimeOut)
        return false;  // after an idle time a quiet close: the peer reconnects when it has something to say
    if (r != IpcSocket::ReadResult::Frame) {
        NoteDropped(refusals_, link.pid, r);
        return false;
    }
    return true;
}

IpcEndpoint::Delivered IpcEndpoint::deliver(Hwnd target, IpcSocket& socket, IpcFrame& request, Connection& link,
                                            FrameKind& replyKind, std::vector<char>& reply)
{
    const std::uint32_t peerPid = link.pid;
    // Delivered on the window's thread, which may keep the connection (see Lent).
    auto lent = std::make_shared<Lent>();
    bool ok = false, answered = false, lentOut = false;
    LRESULT unused = 0;
    const bool ran = detail::RunOnWindowThread(
        target,
        [&]() -> LRESULT {
            ok = handle(request, peerPid, replyKind, reply);
            auto* queue = detail::ThreadQueue::currentIfAny();
            if (!ok || !queue || !queue->servesWatches())
                return 0;
            answered = true;
            if (!socket.writeFrame(replyKind, std::string_view(reply.data(), reply.size()), {}, NoWait))
                return 0;
            lent->endpoint = this;
            lent->link = &link;
            lent->socket = &socket;
            lent->frame = &request;
            lent->peerPid = peerPid;
            lent->lastNs = std::int64_t(MonotonicNs());
            queue->watchFd(
                socket.fd(), [this, lent] { serveLent(lent); },
                [this, lent] { giveBack(*lent, Lent::Released, 0, false); });
            lentOut = true;
            return 0;
        },
        &unused);
    if (ran && !ok) {
        NoteMalformedRequest(refusals_, peerPid, request.kind);
        return Delivered::End;
    }
    if (ran && answered && !lentOut)
        return Delivered::End;  // the answer could not go out whole
    if (!ran) {
        ResultBody body{std::uint32_t(ResultStatus::NoWindow), 0, 0};
        auto bytes = BytesOf(body);
        reply.assign(bytes.begin(), bytes.end());
        return Delivered::Write;
    }
    if (lentOut)
        return awaitGiveBack(*lent, socket, peerPid);
    return Delivered::Write;  // answered on the window's thread, written here
}

IpcEndpoint::Delivered IpcEndpoint::awaitGiveBack(Lent& lent, IpcSocket& socket, std::uint32_t peerPid)
{
    // Wait until it comes back, keeping the limits meanwhile.
    enum { None, Idle, FrameTime } limit = None;
    std::unique_lock lock(lent.mu);
    for (;;) {
        const int idleMs = g_idleMs.load(), frameMs = g_frameMs.load();
        const auto period = std::chrono::milliseconds(std::clamp(std::min(idleMs, frameMs) / 4, 5, 1000));
        if (lent.cv.wait_for(lock, period, [&] { return lent.back != Lent::No; }))
            break;
        if (limit != None)
            continue;  // shut down already: the window's thread is about to see it
        const auto now = std::int64_t(MonotonicNs());
        const std::int64_t since = lent.frameSinceNs.load();
        if (since && now - since > std::int64_t(frameMs) * 1'000'000)
            limit = FrameTime;
        else if (!since && !lent.handling.load() && now - lent.lastNs.load() > std::int64_t(idleMs) * 1'000'000)
            limit = Idle;
        if (limit != None)
            ::shutdown(socket.fd(), SHUT_RDWR);
    }
    const int back = lent.back;
    const auto ended = lent.ended;
    lock.unlock();
    if (back == Lent::Frame)
        return Delivered::HandedBackWithFrame;
    if (back == Lent::Released)
        return Delivered::HandedBack;
    if (limit == FrameTime)
        NoteDropped(refusals_, peerPid, IpcSocket::ReadResult::TimedOut);
    else if (limit == None && ended != IpcSocket::ReadResult::Closed)
        NoteDropped(refusals_, peerPid, ended);
    return Delivered::End;
}

void IpcEndpoint::serveLent(const std::shared_ptr<Lent>& lentPtr)
{
    Lent& lent = *lentPtr;
    const auto r = lent.socket->readSome(*lent.frame);
    if (r == IpcSocket::ReadResult::Partial) {
        if (lent.socket->frameStarted() && lent.frameSinceNs.load() == 0)
            lent.frameSinceNs = std::int64_t(MonotonicNs());
        return;
    }
    lent.frameSinceNs = 0;
    if (r != IpcSocket::ReadResult::Frame) {
        giveBack(lent, Lent::Ended, int(r), true);
        return;
    }
    // Only requests for this thread's own windows are answered here.
    const Hwnd target = IsWindowRequest(lent.frame->kind) ? WindowRequestTarget(*lent.frame, lent.peerPid) : Hwnd{};
    if (!target || target.pid() != detail::CurrentProcessId() ||
        !WindowRegistry::instance().windowOf(target, detail::ThreadQueue::currentIfAny())) {
        giveBack(lent, Lent::Frame, 0, true);
        return;
    }
    setIdle(*lent.link, false);
    lent.handling = true;
    lent.reply.clear();
    FrameKind replyKind = FrameKind::Result;
    const bool ok = handle(*lent.frame, lent.peerPid, replyKind, lent.reply);  // a direct call: our window
    lent.lastNs = std::int64_t(MonotonicNs());
    lent.handling = false;
    if (!ok) {
        giveBack(lent, Lent::Ended, int(IpcSocket::ReadResult::Malformed), true);
        return;
    }
    if (!lent.socket->writeFrame(replyKind, std::string_view(lent.reply.data(), lent.reply.size()), {}, NoWait)) {
        giveBack(lent, Lent::Ended, int(IpcSocket::ReadResult::Failed), true);
        return;
    }
    setIdle(*lent.link, true);
}

void IpcEndpoint::giveBack(Lent& lent, int how, int readResult, bool unwatch)
{
    if (unwatch)
        if (auto* queue = detail::ThreadQueue::currentIfAny())
            queue->unwatchFd(lent.socket->fd());
    std::lock_guard lock(lent.mu);
    if (lent.back != Lent::No)
        return;
    lent.back = how;
    lent.ended = IpcSocket::ReadResult(readResult);
    lent.cv.notify_one();
}

bool IpcEndpoint::handle(const IpcFrame& request, std::uint32_t peerPid, FrameKind& replyKind, std::vector<char>& reply)
{
    const std::uint32_t self = detail::CurrentProcessId();
    auto answer = [&](ResultStatus status, std::int64_t value) {
        ResultBody body{std::uint32_t(status), 0, value};
        auto bytes = BytesOf(body);
        reply.assign(bytes.begin(), bytes.end());
        return true;
    };
    switch (request.kind) {
    case FrameKind::CopyData: {
        auto cd = ParseCopyData(request);
        if (!cd)
            return false;
        const Hwnd target{cd->head.target}, sender{cd->head.sender};
        // The sender handle names the sending process; a handle of any other process is forged.
        if (sender && sender.pid() != peerPid)
            return false;
        if (!target || target.pid() != self)
            return answer(ResultStatus::NoWindow, 0);
        COPYDATASTRUCT cds;
        cds.dwData = WPARAM(cd->head.code);
        cds.cbData = std::uint32_t(cd->payload.size());
        cds.lpData = cd->payload.empty() ? nullptr : cd->payload.data();
        LRESULT result = 0;
        if (!SendMessageTimeout(target, WM_COPYDATA, sender.toWParam(), reinterpret_cast<LPARAM>(&cds), kNoLimit,
                                &result))
            return answer(ResultStatus::NoWindow, 0);
        return answer(ResultStatus::Ok, result);
    }
    case FrameKind::Send:
    case FrameKind::Post: {
        auto m = ReadFixedBody<MessageBody>(request);
        if (!m || m->reserved != 0)
            return false;
        const Hwnd target{m->target};
        if (!target || target.pid() != self)
            return answer(ResultStatus::NoWindow, 0);
        if (!isAllowedFromOutside(m->msg, peerPid)) {
            refusals_.warn("", "window endpoint refused message 0x%x from process %u", m->msg, peerPid);
            return answer(ResultStatus::Refused, 0);
        }
        if (request.kind == FrameKind::Post) {
            bool posted = PostMessage(target, m->msg, WPARAM(m->wParam), LPARAM(m->lParam));
            return answer(posted ? ResultStatus::Ok : ResultStatus::NoWindow, 0);
        }
        LRESULT result = 0;
        if (!SendMessageTimeout(target, m->msg, WPARAM(m->wParam), LPARAM(m->lParam), kNoLimit, &result))
            return answer(ResultStatus::NoWindow, 0);
        return answer(ResultStatus::Ok, result);
    }
    case FrameKind::IsWindow: {
        auto t = ReadFixedBody<TargetBody>(request);
        if (!t)
            return false;
        const Hwnd target{t->target};
        return answer(ResultStatus::Ok, target && target.pid() == self && IsWindow(target) ? 1 : 0);
    }
    case FrameKind::ListWindows: {
        auto q = ParseListQuery(request);
        if (!q)
            return false;
        replyKind = FrameKind::WindowList;
        reply = EncodeWindowList(published(q->className, q->title));
        return true;
    }
    case FrameKind::Broadcast: {
        auto m = ReadFixedBody<MessageBody>(request);
        if (!m || m->reserved != 0)
            return false;
        if (!isAllowedFromOutside(m->msg, peerPid)) {
            refusals_.warn("", "window endpoint refused broadcast 0x%x from process %u", m->msg, peerPid);
            return answer(ResultStatus::Refused, 0);
        }
        return answer(ResultStatus::Ok, postToPublished(m->msg, WPARAM(m->wParam), LPARAM(m->lParam)));
    }
    case FrameKind::Result:
    case FrameKind::WindowList:
        break;
    }
    return false;  // a reply where a request belongs
}

std::vector<std::uint32_t> IpcEndpoint::livePeers() const
{
    std::vector<std::uint32_t> pids;
    const std::uint32_t self = detail::CurrentProcessId();
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir)
        return pids;
    while (dirent* e = ::readdir(dir)) {
        std::string_view name(e->d_name);
        if (name.size() < 6 || !name.ends_with(".sock"))
            continue;
        std::string_view digits = name.substr(0, name.size() - 5);
        if (digits.size() > 10 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const unsigned long long pid = std::strtoull(std::string(digits).c_str(), nullptr, 10);
        if (pid == 0 || pid > 0xFFFFFFFFull || pid == self)
            continue;
        if (RemoveIfDead(folder_, std::uint32_t(pid), folder_ / std::string(name)))
            continue;
        pids.push_back(std::uint32_t(pid));
    }
    ::closedir(dir);
    return pids;
}

bool IpcEndpoint::publish(Hwnd hwnd, std::string_view title, std::string_view className)
{
    if (!hwnd || hwnd.pid() != detail::CurrentProcessId() || !IsWindow(hwnd))
        return false;
    if (title.size() > kMaxNameBytes || className.size() > kMaxNameBytes)
        return false;
    std::lock_guard lock(mutex_);
    std::erase_if(published_, [&](const Published& p) { return p.hwnd == hwnd || !IsWindow(p.hwnd); });
    published_.push_back(Published{hwnd, MonotonicNs(), std::string(title), std::string(className)});
    return true;
}

void IpcEndpoint::unpublish(Hwnd hwnd)
{
    std::lock_guard lock(mutex_);
    std::erase_if(published_, [&](const Published& p) { return p.hwnd == hwnd; });
}

std::vector<WindowListEntry> IpcEndpoint::published(std::string_view className, std::string_view title)
{
    std::vector<WindowListEntry> out;
    std::lock_guard lock(mutex_);
    std::erase_if(published_, [](const Published& p) { return !IsWindow(p.hwnd); });
    for (const auto& p : published_) {
        if (Matches(className, p.className) && Matches(title, p.title))
            out.push_back(WindowListEntry{p.hwnd, p.publishedAt, p.className, p.title});
    }
    return out;
}

int IpcEndpoint::postToPublished(UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::vector<Hwnd> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& p : published_)
            targets.push_back(p.hwnd);
    }
    int reached = 0;
    for (Hwnd h : targets)
        reached += PostMessage(h, msg, wParam, lParam) ? 1 : 0;
    return reached;
}

void IpcEndpoint::allowMessage(UINT msg)
{
    if (msg == WM_COPYDATA || msg > 0xFFFF)
        return;  // copy-data travels as a copy, never as a pointer
    allowed_[msg / 64].fetch_or(std::uint64_t(1) << (msg % 64), std::memory_order_relaxed);
}

void IpcEndpoint::allowMessage(UINT msg, std::function<bool(std::uint32_t)> accept)
{
    if (msg == WM_COPYDATA || msg > 0xFFFF || IsRegisteredMessage(msg))
        return;
    {
        std::lock_guard lock(filterMutex_);
        filters_[msg] = std::move(accept);
    }
    allowMessage(msg);
}

bool IpcEndpoint::isAllowedFromOutside(UINT msg, std::uint32_t peerPid) const
{
    if (msg == WM_COPYDATA || msg > 0xFFFF)
        return false;
    if (IsRegisteredMessage(msg))
        return true;
    if (!((allowed_[msg / 64].load(std::memory_order_relaxed) >> (msg % 64)) & 1))
        return false;
    std::function<bool(std::uint32_t)> accept;
    {
        std::lock_guard lock(filterMutex_);
        auto it = filters_.find(msg);
        if (it == filters_.end())
            return true;
        accept = it->second;
    }
    return accept && accept(peerPid);
}

}  // namespace ovp::ipc
