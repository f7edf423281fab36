#pragma once
// Loopback sockets for the test servers that run on threads of their own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace ovp::test {

// A stream socket bound to loopback port `port` (not yet listening); -1 when that port is taken.
inline int BindLoopbackAt(int port)
{
    // No SO_REUSEADDR: a port bound and not listening stays this socket's alone.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A stream socket bound to a free loopback port (not yet listening); *port tells which.
inline int BindLoopback(int* port)
{
    const int fd = BindLoopbackAt(0);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

class LoopbackListener {
public:
    explicit LoopbackListener(int backlog) : fd_(BindLoopback(&port_)) { ::listen(fd_, backlog); }
    ~LoopbackListener() { ::close(fd_); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    // A connection taken within `wait` (its descriptor, the caller's to close); -1 when none came,
    // so that a serving loop can look at its stop flag between calls.
    int Accept(std::chrono::milliseconds wait) const
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(wait.count())) <= 0)
            return -1;
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int port_ = 0;  // before fd_, which fills it
    int fd_;
};

}  // namespace ovp::test
