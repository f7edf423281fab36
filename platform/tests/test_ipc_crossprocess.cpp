// Windows of two processes: found by title, copy-data, posts and broadcasts, and the endpoint's
// refusals (another user, malformed frames, forged senders, private messages not let in).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "IpcTestSupport.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/ipc/IpcEndpoint.h"
#include "platform/ipc/IpcFrame.h"
#include "platform/os/UniqueFd.h"
#include "platform/process/ProcessControl.h"
#include "platform/window/Window.h"

using namespace ovp;
using namespace std::chrono_literals;

namespace {

const bool kPrivateFolder = ovtest::UsePrivateRuntimeFolder();

constexpr UINT kExitHandshake = 0x859;
const std::string kUiTitle = "오르반트레이더V1.5";
const std::string kEngineTitle = "오르반트레이더V1.5(77)";

std::uint64_t Fnv64(std::uint64_t h, std::string_view bytes)
{
    for (unsigned char c : bytes)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// A window of the test thread that keeps the copy-data it receives and answers 42.
class Inbox : public Window {
public:
    std::vector<std::pair<WPARAM, std::string>> received;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg != WM_COPYDATA)
            return Window::WindowProc(msg, wParam, lParam);
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        received.emplace_back(cds->dwData, std::string(static_cast<const char*>(cds->lpData), cds->cbData));
        return 42;
    }
};

struct Peer {
    pid_t pid = 0;
    Hwnd hwnd;
};

class CrossProcess : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (pid_t pid : started_) {
            TerminateProcess(pid);
            WaitForProcess(pid, 10s);
        }
    }

    // qtLoop: the peer's window waits in a Qt event loop instead of its own loop.
    Peer StartPeer(const std::string& title, const std::string& className, const std::string& registered = {},
                   bool qtLoop = false)
    {
        std::vector<std::string> args{title, className};
        if (!registered.empty())
            args.push_back(registered);
        if (qtLoop)
            args.push_back("--qt");
        Peer peer;
        peer.pid = StartProgram(ovtest::HelperPath("ipc_peer"), args);
        EXPECT_NE(peer.pid, 0);
        started_.push_back(peer.pid);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!peer.hwnd && std::chrono::steady_clock::now() < deadline) {
            for (const auto& w : EnumPublishedWindows(className, title))
                if (w.hwnd.pid() == std::uint32_t(peer.pid))
                    peer.hwnd = w.hwnd;
            if (!peer.hwnd)
                std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(peer.hwnd) << "the peer's window was never published";
        return peer;
    }

    static LRESULT Ask(Hwnd peer, WPARAM code, std::string_view bytes = {})
    {
        LRESULT r = -1;
        EXPECT_TRUE(SendCopyData(peer, {}, code, bytes, 10s, &r));
        return r;
    }

    void OneMegabyteInPieces(Peer engine);

    static std::filesystem::path SocketOf(pid_t pid) { return ipc::IpcEndpoint::get()->socketPath(std::uint32_t(pid)); }

    std::vector<pid_t> started_;
};

// In both the peer's own message loop and a Qt event loop (whose thread then reads the connection
// itself after the first piece).
TEST_F(CrossProcess, OneMegabyteInPiecesArrivesWholeAndInOrderWithTheResults)
{
    for (bool qtLoop : {false, true}) {
        SCOPED_TRACE(qtLoop ? "Qt event loop" : "own message loop");
        OneMegabyteInPieces(StartPeer(kEngineTitle + (qtLoop ? "Qt" : ""), "OV-ENGINE", {}, qtLoop));
    }
}

