#pragma once
// A loopback port nothing listens on now, for a peer a test or benchmark starts on ports of its own.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "platform/testing/LoopbackListener.h"

namespace ovp::test {

// Below the range the kernel takes the local ports of outgoing connections from: a port it handed
// out for a bind to port 0 and closed may be taken by any process's next connection before the
// peer listens on it (a test's ovsim could not listen on its web port once so). A port below that
// range is only ever taken by a bind, and the one found is free when it is told. The range starts
// above the fixed ports the programs know (the broker's 20001 among them).
inline int FreeLoopbackPort()
{
    int ephemeralLow = 32768;
    if (std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range"); range)
        range >> ephemeralLow;
    const int low = 21000;
    if (ephemeralLow - low < 1000) {
        int port = 0;
        ::close(BindLoopback(&port));
        return port;
    }
    std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> in(low, ephemeralLow - 1);
    for (;;) {
        const int port = in(pick);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (free)
            return port;
    }
}

}  // namespace ovp::test
