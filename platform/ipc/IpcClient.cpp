#include "platform/ipc/IpcClient.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/ipc/IpcEndpoint.h"
#include "platform/ipc/IpcSocket.h"
#include "platform/ipc/SocketWait.h"
#include "platform/window/Window.h"

namespace ovp::ipc {

namespace {

constexpr std::size_t kIdlePerProcess = 4;
// The peer closes a connection that stays idle for a minute; one kept here much shorter than that
// is never met by that close in the middle of a request.
constexpr auto kPoolAge = std::chrono::seconds(20);
// A waiting sender looks at its own queue at least this often; the first look comes soon, so a
// send coming back from the peer's handler (a nested send) is served without a noticeable delay.
constexpr int kFirstSliceMs = 1;
constexpr int kLongestSliceMs = 8;

using Clock = std::chrono::steady_clock;

UniqueFd Connect(const std::filesystem::path& path, std::uint32_t pid)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof addr.sun_path)
        return {};
    std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd)
        return {};
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return {};
    // The file's name promises the process; the kernel's word on who listens is what counts.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid() ||
        std::uint32_t(cred.pid) != pid)
        return {};
    return fd;
}

}  // namespace

IpcClient& IpcClient::instance()
{
    static IpcClient* client = new IpcClient;  // never destroyed: used until the process ends
    return *client;
}

std::unique_ptr<IpcSocket> IpcClient::take(std::uint32_t pid, std::uint64_t route, bool& pooled)
{
    {
        std::lock_guard lock(mutex_);
        auto it = idle_.find(pid);
        const auto now = Clock::now();
        if (it != idle_.end()) {
            auto& list = it->second;
            std::erase_if(list, [&](const Idle& idle) {
                return now - idle.since > kPoolAge;
            });  // too old to be sure the peer keeps it
            for (auto i = list.rbegin(); i != list.rend(); ++i) {
                if (i->route != route)
                    continue;
                auto socket = std::move(i->socket);
                list.erase(std::next(i).base());
                pooled = true;
                return socket;
            }
        }
    }
    pooled = false;
    // A new connection means the set of peers may have changed: idle connections to processes
    // that ended would otherwise stay open for good, since a pid that is gone is never asked again.
    dropHungUp();
    return connect(pid);
}

void IpcClient::dropHungUp()
{
    std::lock_guard lock(mutex_);
    std::vector<pollfd> fds;
    for (const auto& [pid, list] : idle_)
        for (const auto& s : list)
            fds.push_back(pollfd{s.socket->fd(), POLLIN, 0});
    if (fds.empty() || ::poll(fds.data(), nfds_t(fds.size()), 0) <= 0)
        return;
    // An idle connection has nothing to read: anything there is the peer's end of it.
    std::size_t i = 0;
    for (auto it = idle_.begin(); it != idle_.end();) {
        auto& list = it->second;
        std::size_t kept = 0;
        for (std::size_t j = 0; j < list.size(); ++j) {
            if (fds[i++].revents != 0)
                continue;
            if (kept != j)
                list[kept] = std::move(list[j]);
            ++kept;
        }
        list.resize(kept);
        it = list.empty() ? idle_.erase(it) : std::next(it);
    }
}

std::unique_ptr<IpcSocket> IpcClient::connect(std::uint32_t pid)
{
    IpcEndpoint* endpoint = IpcEndpoint::get();
    if (!endpoint)
        return nullptr;
    UniqueFd fd = Connect(endpoint->socketPath(pid), pid);
    if (!fd)
        return nullptr;
    return std::make_unique<IpcSocket>(std::move(fd));
}

void IpcClient::giveBack(std::uint32_t pid, std::uint64_t route, std::unique_ptr<IpcSocket> socket)
{
    std::lock_guard lock(mutex_);
    auto& list = idle_[pid];
    if (list.size() >= kIdlePerProcess)
        list.erase(list.begin());  // the one idle longest
    list.push_back(Idle{std::move(socket), Clock::now(), route});
}

std::optional<IpcFrame> IpcClient::request(std::uint32_t pid, FrameKind kind, std::string_view head,
                                           std::string_view payload, FrameKind expected,
                                           std::chrono::milliseconds timeout, std::uint64_t route)
{
    std::optional<Clock::time_point> deadline;
    if (timeout.count() >= 0)
        deadline = Clock::now() + timeout;
    bool pooled = false;
    auto socket = take(pid, route, pooled);
    if (!socket)
        return std::nullopt;

    // Each wait looks for the socket a bounded while first, the way a window thread waits for an
    // answer, then blocks in poll() in slices, serving sends to this thread's windows between them.
    int slice = kFirstSliceMs;
    auto wait = [&](int fd, short events) {
        const auto start = Clock::now();
        if (SocketWait::Spin(fd, events, start, deadline.value_or(Clock::time_point::max())))
            return true;
        for (;;) {
            detail::WaitServingSends([] { return true; }, std::chrono::milliseconds(0));
            int ms = slice;
            if (deadline) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
                if (left <= 0)
                    return false;
                ms = int(std::min<long long>(ms, left));
            }
            pollfd p{fd, events, 0};
            int n = ::poll(&p, 1, ms);
            if (n != 0) {
                SocketWait::Blocked(start);
                return true;  // ready, or failed: the next read or write tells which
            }
            slice = std::min(slice * 2, kLongestSliceMs);
        }
    };

    if (!socket->writeFrame(kind, head, payload, wait)) {
        // An idle connection that the peer closed fails on the first write, before anything of the
        // request went out: the request goes again on a new connection.
        if (!pooled || (errno != EPIPE && errno != ECONNRESET))
            return std::nullopt;
        socket = connect(pid);
        if (!socket || !socket->writeFrame(kind, head, payload, wait))
            return std::nullopt;
    }
    IpcFrame reply;
    if (socket->readFrame(reply, wait, wait) != IpcSocket::ReadResult::Frame || reply.kind != expected)
        return std::nullopt;  // the connection goes with the socket: a late reply must not meet the next request
    giveBack(pid, route, std::move(socket));
    return reply;
}

}  // namespace ovp::ipc