void CrossProcess::OneMegabyteInPieces(Peer engine)
{
    ASSERT_TRUE(engine.hwnd);
    Inbox self;
    ASSERT_TRUE(self.Create(kUiTitle, "OV-UI"));

    std::string data(1 << 20, '\0');
    std::mt19937 random(2027);
    for (auto& c : data)
        c = char(random());
    std::uint64_t digest = 0xcbf29ce484222325ull;
    std::uint32_t pieces = 0;
    for (std::size_t at = 0; at < data.size(); at += 4096) {
        std::string_view piece(data.data() + at, std::min<std::size_t>(4096, data.size() - at));
        LRESULT r = 0;
        ASSERT_TRUE(SendCopyData(engine.hwnd, self.handle(), 2027, piece, 10s, &r)) << "piece " << pieces;
        ++pieces;
        const auto expected = (std::uint64_t(pieces) << 32) | std::uint32_t(Fnv64(0xcbf29ce484222325ull, piece));
        ASSERT_EQ(std::uint64_t(r), expected) << "piece " << pieces << " arrived out of order or damaged";
        digest = Fnv64(digest, piece);
    }
    EXPECT_EQ(pieces, 256u);
    EXPECT_EQ(Ask(engine.hwnd, 2), LRESULT(data.size()));
    EXPECT_EQ(Ask(engine.hwnd, 1), LRESULT(digest & 0x7fffffffffffffffull));

    // The peer's handler sends back to our window while we wait for it: we serve it meanwhile.
    LRESULT r = 0;
    ASSERT_TRUE(SendCopyData(engine.hwnd, self.handle(), 3, "echo", 10s, &r));
    EXPECT_EQ(r, 42);
    ASSERT_EQ(self.received.size(), 1u);
    EXPECT_EQ(self.received[0], (std::pair<WPARAM, std::string>{4, "echo"}));
}

