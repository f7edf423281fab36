/*
 * Probes a list of ports with parallel non-blocking connects and remembers the chosen port for the
 * process. Probe starts all the connects, then checks them in rounds of about 50 ms, handling
 * window messages between rounds, until one succeeds, none is pending or the time is up. The
 * fallback port is cached like a found one, so ClearCache must run before a new probe can take
 * place.
 */
#include "brokerapi/connection/PortProber.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/os/UniqueFd.h"
#include "platform/window/Window.h"

namespace vexa {
namespace {

std::atomic<int> gCachedPort{-1};

struct Probe {
    int port = 0;
    ovp::UniqueFd fd;
    int result = -1;  // -1 pending, 0 failed, 1 connected
};

}  // namespace

void PortProber::ClearCache()
{
    gCachedPort = -1;
}
int PortProber::Cached()
{
    return gCachedPort;
}

int PortProber::Probe(const std::string& address, int callerPort, const std::vector<int>& ports, int timeoutMs)
{
    // The cached port is returned whatever address and port list are passed, even if they differ
    // from those of the run that stored it.
    if (int cached = gCachedPort; cached != -1)
        return cached;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    if (ports.empty() || inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        gCachedPort = callerPort;
        return callerPort;
    }
    // The qualified name is needed because, inside this class, plain Probe means the member
    // function.
    std::vector<vexa::Probe> probes(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        auto& p = probes[i];
        p.port = ports[i];
        p.fd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!p.fd) {
            p.result = 0;
            continue;
        }
        sa.sin_port = htons(std::uint16_t(p.port));
        // A connect under way reports EINPROGRESS and stays at -1 for the rounds below; other
        // errors settle the probe as failed at once.
        if (::connect(p.fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
            p.result = 1;
        } else if (errno != EINPROGRESS) {
            p.result = 0;
        }
        if (p.result != -1)
            p.fd.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto start = std::chrono::steady_clock::now();
    int found = -1;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Collect the connects that finished since the last round.
        for (auto& p : probes) {
            if (p.result != -1 || !p.fd)
                continue;
            pollfd pfd{p.fd.get(), POLLOUT, 0};
            // Poll does not wait here. A socket becomes ready both when its connect succeeds and
            // when it fails, so SO_ERROR has to tell the two apart.
            if (::poll(&pfd, 1, 0) == 1) {
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(p.fd.get(), SOL_SOCKET, SO_ERROR, &err, &len);
                p.result = err == 0 ? 1 : 0;
                p.fd.reset();
            }
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs))
            break;
        bool pending = false;
        for (const auto& p : probes) {
            // List order decides only among connects already finished: if the second port has
            // connected while the first is still pending, the second is taken.
            if (p.result == 1) {
                found = p.port;
                break;
            }
            pending |= p.result == -1;
        }
        if (found != -1 || !pending)
            break;
        ovp::PumpOneMessage();
    }
    probes.clear();  // closes the connects still pending
    const int port = found != -1 ? found : callerPort;
    gCachedPort = port;
    return port;
}

}  // namespace vexa
