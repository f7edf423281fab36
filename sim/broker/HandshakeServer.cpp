/*
 * Accepts loopback connections on one background thread and runs each through a fresh handshake
 * responder, then echoes encrypted messages until the peer leaves or sends something refused.
 * Connections are served one after another, so a second client waits in the listen queue. The
 * session list is shared with callers and guarded by the mutex. A pipe carries the stop signal
 * from the destructor to the waits on that thread.
 */
#include "sim/broker/HandshakeServer.h"

#include "sim/broker/SessionCipher.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// Caps the length a peer may announce at 1 MiB, since that length is allocated before the bytes
// arrive.
constexpr std::uint32_t kMaxMessage = 1 << 20;

}  // namespace

HandshakeServer::HandshakeServer(const BrokerIdentity& identity, HandshakeFaults faults, std::uint16_t port)
    : identity_(identity), faults_(std::move(faults))
{
    if (pipe(stopPipe_) != 0)
        throw std::runtime_error("pipe failed");
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    // Lets a fixed port be bound again while connections of an earlier run linger in TIME_WAIT.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 8) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // The reason is taken before the close calls, which may overwrite errno. The descriptors
        // are closed by hand because the destructor does not run when the constructor throws.
        const std::string why = std::strerror(errno);
        close(listenFd_);
        close(stopPipe_[0]);
        close(stopPipe_[1]);
        throw std::runtime_error("handshake responder cannot listen on port " + std::to_string(port) + ": " + why);
    }
    // getsockname has filled in the port actually bound, which matters when port 0 was asked for.
    port_ = ntohs(addr.sin_port);
    // Started last, because Run() uses the descriptors at once.
    thread_ = std::thread([this] { Run(); });
}

HandshakeServer::~HandshakeServer()
{
    // The byte is never read back, so the pipe stays readable and stops both a wait inside
    // ReadMessage() and the next one in Run(). The join must precede the closes, as the thread
    // still polls these descriptors.
    const char stop = 1;
    (void)!write(stopPipe_[1], &stop, 1);
    thread_.join();
    close(listenFd_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

std::vector<HandshakeServer::Session> HandshakeServer::Sessions() const
{
    std::lock_guard lock(mutex_);
    return sessions_;
}

void HandshakeServer::Run()
{
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // After EINTR both revents are still 0, so the loop simply polls again.
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Serve(fd);
                close(fd);
            }
        }
    }
}

void HandshakeServer::Serve(int fd)
{
    HandshakeResponder responder(identity_.server, faults_);
    std::string message;
    while (!responder.Established()) {
        if (!ReadMessage(fd, message))
            return;
        const auto reply = responder.Answer(message);
        if (!reply)
            return;  // a refused message ends the connection, as a server would
        if (responder.Established()) {
            std::lock_guard lock(mutex_);
            // Recorded before the reply is written, so a client that has seen the last reply will
            // find its session in the list.
            sessions_.push_back({responder.Sid(), responder.UserId(), responder.SessionKey()});
        }
        if (!WriteMessage(fd, *reply))
            return;
    }
    const SessionCipher cipher(responder.SessionKey());
    // A false return covers a closed connection, a stop and an overlong message alike; each ends
    // the session.
    while (ReadMessage(fd, message)) {
        const auto data = cipher.Decrypt(message);
        if (!data || !WriteMessage(fd, cipher.Encrypt(*data)))
            return;
    }
}

bool HandshakeServer::ReadMessage(int fd, std::string& message)
{
    auto readAll = [&](char* p, std::size_t n) {
        while (n) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (fds[1].revents)
                return false;
            // TCP may deliver a message in pieces, so the loop goes on until n bytes are in; 0
            // means the peer has closed.
            const ssize_t got = recv(fd, p, n, 0);
            if (got <= 0)
                return false;
            p += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    };
    unsigned char head[4];
    if (!readAll(reinterpret_cast<char*>(head), 4))
        return false;
    // The high byte comes first: 00 00 01 2C is 300.
    const std::uint32_t len =
        std::uint32_t(head[0]) << 24 | std::uint32_t(head[1]) << 16 | std::uint32_t(head[2]) << 8 | head[3];
    if (len > kMaxMessage)
        return false;
    message.assign(len, '\0');
    return readAll(message.data(), len);
}

bool HandshakeServer::WriteMessage(int fd, const std::string& message)
{
    std::string wire(4, '\0');
    const std::uint32_t len = static_cast<std::uint32_t>(message.size());
    wire[0] = static_cast<char>(len >> 24);
    wire[1] = static_cast<char>(len >> 16);
    wire[2] = static_cast<char>(len >> 8);
    wire[3] = static_cast<char>(len);
    wire += message;
    const char* p = wire.data();
    std::size_t n = wire.size();
    while (n) {
        // send may take only part of the buffer. MSG_NOSIGNAL turns a vanished peer into an error
        // return instead of a SIGPIPE that would end the process.
        const ssize_t sent = send(fd, p, n, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        p += sent;
        n -= static_cast<std::size_t>(sent);
    }
    return true;
}
