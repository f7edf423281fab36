// Speed of the broker library's wire path, each against its own baseline in the same run:
//  - frame encode (encrypt, compress, lay out) and decode (decompress, decrypt) of a 4 KiB
//    payload, against raw LZO1X-1 plus raw suite-5 block encryption of the same bytes;
//  - request round trips through the library to ovsim's broker on loopback, against a plain TCP
//    echo of the same sizes; in both the caller waits in a Qt event loop, as the engine's main
//    thread does (the reply reaches the library's manager window through the loop; the echo's
//    answer through a socket notifier of the loop). Goal: at most 1.5x the echo. The echo that
//    waits the same way (BM_SameWaitTcpEcho) reads its socket in the window core's loop and the
//    caller reads through a descriptor the window core watches on its Qt loop, as the manager's
//    thread reads its request connection; the echo that blocks in recv() (BM_PlainTcpEcho) with
//    the caller's plain socket notifier stays as a second line. Counters per
//    round trip: cpu_us (the whole process, peers included: ovsim's server or the echo thread).
#include <benchmark/benchmark.h>

#include <lzo/lzo1x.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <arpa/inet.h>

#include "bench/support/CpuMeter.h"
#include "bench/support/QtBenchMain.h"
#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/connection/CSecureChannel.h"
#include "brokerapi/frames/FrameDecoder.h"
#include "brokerapi/frames/FrameEncoder.h"
#include "platform/window/Window.h"
#include "securechannel/CyphaneS.h"
#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/HandshakeResponder.h"
#include "sim/broker/SimBrokerServer.h"

using namespace vexa;

