// Copy-data to a window of another process against the plainest transfer two processes can make: a
// socketpair where one process writes the bytes and the other reads them and answers 8 bytes,
// measured in the same run at the same sizes. Both cross a process boundary and wait for an answer,
// as copy-data does. The baseline waits the way copy-data waits, through the same SocketWait: each
// side looks for the socket a bounded while under the window core's spin rules, then sleeps in
// poll() (BM_SocketpairSpinThenBlock); the socketpair that blocks in read() at once stays as a
// second line (BM_SocketpairBlockAtOnce). A receiving window in a Qt event loop (as the user
// interface's) is measured against a socketpair whose receiver waits in a Qt event loop too
// (BM_CopyDataToQtLoopProcess against BM_SocketpairToQtLoop). Every receiving process lives for
// the whole run, one per size and kind, as copy-data's receiving window does. The goal: copy-data moves at least
// 0.7x the bytes per second of the baseline that waits the same way. Counters per operation:
// cpu_us (this process), peer_us (the receiving process), cores (both over wall time).
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/support/CpuMeter.h"

#include "platform/ipc/CrossProcess.h"
#include "platform/ipc/SocketWait.h"
#include "platform/process/ProcessControl.h"
#include "platform/process/ProgramFolder.h"
#include "platform/window/Window.h"

