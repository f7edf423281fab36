#include "brokerapi/connection/CCommConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>

#include "brokerapi/base/ApiErrors.h"
#include "brokerapi/connection/ConnectionMessages.h"
#include "brokerapi/connection/NameResolver.h"
#include "brokerapi/connection/PortProber.h"
#include "brokerapi/frames/FragmentPlan.h"
#include "brokerapi/frames/FrameDecoder.h"
#include "brokerapi/frames/FrameEncoder.h"
#include "platform/os/RateLimitedLog.h"
#include "platform/os/UniqueFd.h"
#include "platform/window/Window.h"

namespace vexa {
namespace {

// Close codes as the broker's tools know them (Winsock numbering).
constexpr int kNetDown = 10050;
constexpr int kConnAborted = 10053;
constexpr int kConnReset = 10054;

int CloseCodeOf(int err)
{
    switch (err) {
    case 0:
        return 0;
    case ENETDOWN:
        return kNetDown;
    case ECONNRESET:
    case EPIPE:
        return kConnReset;
    default:
        return kConnAborted;
    }
}

const Bytes kKeepAliveAdvise = {'I', 'J', '_', '|', '9', '9', '9', ';'};

// A fast real-time feed brings a frame every few tenths of a millisecond, and the manager's thread
// paid a whole pass of its event loop (the wake-up, Qt's and GLib's dispatch) for each one, more
// than the frame's own work. Once frames come that fast, the connection is read at most once per
// kFeedRest: what arrives meanwhile waits in the socket's buffer and is taken in one read, so a
// record waits at most that long. A slower feed, a lone frame after a quiet spell and a large read
// (a burst, a long answer) are read at once, as before.
constexpr auto kFeedRest = std::chrono::microseconds(1000);
constexpr std::size_t kBulkRead = 8 * 1024;

bool FeedComesFast(const std::size_t bytes, const std::size_t frames, std::chrono::steady_clock::duration sinceLast)
{
    return bytes < kBulkRead && (frames >= 2 || sinceLast < kFeedRest / 4);
}

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A silent server is closed on once per connection, but a server that keeps going silent after
// each reconnect must not fill the trace.
ovp::RateLimitedLog& SilenceLog()
{
    static ovp::RateLimitedLog log;
    return log;
}

// TCP's own keep-alive, for a peer or a path that died without a word: probes after 30 s of
// quiet, every 10 s, three unanswered ones end the connection.
void EnableTcpKeepAlive(int fd)
{
    int on = 1, idle = 30, interval = 10, count = 3;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

}  // namespace

// One socket and its thread. Shared by the manager thread (which owns the connection) and the
// socket thread (which holds its own reference until it ends), so neither ever reaches a record
// the other has freed.
struct CCommConnection::SocketRecord {
    // Closed when the record goes, after its socket thread has been joined.
    ovp::UniqueFd socket;
    ovp::UniqueFd stop;
    ovp::UniqueFd kick;  // the manager's thread stopped reading (see readerClosed)
    int fd = -1;         // socket.get(), for the socket thread
    int stopFd = -1;     // stop.get()
    int kickFd = -1;     // kick.get()
    std::uint64_t generation = 0;
    ovp::Hwnd manager{};
    std::string address;
    int port = 0;
    // Manager thread only.
    std::thread thread;
    ovp::Hwnd client{};
    // Written by the socket thread, read by both.
    std::atomic<bool> connecting{false};
    std::atomic<bool> connected{false};
    std::atomic<bool> connectFailed{false};
    std::atomic<bool> finished{false};
    std::atomic<int> closeError{0};
    // The manager's thread reads the socket while it waits for messages, the socket thread then
    // only keeps the silence limit and the stop; readerClosed: it read the end or a failure
    // (closeError set), which the socket thread reports as its own.
    std::atomic<bool> managerReads{false};
    std::atomic<bool> readerClosed{false};
    bool watched = false;                                     // manager thread only
    std::chrono::steady_clock::time_point lastManagerRead{};  // manager thread only
    std::mutex mu;
    std::condition_variable cv;  // connected or failed
};

CCommConnection::CCommConnection(int connectionId, std::string libraryFolder)
    : id_(connectionId), trace_(connectionId), libraryFolder_(std::move(libraryFolder))
{
    if (!libraryFolder_.empty())
        errorLog_.open(libraryFolder_ + "/CSCommError.txt", std::ios::app);
}

CCommConnection::~CCommConnection()
{
    Disconnect();
}

void CCommConnection::Prepare(ovp::Hwnd manager, int messageBase, std::vector<int> probePorts)
{
    manager_ = manager;
    messageBase_ = messageBase;
    probePorts_ = std::move(probePorts);
    trace_.setManager(manager);
}

void CCommConnection::NoteAsked()
{
    std::int64_t none = 0;
    waitingSinceNs_.compare_exchange_strong(none, NowNs());
}

bool CCommConnection::IsSilent(std::int64_t nowNs) const
{
    if (silenceLimit_.count() <= 0)
        return false;
    const std::int64_t limit = std::chrono::duration_cast<std::chrono::nanoseconds>(silenceLimit_).count();
    if (IsRealTime())
        return nowNs - lastReceiveNs_.load() > limit;
    const std::int64_t waiting = waitingSinceNs_.load();
    return waiting != 0 && nowNs - waiting > limit;
}

bool CCommConnection::IsConnectedOrConnecting() const
{
    return record_ && (record_->connected || record_->connecting);
}

ovp::Hwnd CCommConnection::clientWindow() const
{
    return record_ ? record_->client : ovp::Hwnd{};
}

void CCommConnection::SetClientWindow(ovp::Hwnd client)
{
    if (record_)
        record_->client = client;
}

std::optional<std::uint32_t> CCommConnection::LocalAddress() const
{
    if (!record_ || !record_->connected)
        return std::nullopt;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getsockname(record_->fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return std::nullopt;
    return ntohl(sa.sin_addr.s_addr);
}

void CCommConnection::SetRealTimeSink(FrameSink sink)
{
    std::lock_guard lock(sinkMu_);
    realTimeSink_ = std::move(sink);
}

int CCommConnection::Connect(ConnectRecord& cr, int timeoutMs, int largestPacket)
{
    auto fail = [&](int code) {
        if (ovp::IsWindow(cr.client))
            trace_.copyLocalError(255, code);
        return code;
    };
    if (IsConnectedOrConnecting()) {
        ApiErrors::Trace(0, "이미 서버에 연결중입니다.\n");
        return fail(-5);
    }
    // A record left by a socket that closed but whose notice is not handled yet goes first.
    if (record_)
        StopAndFree(std::move(record_));

    auto rec = std::make_shared<SocketRecord>();
    rec->client = cr.client;
    rec->port = cr.port;
    rec->manager = cr.manager;
    rec->generation = nextGeneration_++;

    auto address = NameResolver::Resolve(cr.server, libraryFolder_);
    if (!address) {
        ApiErrors::Trace(0, "서버주소가 틀렸습니다.\n");
        return fail(-3);
    }
    rec->address = *address;
    rec->socket.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    rec->stop.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    rec->kick.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    rec->fd = rec->socket.get();
    rec->stopFd = rec->stop.get();
    rec->kickFd = rec->kick.get();
    if (!rec->socket || !rec->stop || !rec->kick) {
        ApiErrors::Trace(0, "[HNXCS ERROR!!!] 소켓 생성에 실패했습니다.\n");
        return fail(-1);
    }
    if (timeoutMs == -1)
        timeoutMs = 10000;
    rec->port = PortProber::Probe(rec->address, cr.port, probePorts_, timeoutMs);

    {
        std::lock_guard lock(recvMu_);
        cutter_.clear();
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(std::uint16_t(rec->port));
    inet_pton(AF_INET, rec->address.c_str(), &sa.sin_addr);
    rec->connecting = true;
    if (::connect(rec->fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        ApiErrors::Trace(0, "[ERROR!!!] Connect 실패(WSAGetLastError Code = %d)\n", errno);
        return fail(-2);
    }
    // A request's answer goes to the manager, whose thread usually waits for it in its loop:
    // that thread reads the request connection itself, sparing a hand-over between two threads
    // (the socket thread's wake-up and the manager's) per answer. So it does the real-time
    // connection: its records go to windows that live on that thread as a rule, and a record read
    // there reaches them by a direct call, where the socket thread had to wake that thread, wait
    // for each answer and be woken again, for every record of a steady feed. It is decided before
    // the socket thread starts, so only one thread ever reads a socket.
    if (ovp::detail::WatchOnThisThread(
            rec->fd, [this, r = rec.get()] { ManagerRead(*r); },
            [r = rec] {
                r->managerReads = false;  // the socket thread reads from now on
                const std::uint64_t one = 1;
                [[maybe_unused]] auto n = ::write(r->kickFd, &one, sizeof one);
            })) {
        rec->managerReads = true;
        rec->watched = true;
    }
    rec->thread = std::thread([this, shared = rec] { SocketThread(*shared); });

    const auto start = std::chrono::steady_clock::now();
    while (!rec->connected) {
        {
            std::unique_lock lock(rec->mu);
            rec->cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return rec->connected.load(); });
        }
        if (rec->connected)
            break;
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
            StopAndFree(std::move(rec));
            ApiErrors::Trace(0, "서버연결시간(%d초)이 초과했습니다.\n", timeoutMs / 1000);
            return fail(-4);
        }
        ovp::PumpOneMessage();
    }
    sendFd_ = rec->fd;
    record_ = std::move(rec);
    if (largestPacket != -1 && largestPacket > 0)
        largestPacket_ = std::size_t(largestPacket);
    SendFrame(wire::kFragmentLast, 0, 'A', kKeepAliveAdvise);
    if (cr.server != record_->address)
        cr.server = record_->address;
    return id_;
}

void CCommConnection::Disconnect()
{
    if (record_)
        StopAndFree(std::move(record_));
}

void CCommConnection::StopAndFree(std::shared_ptr<SocketRecord> rec)
{
    if (rec->watched) {
        ovp::detail::UnwatchOnThisThread(rec->fd);
        rec->watched = false;
    }
    {
        std::lock_guard lock(sendMu_);
        if (sendFd_ == rec->fd)
            sendFd_ = -1;
    }
    if (rec->thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(rec->stopFd, &one, sizeof one);
        // The socket thread may be waiting in a send to this very thread: serve it until it ends.
        while (!rec->finished) {
            if (!ovp::PumpOneMessage())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        rec->thread.join();
    }
    rec.reset();  // closes the socket and the stop event
    secure_.Free();
}

bool CCommConnection::HandleSocketClosed(std::uint64_t generation, ovp::Hwnd& client, int& closeError)
{
    if (!record_ || record_->generation != generation)
        return false;
    client = record_->client;
    closeError = record_->closeError;
    StopAndFree(std::move(record_));
    ApiErrors::Trace(0, "Socket Close Event 발생(Error Code=%d:%s)\n", closeError, CloseErrorText(closeError));
    return true;
}

const char* CCommConnection::CloseErrorText(int code)
{
    switch (code) {
    case kNetDown:
        return "[WSAENETDOWN] The network subsystem has failed";
    case kConnAborted:
        return "[WSAECONNABORTED] The connection was terminated due to a time-out or other failure";
    case kConnReset:
        return "[WSAECONNRESET] The connection was reset by the remote side";
    default:
        return "[UNKNOWN] Unknown error";
    }
}

void CCommConnection::SocketThread(SocketRecord& record)
{
    SocketRecord* rec = &record;  // this thread's own reference keeps it alive
    bool closed = false;
    for (;;) {
        pollfd fds[3] = {{rec->stopFd, POLLIN, 0}, {rec->fd, 0, 0}, {rec->kickFd, POLLIN, 0}};
        if (rec->connected && rec->managerReads)
            fds[1].fd = -1;  // the manager's thread reads it, and reports its end
        else if (rec->connected)
            fds[1].events = POLLIN | POLLRDHUP;
        else if (!rec->connectFailed)
            fds[1].events = POLLOUT;
        else
            fds[1].fd = -1;  // a failed connect keeps reporting hang-up: wait for the stop alone
        // Connected, the socket thread looks at the silence a few times per limit.
        const bool watch = rec->connected && silenceLimit_.count() > 0;
        const int timeout = watch ? int(std::clamp<long long>(silenceLimit_.count() / 4, 25, 1000)) : -1;
        const int n = ::poll(fds, 3, timeout);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            rec->closeError = CloseCodeOf(errno);
            closed = true;
            break;
        }
        if (n > 0 && fds[0].revents)
            break;  // stop: end without a message
        if (n > 0 && fds[2].revents) {
            std::uint64_t count;
            [[maybe_unused]] auto r = ::read(rec->kickFd, &count, sizeof count);
            if (rec->readerClosed) {
                closed = true;
                break;
            }
            continue;  // the manager's thread stopped reading: this thread reads from now on
        }
        const short ev = fds[1].revents;
        if (watch && !(ev & POLLIN) && IsSilent(NowNs())) {
            SilenceLog().note([&](unsigned skipped) {
                ApiErrors::Trace(0, "서버 응답이 %lld초 동안 없어 연결을 끊습니다(연결 %d, 생략 %u).\n",
                                 static_cast<long long>(silenceLimit_.count() / 1000), id_, skipped);
            });
            rec->closeError = kConnAborted;
            closed = true;
            break;
        }
        if (!ev)
            continue;
        if (!rec->connected) {
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(rec->fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err == 0) {
                int snd = 102400, rcv = 512000;
                setsockopt(rec->fd, SOL_SOCKET, SO_SNDBUF, &snd, sizeof snd);
                setsockopt(rec->fd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
                EnableTcpKeepAlive(rec->fd);
                // Every send is a whole frame and a request waits for its answer: holding a frame
                // back until the previous one is acknowledged only adds the peer's delayed ACK.
                int noDelay = 1;
                setsockopt(rec->fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
                lastReceiveNs_ = NowNs();
                waitingSinceNs_ = 0;
                std::lock_guard lock(rec->mu);
                rec->connected = true;
            } else {
                // A refused connect is never reported as such: the connect wait runs into its
                // time-out, which is what moves the manager on to its next host.
                std::lock_guard lock(rec->mu);
                rec->connectFailed = true;
            }
            rec->cv.notify_all();
            continue;
        }
        int closeError = 0;
        if (ev & POLLIN) {
            if (!ReadSome(rec, closeError)) {
                rec->closeError = closeError;
                closed = true;
                break;
            }
            continue;
        }
        if (ev & (POLLERR | POLLHUP | POLLRDHUP)) {
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(rec->fd, SOL_SOCKET, SO_ERROR, &err, &len);
            rec->closeError = CloseCodeOf(err);
            closed = true;
            break;
        }
    }
    rec->connecting = false;
    if (closed && ovp::IsWindow(rec->manager))
        ovp::Post<HnxSocketClosed>(rec->manager, ovp::WPARAM(id_), ovp::LPARAM(rec->generation));
    rec->finished = true;
}

void CCommConnection::ManagerRead(SocketRecord& rec)
{
    if (!rec.managerReads || rec.readerClosed)
        return;
    int closeError = 0;
    ReadTaken taken;
    const auto now = std::chrono::steady_clock::now();
    if (ReadSome(&rec, closeError, &taken)) {
        // The record outlives this call (the watch holds it), but a handler may have unwatched it.
        const auto sinceLast = now - rec.lastManagerRead;
        rec.lastManagerRead = now;
        if (IsRealTime() && rec.watched && taken.bytes > 0 && FeedComesFast(taken.bytes, taken.frames, sinceLast))
            ovp::detail::RestWatchOnThisThread(rec.fd, kFeedRest);
        return;
    }
    // The socket thread reports the end, as when it reads the socket itself.
    if (rec.watched) {
        ovp::detail::UnwatchOnThisThread(rec.fd);
        rec.watched = false;
    }
    rec.closeError = closeError;
    rec.readerClosed = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(rec.kickFd, &one, sizeof one);
}

// Reads what waits, cuts and dispatches whole frames. False when the socket closed or the stream
// lost its framing; closeError then holds the close code.
bool CCommConnection::ReadSome(SocketRecord* rec, int& closeError, ReadTaken* took)
{
    struct Taken {
        CCommConnection& c;
        ReadScratch s;
        ~Taken()
        {
            std::lock_guard lock(c.recvMu_);
            c.spare_ = std::move(s);
        }
    } taken{*this, {}};
    ReadScratch& scratch = taken.s;
    std::size_t room;
    {
        std::lock_guard lock(recvMu_);
        room = cutter_.room();
        scratch = std::move(spare_);
    }
    if (room == 0) {
        // A full buffer without one whole frame in it cannot come from a sound stream.
        ApiErrors::Trace(0, "Recv Buffer Size Error\n");
        closeError = kConnAborted;
        return false;
    }
    // Whatever has arrived, up to what the cutter can take, without asking first how much it is:
    // one read takes a burst of hundreds of frames.
    Bytes& buf = scratch.read;
    buf.resize(std::min<std::size_t>(64 * 1024, room));
    const ssize_t got = ::recv(rec->fd, buf.data(), buf.size(), MSG_DONTWAIT);
    if (got == 0) {
        closeError = 0;
        return false;
    }
    if (got < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return true;
        ApiErrors::Trace(0, "Socket Read Error : recv() 실패(GetLastError=%d)\n", errno);
        closeError = CloseCodeOf(errno);
        return false;
    }
    lastReceiveNs_ = NowNs();
    waitingSinceNs_ = 0;  // the server spoke: whatever waited is being answered
    std::size_t count = 0;
    FrameCutter::Status status;
    {
        std::lock_guard lock(recvMu_);
        cutter_.append(ByteView(buf.data(), std::size_t(got)));
        for (;;) {
            if (count == scratch.frames.size())
                scratch.frames.emplace_back();
            if ((status = cutter_.next(scratch.frames[count])) != FrameCutter::Status::Frame)
                break;
            ++count;
        }
    }
    if (took) {
        took->bytes = std::size_t(got);
        took->frames = count;
    }
    for (std::size_t i = 0; i < count; ++i)
        Dispatch(scratch.frames[i], scratch.decoded);
    if (status != FrameCutter::Status::NeedMore) {
        // Nothing behind bytes that lost the framing can be trusted; close so the caller is told
        // and can reconnect, instead of leaving a connection that never delivers again.
        ApiErrors::Trace(0, "%s",
                         status == FrameCutter::Status::BadStart ? "STX Error\n"
                         : status == FrameCutter::Status::BadEnd ? "ETX Error\n"
                                                                 : "Recv Buffer Size Error\n");
        ApiErrors::Trace(0, "connection %d: a malformed frame was refused; the connection is closed\n", id_);
        closeError = kConnAborted;
        return false;
    }
    return true;
}

void CCommConnection::Dispatch(ByteView inner, Bytes& decoded)
{
    auto view = WireFrame::ParseInner(inner);
    if (!view) {
        ApiErrors::Trace(0, "connection %d: a frame shorter than its head was dropped\n", id_);
        return;
    }
    const char type = view->type;
    if (type == 'K' || type == 'L' || type == 'M') {
        OnHandshake(type, view->payload);
        return;
    }
    auto dropped = [&] {
        ApiErrors::Trace(0, "connection %d: a frame of type '%c' that cannot be decoded was dropped\n", id_, type);
    };
    if (type == 'D' || type == 'I') {
        // Decoded into the read's kept buffer: a record of the feed costs no allocation.
        const auto length = FrameDecoder::DecodeRealTimeInto(inner, decoded);
        if (!length) {
            dropped();
            return;
        }
        decoded[2] |= wire::kReceivedCopy;
        const ByteView frame(decoded.data(), *length);
        trace_.copy(frame);
        FrameSink sink;
        {
            std::lock_guard lock(sinkMu_);
            sink = realTimeSink_;
        }
        if (sink)
            sink(frame);
        return;
    }
    auto reply = FrameDecoder::DecodeReply(inner, &secure_);
    if (!reply) {
        dropped();
        return;
    }
    (*reply)[2] |= wire::kReceivedCopy;
    trace_.copy(*reply);
    if (ovp::IsWindow(manager_))
        ovp::Post<HnxPacket>(manager_, 0, std::make_unique<Bytes>(std::move(*reply)));
}

int CCommConnection::SendAll(int fd, ByteView bytes)
{
    std::size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n > 0) {
            off += std::size_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 500);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return errno ? errno : EPIPE;
    }
    return 0;
}

int CCommConnection::SendFrame(std::uint8_t flags, std::uint8_t requestId, char type, ByteView payload)
{
    EncodedFrame enc = FrameEncoder::Encode(flags, requestId, type, payload, &secure_);
    if (enc.error)
        return enc.error;
    int rc;
    {
        std::lock_guard lock(sendMu_);
        const int fd = sendFd_;
        if (fd < 0)
            return ENOTCONN;
        rc = SendAll(fd, enc.wire);
    }
    if (rc == 0)
        trace_.copy(WireFrame::BuildInner(flags, requestId, type, payload));
    return rc;
}

int CCommConnection::SendTR(std::uint8_t flags, std::uint8_t requestId, char type, ByteView payload)
{
    if (!record_ || !ovp::IsWindow(manager_))
        return -2;
    const std::size_t piece = largestPacket_ ? largestPacket_ : wire::kDefaultPiece;
    const auto plan = FragmentPlan::ForRequest(flags, payload.size(), piece);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const auto& p = plan[i];
        const int rc = SendFrame(p.flags, requestId, type, payload.subspan(p.offset, p.size));
        if (rc < 0)
            return rc;
        // A socket error is the system's number, which would read as one of the library's own
        // codes once negated: the caller gets the library's send failure instead.
        if (rc > 0)
            return -16;
        if (largestPacket_ && i + 1 < plan.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    NoteAsked();  // every request is answered (data, message or release)
    return requestId;
}

int CCommConnection::SendRealText(char type, ByteView text)
{
    for (const auto& p : FragmentPlan::ForRealText(0, text.size()))
        SendFrame(p.flags, 0, type, text.subspan(p.offset, p.size));
    return 1;
}

int CCommConnection::StartSecureChannel(ovp::Hwnd resultWindow, std::uint8_t requestId, std::string_view userId,
                                        std::string_view password)
{
    {
        std::lock_guard lock(hsMu_);
        hsWindow_ = resultWindow;
        hsRequestId_ = requestId;
        hsUser_.assign(userId.substr(0, 8));
        hsPassword_.assign(password.substr(0, 8));
    }
    if (!record_) {
        ApiErrors::Trace(0, "소켓이 생성되지 않았습니다.\n");
        trace_.copyLocalError(255, -14);
        return -14;
    }
    if (!secure_.Renew()) {
        ApiErrors::Trace(0, "암호화 Master Key 생성에 실패했습니다.\n");
        trace_.copyLocalError(255, -15);
        return -15;
    }
    Bytes hello;
    if (!secure_.Hello(hello) || SendFrame(wire::kFragmentLast, requestId, 'K', hello) != 0) {
        trace_.copyLocalError(255, -16);
        return -16;
    }
    NoteAsked();
    return 0;
}

void CCommConnection::OnHandshake(char type, ByteView payload)
{
    ovp::Hwnd window;
    std::uint8_t id;
    std::string user, password;
    {
        std::lock_guard lock(hsMu_);
        window = hsWindow_;
        id = hsRequestId_;
        user = hsUser_;
        if (type == 'L') {
            password = hsPassword_;
            // The password is needed for this one step only.
            std::fill(hsPassword_.begin(), hsPassword_.end(), '\0');
            hsPassword_.clear();
        }
    }
    auto report = [&](ovp::WPARAM w, ovp::LPARAM l) {
        if (ovp::IsWindow(window))
            ovp::Post<HnxSecureChannel>(window, w, l);
    };
    Bytes next;
    bool ok = false;
    char nextType = 0;
    if (type == 'K') {
        ok = secure_.HelloReply(payload, user, next);
        nextType = 'L';
        if (!ok)
            ApiErrors::Trace(0, "암호화(RTN) 1차 처리에 실패했습니다.\n");
    } else if (type == 'L') {
        ok = secure_.IdReply(payload, password, next);
        std::fill(password.begin(), password.end(), '\0');
        nextType = 'M';
        if (!ok)
            ApiErrors::Trace(0, "암호화(RTN) 2차 처리에 실패했습니다.\n");
    } else {
        if (secure_.PasswordReply(payload)) {
            report(0, 0);
        } else {
            ApiErrors::Trace(0, "암호화(RTN) 3차 처리에 실패했습니다.\n");
            report(999, -17);
        }
        return;
    }
    if (!ok) {
        report(999, -17);
        return;
    }
    if (sendFd_ < 0) {
        report(999, -14);
        return;
    }
    if (SendFrame(wire::kFragmentLast, id, nextType, next) != 0)
        report(999, -16);
}

}  // namespace vexa
