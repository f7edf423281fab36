#pragma once
// A loopback port nothing listens on now, for a peer a test or benchmark starts on ports of its own.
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
        if (const int fd = BindLoopbackAt(port); fd >= 0) {
            ::close(fd);
            return port;
        }
    }
}

}  // namespace ovp::test
