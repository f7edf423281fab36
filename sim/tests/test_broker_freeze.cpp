// ovsim's broker frozen whole, read as raw bytes: a connect still completes (the kernel's listen
// backlog), nothing is read, answered or sent, not even the keep-alive, and the open connections
// stay open; thawed, it takes the waiting connects and reads what queued, also from a connection
// the client closed meanwhile. Its address taking each connection and closing it at once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/os/UniqueFd.h"
#include "sim/broker/SimBrokerServer.h"

namespace {

using namespace std::chrono_literals;

ovp::UniqueFd Connect(int port)
{
    ovp::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(std::uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
        return {};
    return fd;
}

// One plain frame (neither compressed nor encrypted, the last of its message).
void SendFrame(int fd, char type, const std::string& payload)
{
    const std::size_t len = payload.size() + 3;
    std::string f{'\x02', char(len >> 8), char(len & 0xFF), '\x03', '\x00', type};
    f += payload;
    f += '\x03';
    ASSERT_EQ(::send(fd, f.data(), f.size(), MSG_NOSIGNAL), ssize_t(f.size()));
}

// Bytes that arrive within `wait`; empty when none.
std::string Received(int fd, std::chrono::milliseconds wait)
{
    std::string got;
    char buf[4096];
    for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, int(wait.count())) > 0; wait = 0ms) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0)
            break;
        got.append(buf, std::size_t(n));
    }
    return got;
}

bool Recorded(const SimBrokerServer& sim, const std::string& payload)
{
    for (const auto& m : sim.Messages())
        if (m.payload == payload)
            return true;
    return false;
}

TEST(BrokerFreeze, AFrozenBrokerTakesNothingAndSaysNothingUntilItIsThawed)
{
    SimBrokerServer sim(SimBrokerOptions{.keepAliveMs = 20});
    ASSERT_TRUE(sim.Start());
    // The request connection, then the real-time one, each known by its first frame.
    auto request = Connect(sim.requestPort());
    ASSERT_TRUE(request);
    SendFrame(request.get(), 'E', "before");
    ASSERT_TRUE(sim.WaitFor([&](auto&) { return Recorded(sim, "before"); }, 3s));
    auto realTime = Connect(sim.requestPort());
    ASSERT_TRUE(realTime);
    SendFrame(realTime.get(), 'A', "IJ_|999;");
    EXPECT_NE(Received(realTime.get(), 1s), "") << "no keep-alive";

    sim.Freeze();
    Received(realTime.get(), 0ms);  // what was on its way
    auto late = Connect(sim.requestPort());
    EXPECT_TRUE(late) << "a connect to a frozen server completes in the backlog";
    SendFrame(request.get(), 'E', "queued");
    SendFrame(late.get(), 'E', "late");
    request.reset();  // the client gives up on its connection before the server reads it
    EXPECT_EQ(Received(realTime.get(), 500ms), "") << "a frozen server sent something";
    sim.SendFrame(1, 0x03, 0, 'D', "pushed");  // lost
    EXPECT_EQ(Received(realTime.get(), 200ms), "");
    EXPECT_FALSE(Recorded(sim, "queued"));
    EXPECT_FALSE(Recorded(sim, "late"));
    EXPECT_EQ(sim.Connections(1), 1) << "the real-time connection stays open";

    sim.Thaw();
    EXPECT_TRUE(sim.WaitFor([&](auto&) { return Recorded(sim, "queued") && Recorded(sim, "late"); }, 3s));
    EXPECT_NE(Received(realTime.get(), 1s), "") << "the keep-alive does not resume";
    sim.Stop();
}

// Each connection is taken and closed at once, the open one too; switched off, a connection is
// served again.
TEST(BrokerFreeze, AnAddressThatAcceptsAndClosesEndsEveryConnectionUntilSwitchedOff)
{
    SimBrokerServer sim;
    ASSERT_TRUE(sim.Start());
    auto open = Connect(sim.requestPort());
    ASSERT_TRUE(open);
    SendFrame(open.get(), 'E', "before");
    ASSERT_TRUE(sim.WaitFor([&](auto&) { return Recorded(sim, "before"); }, 3s));

    sim.SetAcceptAndClose(true);
    const auto closed = [](int fd) {
        pollfd p{fd, POLLIN, 0};
        char byte;
        return ::poll(&p, 1, 3000) > 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    };
    EXPECT_TRUE(closed(open.get())) << "the open connection stays";
    for (int i = 0; i < 3; ++i) {
        auto next = Connect(sim.requestPort());
        ASSERT_TRUE(next) << "a connect is refused";
        EXPECT_TRUE(closed(next.get())) << "connection " << i << " stays";
    }

    sim.SetAcceptAndClose(false);
    auto served = Connect(sim.requestPort());
    ASSERT_TRUE(served);
    SendFrame(served.get(), 'E', "after");
    EXPECT_TRUE(sim.WaitFor([&](auto&) { return Recorded(sim, "after"); }, 3s));
    sim.Stop();
}

}  // namespace