namespace {

using namespace ovp;
using namespace std::chrono_literals;

const std::string kTitle = "ipc bench receiver";

// Waits until fd is ready: with sameWait, the way copy-data's sockets wait (SocketWait: a
// bounded look under the window core's spin rules, then poll()); else read() and write() block at
// once.
void WaitReady(int fd, short events)
{
    const auto start = ipc::SocketWait::Clock::now();
    if (ipc::SocketWait::Spin(fd, events, start, ipc::SocketWait::Clock::time_point::max()))
        return;
    pollfd p{fd, events, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {}
    ipc::SocketWait::Blocked(start);
}

bool ReadAll(int fd, char* p, std::size_t n, bool sameWait = false)
{
    while (n) {
        // As copy-data's sockets: read what is there, wait only when nothing is.
        ssize_t r = ::recv(fd, p, n, sameWait ? MSG_DONTWAIT : 0);
        if (r < 0 && sameWait && errno == EAGAIN) {
            WaitReady(fd, POLLIN);
            continue;
        }
        if (r <= 0)
            return false;
        p += r;
        n -= std::size_t(r);
    }
    return true;
}

bool WriteAll(int fd, const char* p, std::size_t n, bool sameWait = false)
{
    while (n) {
        // As copy-data's sender: write what fits, wait only when nothing does.
        ssize_t r = ::send(fd, p, n, sameWait ? MSG_DONTWAIT : 0);
        if (r < 0 && sameWait && errno == EAGAIN) {
            WaitReady(fd, POLLOUT);
            continue;
        }
        if (r <= 0)
            return false;
        p += r;
        n -= std::size_t(r);
    }
    return true;
}

// A receiving peer process and the socket to it, kept for the whole run: copy-data keeps its
// receiving window's process and its pooled connection across repetitions, and so does its
// baseline, one peer per size and kind, so that no repetition pays for a fresh process (its first
// transfers, its memory) on one side only.
struct SocketPeer {
    int fd = -1;
    pid_t pid = 0;
    ~SocketPeer()
    {
        if (fd >= 0)
            ::close(fd);  // the peer's read ends, and so does the peer
        if (pid > 0)
            WaitForProcess(pid, 10s);
    }
};

// Blocks of `size` bytes to the peer, each answered with 8 bytes.
void TimeTransfers(benchmark::State& state, const SocketPeer& peer, std::size_t size, bool sameWait)
{
    const std::string data(size, 'x');
    auto transfer = [&] {
        std::uint64_t answer = 0;
        WriteAll(peer.fd, data.data(), size, sameWait);
        ReadAll(peer.fd, reinterpret_cast<char*>(&answer), sizeof answer, sameWait);
        benchmark::DoNotOptimize(answer);
    };
    transfer();  // one first, untimed, as for copy-data (it also says the receiver runs)
    ovbench::CpuMeter cpu(peer.pid);
    for (auto _ : state)
        transfer();
    cpu.report(state);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

std::unique_ptr<SocketPeer> ForkedPeer(std::size_t size, bool sameWait)
{
    auto peer = std::make_unique<SocketPeer>();
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    std::string buf(size, '\0');
    peer->pid = ::fork();
    if (peer->pid == 0) {
        // Only reads and writes here: the parent may have had threads when it forked.
        ::close(fds[0]);
        const std::uint64_t answer = size;
        while (ReadAll(fds[1], buf.data(), size, sameWait) &&
               WriteAll(fds[1], reinterpret_cast<const char*>(&answer), sizeof answer)) {}
        ::_exit(0);
    }
    ::close(fds[1]);
    peer->fd = fds[0];
    return peer;
}

// The peer of a kind and size, made on first use.
SocketPeer& Peer(int kind, std::size_t size, std::unique_ptr<SocketPeer> (*make)(std::size_t, bool), bool sameWait)
{
    static std::map<std::pair<int, std::size_t>, std::unique_ptr<SocketPeer>> peers;
    auto& p = peers[{kind, size}];
    if (!p)
        p = make(size, sameWait);
    return *p;
}

void Socketpair(benchmark::State& state, bool sameWait)
{
    const auto size = std::size_t(state.range(0));
    TimeTransfers(state, Peer(sameWait ? 1 : 0, size, ForkedPeer, sameWait), size, sameWait);
}

void BM_SocketpairSpinThenBlock(benchmark::State& state)
{
    Socketpair(state, true);
}
void BM_SocketpairBlockAtOnce(benchmark::State& state)
{
    Socketpair(state, false);
}

// The same transfer to a receiver that waits in a Qt event loop, as the user interface's windows
// do: ipc_peer --socketpair-qt reads the blocks as a socket notifier of its loop reports them,
// and after each answer looks for the next block a bounded while under the window core's spin
// rules (SocketWait) before it goes back to its loop. The sender waits through SocketWait, as
// copy-data's sender does.
std::unique_ptr<SocketPeer> QtLoopPeer(std::size_t size, bool)
{
    auto peer = std::make_unique<SocketPeer>();
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    const int childEnd = ::dup(fds[1]);  // without close-on-exec: the child's own
    ::close(fds[1]);
    const std::string program = (ProgramFolder() / "ipc_peer").string();
    const std::string fdArg = std::to_string(childEnd), sizeArg = std::to_string(size);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--socketpair-qt"),
                    const_cast<char*>(fdArg.c_str()), const_cast<char*>(sizeArg.c_str()), nullptr};
    if (::posix_spawn(&peer->pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        peer->pid = 0;
    ::close(childEnd);
    peer->fd = fds[0];
    return peer;
}

void BM_SocketpairToQtLoop(benchmark::State& state)
{
    const auto size = std::size_t(state.range(0));
    SocketPeer& peer = Peer(2, size, QtLoopPeer, true);
    if (!peer.pid) {
        state.SkipWithError("ipc_peer did not start");
        return;
    }
    TimeTransfers(state, peer, size, true);
}

// The receiving window lives in a process of its own: the test helper ipc_peer, which answers
// copy-data code 6 with the number of bytes it got; in its own message loop, or in a Qt event loop.
class Receiver {
public:
    Receiver(bool qtLoop, std::size_t size)
    {
        static const bool folder = [] {
            char dir[] = "/tmp/ovbench-XXXXXX";
            if (::mkdtemp(dir))
                ::setenv("XDG_RUNTIME_DIR", dir, 1);
            return true;
        }();
        (void)folder;
        const std::string title = kTitle + (qtLoop ? " qt " : " ") + std::to_string(size);
        std::vector<std::string> args{title, "OV-BENCH"};
        if (qtLoop)
            args.push_back("--qt");
        pid_ = StartProgram(ProgramFolder() / "ipc_peer", args);
        for (int i = 0; i < 2000 && !hwnd_ && pid_; ++i) {
            hwnd_ = FindPublishedWindow("OV-BENCH", title);
            if (!hwnd_)
                std::this_thread::sleep_for(5ms);
        }
    }
    ~Receiver()
    {
        TerminateProcess(pid_);
        WaitForProcess(pid_, 10s);
    }
    Hwnd hwnd() const { return hwnd_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    Hwnd hwnd_;
};

// One receiving process per loop and size, for the whole run, as the baselines' peers.
Receiver& SharedReceiver(bool qtLoop, std::size_t size)
{
    static std::map<std::pair<bool, std::size_t>, std::unique_ptr<Receiver>> receivers;
    auto& r = receivers[{qtLoop, size}];
    if (!r)
        r = std::make_unique<Receiver>(qtLoop, size);
    return *r;
}

void CopyData(benchmark::State& state, bool qtLoop)
{
    const auto size = std::size_t(state.range(0));
    Receiver& receiver = SharedReceiver(qtLoop, size);
    if (!receiver.hwnd()) {
        state.SkipWithError("ipc_peer (built with the tests) did not come up");
        return;
    }
    std::string data(size, 'x');
    // One transfer first, untimed: the first of a size pays for the connection and for fresh
    // memory on both sides (up to a tenth of a second here), which a single timed iteration at a
    // short minimum time would report as the rate.
    if (LRESULT r = 0; !SendCopyData(receiver.hwnd(), {}, 6, data, 10s, &r) || r != LRESULT(size)) {
        state.SkipWithError("copy-data failed");
        return;
    }
    ovbench::CpuMeter cpu(receiver.pid());
    for (auto _ : state) {
        LRESULT r = 0;
        if (!SendCopyData(receiver.hwnd(), {}, 6, data, 10s, &r) || r != LRESULT(size)) {
            state.SkipWithError("copy-data failed");
            break;
        }
    }
    cpu.report(state);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void BM_CopyDataToAnotherProcess(benchmark::State& state)
{
    CopyData(state, false);
}
void BM_CopyDataToQtLoopProcess(benchmark::State& state)
{
    CopyData(state, true);
}

BENCHMARK(BM_SocketpairBlockAtOnce)->Arg(4096)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_SocketpairSpinThenBlock)->Arg(4096)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_CopyDataToAnotherProcess)->Arg(4096)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_SocketpairToQtLoop)->Arg(4096)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_CopyDataToQtLoopProcess)->Arg(4096)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