namespace {

// Fixed-width records like a quote reply: digits, blanks and a few names, as compressible as the
// broker's real traffic.
Bytes Payload(std::size_t n)
{
    Bytes out;
    const char* row = "005930삼성전자      000071500+0000001200000012345678 ";
    while (out.size() < n)
        out.insert(out.end(), row, row + std::strlen(row));
    out.resize(n);
    return out;
}

struct Session {
    BrokerIdentity id = FixtureCertificates::MakeBroker();
    CSecureChannel channel;
    Session()
    {
        const std::string ca = id.authority.CertPem();
        CY_Set_Trust_Anchor(ca.data(), int(ca.size()));
        HandshakeResponder server(id.server);
        Bytes out, next;
        auto str = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
        auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
        channel.Renew();
        channel.Hello(out);
        channel.HelloReply(bytes(*server.Answer(str(out))), "bench001", next);
        channel.IdReply(bytes(*server.Answer(str(next))), "pw", out);
        channel.PasswordReply(bytes(*server.Answer(str(out))));
        if (!channel.established())
            std::abort();
    }
};

Session& Shared()
{
    static Session s;
    return s;
}

// The baseline's own context, driven through the secure channel's exports with no wrapper.
CyphaneCtx* RawContext()
{
    static CyphaneCtx* ctx = [] {
        auto& s = Shared();
        HandshakeResponder server(s.id.server);
        CyphaneCtx* c = CY_New_Cyphane_Ctx();
        char buf[5120];
        int n = 0;
        CYSP_Client_Hello(c, buf, sizeof buf, &n);
        auto reply = *server.Answer(std::string(buf, std::size_t(n)));
        CYSP_Client_Hello_Re(c, reply.data(), int(reply.size()));
        CYSP_Client_ID(c, buf, sizeof buf, &n, "bench001", 8);
        reply = *server.Answer(std::string(buf, std::size_t(n)));
        CYSP_Client_ID_Re(c, reply.data(), int(reply.size()));
        CYSP_Client_PWD(c, buf, sizeof buf, &n, "pw      ", 8, 5);
        reply = *server.Answer(std::string(buf, std::size_t(n)));
        if (CYSP_Client_PWD_Re(c, reply.data(), int(reply.size())) != 0)
            std::abort();
        return c;
    }();
    return ctx;
}

void BM_FrameEncode4K(benchmark::State& state)
{
    auto& s = Shared();
    const Bytes data = Payload(4096);
    for (auto _ : state) {
        auto f = FrameEncoder::Encode(0x33, 1, 'E', data, &s.channel);
        benchmark::DoNotOptimize(f.wire.data());
    }
    state.SetBytesProcessed(state.iterations() * 4096);
}

void BM_RawEncryptCompress4K(benchmark::State& state)
{
    CyphaneCtx* ctx = RawContext();
    const Bytes data = Payload(4096);
    Bytes enc(5120), out(6000);
    std::unique_ptr<unsigned char[]> work(new unsigned char[LZO1X_1_MEM_COMPRESS]);
    for (auto _ : state) {
        int encLen = 0;
        CY_Block_Encrypt(ctx, enc.data(), int(enc.size()), &encLen, data.data(), int(data.size()));
        lzo_uint outLen = out.size();
        lzo1x_1_compress(enc.data(), lzo_uint(encLen), out.data(), &outLen, work.get());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * 4096);
}

void BM_FrameDecode4K(benchmark::State& state)
{
    auto& s = Shared();
    const Bytes data = Payload(4096);
    auto f = FrameEncoder::Encode(0x33, 1, 'E', data, &s.channel);
    const Bytes inner(f.wire.begin() + 1, f.wire.end() - 1);
    for (auto _ : state) {
        auto d = FrameDecoder::DecodeReply(inner, &s.channel);
        benchmark::DoNotOptimize(d->data());
    }
    state.SetBytesProcessed(state.iterations() * 4096);
}

void BM_RawDecompressDecrypt4K(benchmark::State& state)
{
    CyphaneCtx* ctx = RawContext();
    const Bytes data = Payload(4096);
    Bytes enc(5120), wirePayload(6000);
    int encLen = 0;
    CY_Block_Encrypt(ctx, enc.data(), int(enc.size()), &encLen, data.data(), int(data.size()));
    std::unique_ptr<unsigned char[]> work(new unsigned char[LZO1X_1_MEM_COMPRESS]);
    lzo_uint packed = wirePayload.size();
    lzo1x_1_compress(enc.data(), lzo_uint(encLen), wirePayload.data(), &packed, work.get());
    wirePayload.resize(packed);
    Bytes unpacked(5120), plain(5120);
    for (auto _ : state) {
        lzo_uint outLen = unpacked.size();
        lzo1x_decompress_safe(wirePayload.data(), wirePayload.size(), unpacked.data(), &outLen, nullptr);
        int plainLen = 0;
        if (CY_Block_Decrypt(ctx, plain.data(), int(plain.size()), &plainLen, unpacked.data(), int(outLen)) != 0)
            state.SkipWithError("decrypt failed");
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(state.iterations() * 4096);
}

// --- round trips ---------------------------------------------------------------------------

// The library with its manager window on the benchmark's own thread, which is the Qt GUI thread:
// the manager's queue is served by the Qt event loop that the caller waits in.
struct Loop {
    SimBrokerServer sim;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vexaapi-bench-" + std::to_string(::getpid()));
    std::unique_ptr<CCommGateWnd> manager;
    QEventLoop* waiting = nullptr;
    int replies = 0;
    Loop()
    {
        sim.Start();
        sim.SetEchoRequests(true);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n";
        manager = std::make_unique<CCommGateWnd>(dir / "VexaAPI.ini");
        manager->CreateManager();
        manager->replySink = [this](ByteView) {
            ++replies;
            if (waiting)
                waiting->quit();
        };
        if (manager->Connect(ovp::Hwnd{}, "127.0.0.1", sim.requestPort(), 1024, 3000, -1) != 1)
            std::abort();
    }
    ~Loop()
    {
        manager.reset();
        sim.Stop();
        std::filesystem::remove_all(dir);
    }
};

void BM_LibraryRoundTrip(benchmark::State& state)
{
    static Loop loop;  // one connection for all sizes
    const Bytes data = Payload(std::size_t(state.range(0)));
    std::uint8_t id = 0;
    QEventLoop events;
    ovbench::CpuMeter cpu;
    for (auto _ : state) {
        const int before = loop.replies;
        loop.manager->SendTR(0, ++id, data);
        loop.waiting = &events;
        while (loop.replies == before)
            events.exec();
        loop.waiting = nullptr;
    }
    cpu.report(state);
    state.SetItemsProcessed(state.iterations());
}

// A loopback connection to an echo thread: listen, connect (non-blocking) and accept.
struct EchoLink {
    int listener = -1, client = -1, server = -1;
    EchoLink()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(listener, 1);
        socklen_t len = sizeof sa;
        getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(client, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        server = ::accept(listener, nullptr, nullptr);
        pollfd p{client, POLLOUT, 0};
        ::poll(&p, 1, 3000);
        // As the library's connections: every send is a whole message that waits for its answer.
        int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~EchoLink()
    {
        ::close(client);
        ::close(listener);
    }
};

// The caller's side of an echo round trip: sends n bytes and runs a Qt event loop until n came
// back. With sameWait the socket is read as the manager's thread reads its request connection (a
// descriptor watched by the window core on the Qt loop's thread); else through a plain socket
// notifier.
void TimeEchoes(benchmark::State& state, int c, std::size_t n, bool sameWait)
{
    const Bytes data = Payload(n);
    Bytes back(n);
    std::size_t have = 0;
    QEventLoop events;
    auto read = [&] {
        ssize_t got;
        while (have < n && (got = ::recv(c, back.data() + have, n - have, MSG_DONTWAIT)) > 0)
            have += std::size_t(got);
        if (have >= n)
            events.quit();
    };
    ovp::Window watcher;  // binds this thread's window queue to its Qt loop
    std::unique_ptr<QSocketNotifier> readable;
    if (sameWait) {
        watcher.Create("echo caller");
        if (!ovp::detail::WatchOnThisThread(c, read, {})) {
            state.SkipWithError("the window core does not watch on this thread");
            return;
        }
    } else {
        readable = std::make_unique<QSocketNotifier>(c, QSocketNotifier::Read);
        QObject::connect(readable.get(), &QSocketNotifier::activated, &events, read);
    }
    ovbench::CpuMeter cpu;
    for (auto _ : state) {
        have = 0;
        std::size_t sent = 0;
        while (sent < n) {
            ssize_t w = ::send(c, data.data() + sent, n - sent, 0);
            if (w > 0)
                sent += std::size_t(w);
        }
        while (have < n)
            events.exec();
    }
    cpu.report(state);
    if (sameWait)
        ovp::detail::UnwatchOnThisThread(c);
    else
        readable->setEnabled(false);
    state.SetItemsProcessed(state.iterations());
}

// The echo thread waits the way the library's threads wait for a connection: in the window core's
// loop, the socket watched (a bounded spin under its rules, then poll()). The caller reads as the
// manager does. BM_PlainTcpEcho below is the echo that blocks in recv() at once.
void BM_SameWaitTcpEcho(benchmark::State& state)
{
    const std::size_t n = std::size_t(state.range(0));
    EchoLink link;
    std::thread echo([fd = link.server] {
        class Echo : public ovp::Window {
        protected:
            ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
            {
                if (msg != ovp::WM_USER)
                    return Window::WindowProc(msg, w, l);
                const int fd = int(w);
                ovp::detail::WatchOnThisThread(fd,
                                               [fd] {
                                                   char buf[65536];
                                                   ssize_t got;
                                                   while ((got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0)
                                                       ::send(fd, buf, std::size_t(got), MSG_NOSIGNAL);
                                                   if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                                                       ovp::detail::UnwatchOnThisThread(fd);
                                                       ovp::PostQuitMessage(0);
                                                   }
                                               },
                                               {});
                return 0;
            }
        } window;
        window.Create("echo");
        ovp::PostMessage(window.handle(), ovp::WM_USER, ovp::WPARAM(fd), 0);
        ovp::RunMessageLoop();
        ::close(fd);
    });
    TimeEchoes(state, link.client, n, true);
    ::shutdown(link.client, SHUT_WR);
    echo.join();
}

void BM_PlainTcpEcho(benchmark::State& state)
{
    const std::size_t n = std::size_t(state.range(0));
    EchoLink link;
    std::thread echo([c = link.server] {
        char buf[65536];
        ssize_t got;
        while ((got = ::recv(c, buf, sizeof buf, 0)) > 0)
            ::send(c, buf, std::size_t(got), 0);
        ::close(c);
    });
    TimeEchoes(state, link.client, n, false);
    ::shutdown(link.client, SHUT_WR);
    echo.join();
}

}  // namespace

BENCHMARK(BM_FrameEncode4K);
BENCHMARK(BM_RawEncryptCompress4K);
BENCHMARK(BM_FrameDecode4K);
BENCHMARK(BM_RawDecompressDecrypt4K);
BENCHMARK(BM_LibraryRoundTrip)->Arg(64)->Arg(1024)->Arg(3000)->UseRealTime();
BENCHMARK(BM_SameWaitTcpEcho)->Arg(64)->Arg(1024)->Arg(3000)->UseRealTime();
BENCHMARK(BM_PlainTcpEcho)->Arg(64)->Arg(1024)->Arg(3000)->UseRealTime();

OV_BENCHMARK_MAIN_WITH_QT()