TEST_F(CrossProcess, HandlesOfAnotherProcessWorkWithTheWindowCallsAndPrivateMessagesNeedItsConsent)
{
    Peer engine = StartPeer(kEngineTitle, "OV-ENGINE");
    ASSERT_TRUE(engine.hwnd);
    EXPECT_TRUE(IsWindow(engine.hwnd));
    EXPECT_FALSE(IsWindow(Hwnd::make(engine.hwnd.pid(), engine.hwnd.serial() + 100)));

    COPYDATASTRUCT cds{6, 5, "bytes"};
    EXPECT_EQ(SendMessage(engine.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 5);
    EXPECT_FALSE(PostMessage(engine.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
    // A private message the peer did not let in might carry one of our pointers: refused.
    EXPECT_FALSE(PostMessage(engine.hwnd, WM_USER + 7, 1, 2));
    LRESULT r = 0;
    EXPECT_FALSE(SendMessageTimeout(engine.hwnd, WM_USER + 7, 1, 2, 5s, &r));

    // The exit handshake is let in: the peer ends its loop and exits.
    EXPECT_TRUE(PostMessage(engine.hwnd, kExitHandshake, 0, 0));
    int code = -1;
    ASSERT_TRUE(WaitForProcess(engine.pid, 10s, &code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(IsWindow(engine.hwnd));
    EXPECT_FALSE(SendCopyData(engine.hwnd, {}, 6, "late", 2s));
}

TEST_F(CrossProcess, FindsByExactNamesNewestFirstAndForgetsProcessesThatDie)
{
    Peer first = StartPeer(kEngineTitle, "#HNXCS_CLASS_NAME");
    Peer second = StartPeer(kEngineTitle, "#HNXCS_CLASS_NAME");
    Peer ui = StartPeer(kUiTitle, "OV-UI");
    ASSERT_TRUE(first.hwnd && second.hwnd && ui.hwnd);
    Window local;
    ASSERT_TRUE(local.Create("#HNXCS_WND_NAME", "#HNXCS_CLASS_NAME"));
    ASSERT_TRUE(PublishWindow(local));

    struct Case {
        std::string className, title;
        Hwnd expected;
    } cases[] = {
        {"", kUiTitle, ui.hwnd},
        {"", kEngineTitle, second.hwnd},  // the newer of two
        {"#HNXCS_CLASS_NAME", kEngineTitle, second.hwnd},
        {"OV-UI", kEngineTitle, {}},
        {"", "오르반트레이더V1.5(7)", {}},
        {"", "오르반트레이더V1.", {}},
        {"#hnxcs_class_name", "", {}},  // exact, case included
        {"#HNXCS_CLASS_NAME", "#HNXCS_WND_NAME", local.handle()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindPublishedWindow(c.className, c.title), c.expected) << c.className << " / " << c.title;
    EXPECT_EQ(CountPublishedWindows("#HNXCS_CLASS_NAME"), 3);

    ::kill(second.pid, SIGKILL);
    ASSERT_TRUE(WaitForProcess(second.pid, 10s));
    EXPECT_EQ(FindPublishedWindow("", kEngineTitle), first.hwnd);
    EXPECT_EQ(CountPublishedWindows("#HNXCS_CLASS_NAME"), 2);
    EXPECT_FALSE(std::filesystem::exists(SocketOf(second.pid))) << "a dead process's socket stays behind";

    local.Destroy();
    EXPECT_EQ(CountPublishedWindows("#HNXCS_CLASS_NAME"), 1);
}

TEST_F(CrossProcess, BroadcastOfARegisteredMessageReachesThePublishedWindowsOfOtherProcesses)
{
    const std::string name = "CommAgentRestart";
    Peer a = StartPeer("peer A", "OV-PEER", name);
    Peer b = StartPeer("peer B", "OV-PEER", name);
    ASSERT_TRUE(a.hwnd && b.hwnd);
    Inbox self;
    ASSERT_TRUE(self.Create("broadcaster", "OV-TEST"));
    const UINT msg = RegisterWindowMessage(name);
    ASSERT_NE(msg, 0u);

    EXPECT_EQ(BroadcastMessage(msg, self.handle().toWParam(), 0), 2);
    detail::WaitServingSends([&] { return self.received.size() >= 2; }, 20s);
    std::vector<std::string> titles;
    for (const auto& [code, bytes] : self.received) {
        EXPECT_EQ(code, 5u);
        titles.push_back(bytes);
    }
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"peer A", "peer B"}));
}

// Connects to an endpoint as this process, without the client's help.
UniqueFd RawConnect(const std::filesystem::path& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return {};
    return fd;
}

std::string Frame(std::uint32_t magic, std::uint16_t kind, std::uint32_t bodyLength, std::string_view body)
{
    ipc::FrameHeader h;
    h.magic = magic;
    h.kind = kind;
    h.bodyLength = bodyLength;
    return std::string(ipc::BytesOf(h)) + std::string(body);
}

// True when the endpoint hangs up on us within a few seconds: end of stream, or a reset when it
// closed with our unread bytes still queued.
bool HungUp(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0)
        return false;
    char c;
    ssize_t n = ::recv(fd, &c, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

TEST_F(CrossProcess, APeerSendingAMalformedFrameIsDroppedAndTheOthersAreStillServed)
{
    Peer engine = StartPeer(kEngineTitle, "OV-ENGINE");
    ASSERT_TRUE(engine.hwnd);
    // Another client with a connection open all along.
    UniqueFd bystander = RawConnect(SocketOf(engine.pid));
    ASSERT_TRUE(bystander);

    auto copyData = [&](std::uint64_t sender, std::string_view payload) {
        ipc::CopyDataHead head{engine.hwnd.value, sender, 6};
        return std::string(ipc::BytesOf(head)) + std::string(payload);
    };
    const auto kCopy = std::uint16_t(ipc::FrameKind::CopyData);
    const auto kList = std::uint16_t(ipc::FrameKind::ListWindows);
    ipc::ListQueryHead lying{4000, 0};
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"wrong magic", Frame(0x12345678, kCopy, 4, "abcd")},
        {"unknown kind", Frame(ipc::kFrameMagic, 77, 0, "")},
        {"a reply where a request belongs", Frame(ipc::kFrameMagic, 100, 0, "")},
        {"body over the limit", Frame(ipc::kFrameMagic, kCopy, std::uint32_t(ipc::kMaxFrameBody + 1), "")},
        {"copy-data shorter than its head", Frame(ipc::kFrameMagic, kCopy, 8, "12345678")},
        {"list query longer than its body", Frame(ipc::kFrameMagic, kList, 8, ipc::BytesOf(lying))},
        {"sender handle of another process",
         Frame(ipc::kFrameMagic, kCopy, 27, copyData(Hwnd::make(1, 1).value, "xxx"))},
        {"stream ends inside a frame", Frame(ipc::kFrameMagic, kCopy, 100, "short")},
    };
    for (const auto& c : cases) {
        UniqueFd fd = RawConnect(SocketOf(engine.pid));
        ASSERT_TRUE(fd) << c.what;
        ASSERT_EQ(::send(fd.get(), c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), ssize_t(c.bytes.size())) << c.what;
        if (std::string_view(c.what) == "stream ends inside a frame")
            ::shutdown(fd.get(), SHUT_WR);
        EXPECT_TRUE(HungUp(fd.get())) << c.what << ": the connection was kept";
    }

    // The bystander's connection is still served, and so are new ones.
    std::string ok = Frame(ipc::kFrameMagic, kCopy, 24 + 3, copyData(0, "abc"));
    ASSERT_EQ(::send(bystander.get(), ok.data(), ok.size(), MSG_NOSIGNAL), ssize_t(ok.size()));
    char reply[sizeof(ipc::FrameHeader) + sizeof(ipc::ResultBody)];
    ASSERT_EQ(::recv(bystander.get(), reply, sizeof reply, MSG_WAITALL), ssize_t(sizeof reply));
    ipc::ResultBody result;
    std::memcpy(&result, reply + sizeof(ipc::FrameHeader), sizeof result);
    EXPECT_EQ(result.status, 0u);
    EXPECT_EQ(result.value, 3);
    EXPECT_EQ(Ask(engine.hwnd, 6, "four"), 4);
}

// Connections held open by another process of this user: a child that opens `count` connections
// to the socket and keeps them until it is killed.
pid_t HoldConnections(const std::filesystem::path& socket, int count)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        for (int i = 0; i < count; ++i) {
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        }
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    return child;
}

// Asks the endpoint on a new connection whether one of its windows exists; true when it answered
// within the time.
bool AnsweredOnANewConnection(const std::filesystem::path& socket, Hwnd target, std::chrono::milliseconds within)
{
    UniqueFd fd = RawConnect(socket);
    if (!fd)
        return false;
    ipc::TargetBody body{target.value};
    const std::string frame =
        Frame(ipc::kFrameMagic, std::uint16_t(ipc::FrameKind::IsWindow), sizeof body, ipc::BytesOf(body));
    if (::send(fd.get(), frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size()))
        return false;
    pollfd p{fd.get(), POLLIN, 0};
    if (::poll(&p, 1, int(within.count())) <= 0)
        return false;
    char reply[sizeof(ipc::FrameHeader) + sizeof(ipc::ResultBody)];
    return ::recv(fd.get(), reply, sizeof reply, MSG_WAITALL) == ssize_t(sizeof reply);
}

long ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

struct ConnectionLimits : ::testing::Test {
    void TearDown() override
    {
        // The connections' threads see their ends and finish before the next test (or the
        // sanitizers' checks at exit) runs.
        ipc::IpcEndpoint::SetConnectionLimitsForTesting(60s, 5s);
        for (int i = 0; i < 500 && ipc::IpcEndpoint::get()->openConnections() > 0; ++i)
            std::this_thread::sleep_for(10ms);
    }
};

// Idle connections of other processes (of this user) held open by the dozen must not lock every
// newcomer out: the one idle longest makes room.
TEST_F(ConnectionLimits, IdleConnectionsDoNotLockNewcomersOut)
{
    ipc::IpcEndpoint* endpoint = ipc::IpcEndpoint::get();
    ASSERT_TRUE(endpoint);
    ipc::IpcEndpoint::SetConnectionLimitsForTesting(600s, 5s);
    const auto socket = endpoint->socketPath(std::uint32_t(::getpid()));
    std::vector<pid_t> holders;
    for (int i = 0; i < 5; ++i)
        holders.push_back(HoldConnections(socket, 16));
    // The endpoint takes them in (the first ones fill it, the rest push idle ones out) and each
    // connection's thread comes to wait for its request: only then is one idle to make room. A
    // fixed pause was too short where the threads start slowly.
    for (int i = 0; i < 2000 && endpoint->idleConnections() < std::size_t(ipc::IpcEndpoint::kMaxConnections); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(endpoint->idleConnections(), std::size_t(ipc::IpcEndpoint::kMaxConnections));
    EXPECT_TRUE(AnsweredOnANewConnection(socket, Hwnd::make(std::uint32_t(::getpid()), 1), 5s))
        << "a newcomer was locked out";
    for (pid_t pid : holders) {
        ::kill(pid, SIGKILL);
        WaitForProcess(pid, 10s);
    }
}

// A connection that says nothing is closed after the idle limit; one that trickles a frame in is
// closed at the frame's deadline, however short each gap between its bytes.
TEST_F(ConnectionLimits, SilentAndTricklingConnectionsAreClosed)
{
    ipc::IpcEndpoint* endpoint = ipc::IpcEndpoint::get();
    ASSERT_TRUE(endpoint);
    const auto socket = endpoint->socketPath(std::uint32_t(::getpid()));
    ipc::IpcEndpoint::SetConnectionLimitsForTesting(300ms, 800ms);
    UniqueFd silent = RawConnect(socket);
    ASSERT_TRUE(silent);
    EXPECT_TRUE(HungUp(silent.get()));

    ipc::IpcEndpoint::SetConnectionLimitsForTesting(600s, 800ms);
    UniqueFd trickle = RawConnect(socket);
    ASSERT_TRUE(trickle);
    const std::string head =
        Frame(ipc::kFrameMagic, std::uint16_t(ipc::FrameKind::CopyData), std::uint32_t(ipc::kMaxCopyDataBytes), "");
    ASSERT_EQ(::send(trickle.get(), head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
    int sent = 0;
    bool dropped = false;
    for (; sent < 40 && !dropped; ++sent) {
        char byte = 'x';
        if (::send(trickle.get(), &byte, 1, MSG_NOSIGNAL) != 1) {
            dropped = true;
            break;
        }
        pollfd p{trickle.get(), POLLIN, 0};
        if (::poll(&p, 1, 100) > 0)
            dropped = true;  // the endpoint's end of the connection
    }
    EXPECT_TRUE(dropped) << "a frame trickled in byte by byte was kept for " << sent * 100 << " ms";
    EXPECT_LT(sent, 25) << "the frame outlived its deadline";
}

// A frame that announces megabytes and sends a few bytes costs the few bytes, not the megabytes.
TEST_F(ConnectionLimits, BodyMemoryGrowsWithTheBytesThatArrived)
{
    ipc::IpcEndpoint* endpoint = ipc::IpcEndpoint::get();
    ASSERT_TRUE(endpoint);
    ipc::IpcEndpoint::SetConnectionLimitsForTesting(600s, 20s);
    const auto socket = endpoint->socketPath(std::uint32_t(::getpid()));
    const long before = ResidentBytes();
    std::vector<UniqueFd> open;
    constexpr int kConnections = 12;
    for (int i = 0; i < kConnections; ++i) {
        UniqueFd fd = RawConnect(socket);
        ASSERT_TRUE(fd);
        const std::string head = Frame(ipc::kFrameMagic, std::uint16_t(ipc::FrameKind::CopyData),
                                       std::uint32_t(ipc::kMaxCopyDataBytes), std::string(1024, 'm'));
        ASSERT_EQ(::send(fd.get(), head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
        open.push_back(std::move(fd));
    }
    std::this_thread::sleep_for(500ms);  // every connection's thread has read what came
    const long grown = ResidentBytes() - before;
    EXPECT_LT(grown, long(kConnections * ipc::kMaxCopyDataBytes / 4))
        << "resident memory grew by " << grown / (1 << 20) << " MiB for " << kConnections << " KiB received";
}

// A window on a thread of its own, waiting in its own loop, that answers copy-data with the size
// plus 1000 and notes the thread each handler ran on.
struct LoopThreadWindow {
    static constexpr UINT kQuit = WM_APP + 77;
    class Counter : public Window {
    public:
        std::atomic<int> offThread{0};
        std::thread::id owner;

    protected:
        LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
        {
            if (msg == kQuit)
                PostQuitMessage(0);
            if (msg != WM_COPYDATA)
                return Window::WindowProc(msg, wParam, lParam);
            if (std::this_thread::get_id() != owner)
                offThread.fetch_add(1);
            return LRESULT(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->cbData) + 1000;
        }
    };
    Counter window;
    std::atomic<Hwnd> hwnd{Hwnd{}};
    std::thread thread;

    explicit LoopThreadWindow(const char* title)
    {
        thread = std::thread([this, title] {
            window.owner = std::this_thread::get_id();
            hwnd.store(window.Create(title));
            RunMessageLoop();
            window.Destroy();
        });
        while (!hwnd.load())
            std::this_thread::sleep_for(1ms);
    }
    void Stop()
    {
        if (!thread.joinable())
            return;
        PostMessage(hwnd.load(), kQuit);
        thread.join();
    }
    ~LoopThreadWindow() { Stop(); }
};

// One request on a raw connection: status and value of the answer, or nullopt when the endpoint
// hung up.
std::optional<std::pair<std::uint32_t, std::int64_t>> RawRequest(int fd, std::uint16_t kind, std::string_view body)
{
    const std::string frame = Frame(ipc::kFrameMagic, kind, std::uint32_t(body.size()), body);
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size()))
        return std::nullopt;
    char reply[sizeof(ipc::FrameHeader) + sizeof(ipc::ResultBody)];
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0 || ::recv(fd, reply, sizeof reply, MSG_WAITALL) != ssize_t(sizeof reply))
        return std::nullopt;
    ipc::ResultBody result;
    std::memcpy(&result, reply + sizeof(ipc::FrameHeader), sizeof result);
    return std::make_pair(result.status, result.value);
}

std::string CopyDataBody(Hwnd target, Hwnd sender, std::string_view payload)
{
    ipc::CopyDataHead head{target.value, sender.value, 6};
    return std::string(ipc::BytesOf(head)) + std::string(payload);
}

// The window's thread reads the connection itself once a request for its window came (no hop
// through the connection's thread): on one connection, requests for windows of two threads, a
// question for the endpoint, a large body arriving in parts, a window whose thread leaves its loop
// and ends, and a forged sender; every handler runs on its window's thread and every answer is
// right. A lent connection that goes quiet is still closed at the idle limit.
TEST_F(ConnectionLimits, AWindowsThreadReadsTheConnectionItselfAndHandsBackWhatIsNotForIt)
{
    ipc::IpcEndpoint* endpoint = ipc::IpcEndpoint::get();
    ASSERT_TRUE(endpoint);
    const auto socket = endpoint->socketPath(std::uint32_t(::getpid()));
    auto a = std::make_unique<LoopThreadWindow>("lent a");
    LoopThreadWindow b("lent b");
    const Hwnd ha = a->hwnd.load(), hb = b.hwnd.load();
    const auto kCopy = std::uint16_t(ipc::FrameKind::CopyData);
    using Answer = std::optional<std::pair<std::uint32_t, std::int64_t>>;
    auto ok = [](std::int64_t v) { return Answer(std::make_pair(0u, v)); };

    UniqueFd fd = RawConnect(socket);
    ASSERT_TRUE(fd);
    EXPECT_EQ(RawRequest(fd.get(), kCopy, CopyDataBody(ha, {}, "one")), ok(1003));
    EXPECT_EQ(RawRequest(fd.get(), kCopy, CopyDataBody(ha, {}, "two!")), ok(1004));
    EXPECT_EQ(RawRequest(fd.get(), kCopy, CopyDataBody(hb, {}, "x")), ok(1001));
    ipc::TargetBody is{ha.value};
    EXPECT_EQ(RawRequest(fd.get(), std::uint16_t(ipc::FrameKind::IsWindow), ipc::BytesOf(is)), ok(1));
    EXPECT_EQ(RawRequest(fd.get(), kCopy, CopyDataBody(ha, {}, "three")), ok(1005));
    const std::string large(3 << 20, 'L');  // more than the socket holds: read in parts
    EXPECT_EQ(RawRequest(fd.get(), kCopy, CopyDataBody(ha, {}, large)), ok(1000 + std::int64_t(large.size())));

    // A's thread leaves its loop and ends: its window is gone, the connection serves on.
    a->Stop();
    const Answer gone = RawRequest(fd.get(), kCopy, CopyDataBody(ha, {}, "late"));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->first, std::uint32_t(ipc::ResultStatus::NoWindow));
    EXPECT_EQ(RawRequest(fd.get(), kCopy, CopyDataBody(hb, {}, "yy")), ok(1002));
    EXPECT_EQ(a->window.offThread.load(), 0);
    EXPECT_EQ(b.window.offThread.load(), 0);

    // A forged sender on the connection B's thread reads: dropped.
    const std::string forged = CopyDataBody(hb, Hwnd::make(1, 1), "zz");
    const std::string frame = Frame(ipc::kFrameMagic, kCopy, std::uint32_t(forged.size()), forged);
    ASSERT_EQ(::send(fd.get(), frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    EXPECT_TRUE(HungUp(fd.get()));

    // A connection lent to B's thread that then goes quiet is closed at the idle limit.
    ipc::IpcEndpoint::SetConnectionLimitsForTesting(300ms, 5s);
    UniqueFd quiet = RawConnect(socket);
    ASSERT_TRUE(quiet);
    EXPECT_EQ(RawRequest(quiet.get(), kCopy, CopyDataBody(hb, {}, "q")), ok(1001));
    const auto since = std::chrono::steady_clock::now();
    EXPECT_TRUE(HungUp(quiet.get()));
    EXPECT_LT(std::chrono::steady_clock::now() - since, 5s);
    EXPECT_EQ(b.window.offThread.load(), 0);
}

// A window on a Qt loop's thread whose handler, reached on a connection that thread reads
// itself, runs a nested event loop: other threads' sends to that thread are still served inside
// it (the handler does not keep the loop's wake-ups to itself).
TEST_F(ConnectionLimits, ANestedLoopInAHandlerOnALentConnectionStillServesOtherThreads)
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    static constexpr UINT kPing = WM_APP + 5;
    class Nesting : public Window {
    public:
        std::atomic<bool> nested{false};
        bool pinged = false;
        QEventLoop* inner = nullptr;

    protected:
        LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
        {
            if (msg == kPing) {
                pinged = true;
                if (inner)
                    inner->quit();
                return 1;
            }
            if (msg != WM_COPYDATA)
                return Window::WindowProc(msg, wParam, lParam);
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (cds->dwData != 7)
                return 6;
            QEventLoop loop;
            inner = &loop;
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            nested.store(true);
            loop.exec();
            inner = nullptr;
            return pinged ? 77 : -1;
        }
    };
    Nesting window;
    const Hwnd hwnd = window.Create("nesting");
    ASSERT_TRUE(hwnd);
    const auto socket = ipc::IpcEndpoint::get()->socketPath(std::uint32_t(::getpid()));
    const auto kCopy = std::uint16_t(ipc::FrameKind::CopyData);
    using Answer = std::optional<std::pair<std::uint32_t, std::int64_t>>;
    Answer first, second;
    std::atomic<bool> senderDone{false};
    std::thread sender([&] {
        UniqueFd fd = RawConnect(socket);
        first = RawRequest(fd.get(), kCopy, CopyDataBody(hwnd, {}, "a"));
        ipc::CopyDataHead head{hwnd.value, 0, 7};
        second = RawRequest(fd.get(), kCopy, std::string(ipc::BytesOf(head)) + "b");
        senderDone.store(true);
    });
    LRESULT pingResult = 0;
    bool pingServed = false;
    std::thread pinger([&] {
        while (!window.nested.load() && !senderDone.load())
            std::this_thread::sleep_for(1ms);
        pingServed = SendMessageTimeout(hwnd, kPing, 0, 0, 5s, &pingResult);
    });
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        if (senderDone.load())
            wait.quit();
    });
    poll.start(5);
    QTimer::singleShot(20000, &wait, &QEventLoop::quit);
    wait.exec();
    sender.join();
    pinger.join();
    EXPECT_EQ(first, Answer(std::make_pair(0u, std::int64_t(6))));
    EXPECT_TRUE(pingServed) << "a send from another thread waited out the nested loop";
    EXPECT_EQ(second, Answer(std::make_pair(0u, std::int64_t(77))));
    window.Destroy();
}

int OpenSockets()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        auto target = std::filesystem::read_symlink(e.path(), ec);
        if (!ec && target.native().starts_with("socket:"))
            ++n;
    }
    return n;
}

// Connections kept for the next request to a process go when that process ends: a long-running
// process that meets many short-lived peers must not run out of descriptors.
TEST_F(CrossProcess, IdleConnectionsToProcessesThatEndedAreClosed)
{
    ASSERT_TRUE(ipc::IpcEndpoint::get());
    const int before = OpenSockets();
    std::vector<Peer> gone;
    for (int i = 0; i < 4; ++i)
        gone.push_back(StartPeer("short-lived " + std::to_string(i), "OV-SHORT"));
    for (const auto& p : gone) {
        ASSERT_TRUE(p.hwnd);
        EXPECT_EQ(Ask(p.hwnd, 6, "ab"), 2);
    }
    for (const auto& p : gone) {
        ::kill(p.pid, SIGKILL);
        ASSERT_TRUE(WaitForProcess(p.pid, 10s));
    }
    Peer live = StartPeer("long-lived", "OV-LONG");
    ASSERT_TRUE(live.hwnd);
    EXPECT_EQ(Ask(live.hwnd, 6, "abc"), 3);
    EXPECT_LE(OpenSockets(), before + 1) << "connections to ended processes stay open";
}

// Only this user can put files in the folder, yet one that is not what its name says (a fifo where
// a process's lock belongs) must not hold up every later search for windows.
TEST_F(CrossProcess, AFifoUnderALocksNameDoesNotHangTheSearch)
{
    Peer engine = StartPeer(kEngineTitle, "OV-ENGINE");
    ASSERT_TRUE(engine.hwnd);
    const auto folder = ipc::IpcEndpoint::get()->folder();
    const std::string fake = "4999999";  // above the largest pid Linux hands out
    const auto lock = folder / (fake + ".lock"), sock = folder / (fake + ".sock");
    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    {
        UniqueFd touch(::open(sock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    }

    std::atomic<bool> done{false};
    Hwnd found;
    std::thread search([&] {
        found = FindPublishedWindow("OV-ENGINE", kEngineTitle);
        done.store(true);
    });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    const bool inTime = done.load();
    if (!inTime)
        UniqueFd release(::open(lock.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));  // lets the search go on
    search.join();
    EXPECT_TRUE(inTime) << "the search waited on the fifo";
    EXPECT_EQ(found, engine.hwnd);
    std::filesystem::remove(lock);
    std::filesystem::remove(sock);
}

TEST_F(CrossProcess, ASenderRunningAsAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running a sender as another user needs root";
    if (!std::filesystem::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "setpriv (util-linux) is not installed";
    Peer engine = StartPeer(kEngineTitle, "OV-ENGINE");
    ASSERT_TRUE(engine.hwnd);
    const std::string socket = SocketOf(engine.pid).string();
    const std::string target = std::to_string(engine.hwnd.value);
    const std::string rogue = ovtest::HelperPath("ipc_rogue").string();

    struct Case {
        const char* what;
        std::vector<std::string> setpriv;  // empty: run as ourselves
        bool heard;
    } cases[] = {
        {"this user (the rogue itself works)", {}, true},
        {"nobody: the folder keeps it out", {"--reuid=65534", "--regid=65534", "--clear-groups"}, false},
        {"nobody past the folder: the endpoint checks the user",
         {"--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=+dac_override",
          "--ambient-caps=+dac_override"},
         false},
    };
    LRESULT bytes = Ask(engine.hwnd, 2);
    for (const auto& c : cases) {
        std::vector<std::string> args = c.setpriv;
        pid_t pid;
        if (args.empty()) {
            pid = StartProgram(rogue, {socket, target});
        } else {
            args.insert(args.end(), {rogue, socket, target});
            pid = StartProgram("/usr/bin/setpriv", args);
        }
        ASSERT_NE(pid, 0) << c.what;
        int code = -1;
        ASSERT_TRUE(WaitForProcess(pid, 20s, &code)) << c.what;
        EXPECT_EQ(code == 0, c.heard) << c.what << " (exit code " << code << ")";
        LRESULT now = Ask(engine.hwnd, 2);
        EXPECT_EQ(now - bytes, c.heard ? 5 : 0) << c.what << ": what the window received";
        bytes = now;
    }
}

}  // namespace

namespace {

// A window on a thread of its own whose copy-data handler takes its time before reading the bytes.
class SlowReader : public Window {
public:
    static constexpr UINT kStop = WM_USER + 1;
    std::atomic<bool> done{false};
    std::string seen;  // written by the owner thread before done

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == kStop) {
            PostQuitMessage(0);
            return 0;
        }
        if (msg != WM_COPYDATA)
            return Window::WindowProc(msg, wParam, lParam);
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (cds->dwData == 1)
            std::this_thread::sleep_for(300ms);
        seen.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        done.store(true);
        return LRESULT(cds->cbData);
    }
};

TEST(CopyDataInThisProcess, AHandlerOutlivingTheSendersTimeOutReadsItsOwnCopy)
{
    SlowReader reader;
    std::atomic<Hwnd> hwnd{Hwnd{}};
    std::thread owner([&] {
        hwnd.store(reader.Create("slow reader"));
        RunMessageLoop();
        reader.Destroy();
    });
    while (!hwnd.load())
        std::this_thread::sleep_for(1ms);

    LRESULT r = 0;
    ASSERT_TRUE(SendCopyData(hwnd.load(), {}, 0, "quick", -1ms, &r));
    EXPECT_EQ(r, 5);
    reader.done.store(false);

    auto bytes = std::make_unique<std::string>("read after the sender gave up");
    EXPECT_FALSE(SendCopyData(hwnd.load(), {}, 1, *bytes, 50ms, &r));
    bytes.reset();  // the handler is still asleep: it must not be reading this
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         !reader.done.load() && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(reader.done.load());
    EXPECT_EQ(reader.seen, "read after the sender gave up");

    PostMessage(hwnd.load(), SlowReader::kStop);
    owner.join();
}

}  // namespace
