// The engine's share of an order's road, against the library's bare request round trip in the
// same run:
//  - BM_EngineOrderRoundTrip: a buy packet handed to the engine's frame as the user interface's
//    copy-data would, through the dispatcher's checks and block, the library and ovsim's broker on
//    loopback, back through the reply handling and the link's sender thread to the user
//    interface's end, reassembled;
//  - BM_LibraryOrderRoundTrip: the same 84-byte block through the library's request call to the
//    data reply at a caller window.
// Both ride the same library session (set as a finished login leaves it) and the same broker;
// the platform clock is advanced between orders so the library's per-second order limit never
// paces either side.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <QCoreApplication>
#include <QEventLoop>

#include "bench/support/CpuMeter.h"

#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/base/HnxMessages.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/requests/CRequestCore.h"
#include "brokerapi/requests/LoginSession.h"
#include "brokerapi/requests/OrderSigner.h"
#include "engine/app/CMainFrame.h"
#include "engine/app/COVE1App.h"
#include "engine/tests/InProcessBroker.h"
#include "platform/clock/Clock.h"
#include "platform/window/Window.h"
#include "securechannel/CyphaneS.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reports ready and gives the same 128 bytes for any input without reading it, so signing adds
// next to nothing to either round trip.
class FixedSignature : public vexa::OrderSigner {
public:
    bool Ready() const override { return true; }
    bool Sign(vexa::ByteView, vexa::Bytes& s) override
    {
        s.assign(128, 0x5C);
        return true;
    }
};

// The user interface's end of the link: it joins the pieces and counts finished packets. Pieces
// arrive on the link's sender thread while the main thread polls the count in Pump, so the count
// is atomic and the buffer has its own mutex.
class UiEnd final : public ove::UiTransport {
public:
    ovp::Hwnd window;
    std::atomic<int> packets{0};
    bool IsWindow(ovp::Hwnd h) override { return h == window; }
    ovp::Hwnd FindUiWindow() override { return window; }
    bool SendCopyData(ovp::Hwnd, ovp::Hwnd, ovp::WPARAM, std::string_view bytes, std::chrono::milliseconds,
                      ovp::LRESULT* r) override
    {
        std::lock_guard lock(m_);
        buffer_.append(bytes);
        // A NUL ends a packet, and a piece may hold none, one or several. With "ab", NUL, "cd" in
        // the buffer, three characters go, the count rises by one, and "cd" waits for the next
        // piece.
        for (auto nul = buffer_.find('\0'); nul != std::string::npos; nul = buffer_.find('\0')) {
            buffer_.erase(0, nul + 1);
            ++packets;
        }
        if (r)
            *r = 1;
        return true;
    }

private:
    std::mutex m_;
    std::string buffer_;
};

// Counts data replies and releases what it gets, like a bare caller of the library.
class Caller final : public ovp::Window {
public:
    // Null until Rig sets it; until then replies pass through without being counted or released.
    vexa::CCommGateWnd* manager = nullptr;
    int data = 0;
    bool secure = false;
    bool trInfo = false;
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg == vexa::WM_HNX_SECURECHANNEL)
            secure = true;
        if (msg == 1027 && manager) {
            if (w == vexa::HNX_REPLY_DATA) {
                const auto& b = *reinterpret_cast<const vexa::TrReplyBlock*>(l);
                // The first data reply is taken to be the trinfo file, whatever was asked for, so
                // Rig must request that file before any order is sent. Later data replies are only
                // counted.
                if (!trInfo) {
                    manager->requests().trInfo().Load(std::string_view(b.data, std::size_t(b.dataLength)), false);
                    trInfo = true;
                }
                ++data;
            } else if (w == vexa::HNX_REPLY_MESSAGE || w == vexa::HNX_REPLY_SYSERROR) {
                // Here l is a pointer to the message block to give back; in the release case below
                // it is the number of the request slot.
                manager->requests().ReleaseMessageData(reinterpret_cast<vexa::TrMessageBlock*>(l));
            } else if (w == vexa::HNX_REPLY_RELEASE) {
                manager->requests().ReleaseRequestData(int(l));
            }
        }
        return ovp::Window::WindowProc(msg, w, l);
    }
};

// Runs the Qt loop and the platform's message queue on the calling thread until done() holds. A
// reply that never comes ends the process after 10 seconds instead of hanging the run.
void Pump(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            std::abort();
        // Blocks in the Qt loop until something comes, as the engine's main thread waits.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Empties the platform queue before done() is asked again, so several messages may be
        // handled between two checks.
        while (ovp::PumpOneMessage()) {}
    }
}

// Holds everything both benchmarks share. Member order matters: the frame is built on app, ui and
// broker, and the manager is given the address of kit, so those users are declared after what they
// use.
struct Rig {
    fs::path dir;
    ovp::ManualClock clock{1'000'000};
    SimBrokerServer sim;
    std::unique_ptr<SimBrokerScript> script;
    FixedSignature kit;
    Caller caller;
    std::unique_ptr<vexa::CCommGateWnd> manager;
    std::unique_ptr<ove::COVE1App> app;
    std::unique_ptr<ove::test::InProcessBroker> broker;
    UiEnd ui;
    ovp::Window uiWindow;
    std::unique_ptr<ove::CMainFrame> frame;
    std::string block;

    // Builds the road from the far end inwards: files and clock, broker, login session, library
    // connection, secure channel, trinfo, and last the engine's frame. A step that fails its check
    // or times out aborts, so no figure comes from a half-built rig.
    Rig()
    {
        // QCoreApplication keeps references to argc and argv, so they are static and last as long
        // as it does.
        static int argc = 1;
        static char name[] = "bench_order_road";
        static char* argv[] = {name, nullptr};
        static QCoreApplication qapp(argc, argv);
        const char* src = std::getenv("OV_SOURCE_DIR");
        const fs::path source = src ? src : OV_SOURCE_FALLBACK;
        dir = fs::temp_directory_path() / ("bench-order-road-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "run");
        // A runtime directory must be open to its owner alone.
        fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        fs::copy(source / "sim/data/broker", dir / "broker", fs::copy_options::recursive);
        // The reply is 203 characters, and the order number fills the last ten: 193 + 10 = 203.
        std::string data(203, '0');
        data.replace(193, 10, "0000012345");
        // Overwrites the copy in the temporary folder; the source tree's reply file stays as it
        // was.
        std::ofstream(dir / "broker/replies/CSPAT00601.txt", std::ios::trunc) << "kind=B\ndata=" << data << "\n";
        std::ofstream(dir / "VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n";
        ovp::SetClockForTesting(&clock);

        script = std::make_unique<SimBrokerScript>(dir / "broker");
        script->Attach(sim);
        if (!sim.Start())
            std::abort();
        const std::string ca = sim.AuthorityPem();
        // Set before the secure channel is started, so that the simulator's own authority is the
        // one known to the channel code.
        CY_Set_Trust_Anchor(ca.data(), int(ca.size()));
        vexa::LoginSession l;
        l.userId = "demo0001";
        l.sessionCode6 = "SC6XYZ";
        l.publicAddress12 = "010002003004";
        l.adapterAddress = "0A1B2C3D4E5F";
        l.loginSucceeded = true;
        l.accounts.push_back(vexa::LoginSession::MakeAccount("55501012345", "P01", "Main"));
        vexa::SetLoginSessionForTesting(l);

        caller.Create("caller");
        uiWindow.Create("ui");
        manager = std::make_unique<vexa::CCommGateWnd>(dir / "VexaAPI.ini");
        caller.manager = manager.get();
        if (!manager->CreateManager())
            std::abort();
        manager->requests().SetSigner(&kit);
        if (manager->Connect(caller.handle(), "127.0.0.1", sim.requestPort(), 1024, 3000, -1) != 1)
            std::abort();
        // Each call recounts the type 'A' frames from zero over the list it is given; at least two
        // must show up within 3 seconds.
        if (!sim.WaitFor(
                [](auto& fs) {
                    int a = 0;
                    for (auto& f : fs)
                        a += f.type == 'A';
                    return a >= 2;
                },
                3s))
            std::abort();
        const int slot = manager->StartSecureChannel(caller.handle(), "demo0001", "pw123456");
        Pump([&] { return caller.secure; });
        // The slot is given back only after the secure channel's message has arrived.
        manager->requests().ReleaseRequestData(slot);
        const std::string path = "/vexaapi/trinfo.dat";
        manager->requests().RequestData(caller.handle(), "c0003", path.data(), int(path.size()), ' ', 0, 0, 0, 0, 30);
        Pump([&] { return caller.trInfo; });

        ove::EngineArgs args;
        args.host = "127.0.0.1";
        args.port = 1;
        args.memberSeq = 1234;
        app = std::make_unique<ove::COVE1App>(args, dir, nullptr);
        // Wraps the same manager that the bare caller uses, which puts both benchmarks on one
        // connection and one session.
        broker = std::make_unique<ove::test::InProcessBroker>(*manager);
        ui.window = uiWindow.handle();
        frame = std::make_unique<ove::CMainFrame>(*app, ui, broker.get());
        frame->Create(ove::CMainFrame::Title(1234), ove::CMainFrame::kClassName);
        frame->Link().SetFrame(frame->handle());
        frame->Link().Start();
        frame->DispatchPacket(std::make_unique<ov::EnginePacket>("<PKT><GBN>1001</GBN></PKT>"), uiWindow.handle());
        // Waits out the answer to the opening packet, so it cannot be mistaken for the first
        // order's reply.
        Pump([&] { return ui.packets.load() == 1; });
        {
            // The dispatcher's state is reached under the engine's mutex, here and in
            // ReleaseEngineSlots.
            std::lock_guard lock(frame->EngineMutex());
            frame->Core().Dispatcher().account = ove::BrokerAccount{"demo0001", "55501012345", "pass0000"};
        }
        // Fixed-width fields with no separators: 20 for the account, 8, 12, 16 for the quantity,
        // 13 for the price, then 1, 2, 3, 8 and 1, which makes 84. Account, code, quantity 10 and
        // price 70000 match the order the engine benchmark sends.
        block = std::string("55501012345") + std::string(9, ' ') + "pass0000" + "A005930     " + "0000000000000010" +
                "0000070000.00" + "2" + "  " + "000" + "        " + "0";
    }
    // The frame goes first because it works through the broker wrapper and the manager; the
    // simulator stops after its client is gone. The platform clock is put back before the member
    // it points to is destroyed.
    ~Rig()
    {
        frame.reset();
        manager.reset();
        sim.Stop();
        ovp::SetClockForTesting(nullptr);
        fs::remove_all(dir);
    }
    // Releases what the engine queued, as its 500-ms tick would, so slots never run out.
    void ReleaseEngineSlots()
    {
        std::lock_guard lock(frame->EngineMutex());
        while (!frame->Core().Dispatcher().ReleaseQueue().empty())
            frame->Core().Dispatcher().ReleaseOne();
    }
};

// Built on the first call and kept until the process exits, so all four registered runs share one
// login and one connection.
Rig& TheRig()
{
    static Rig rig;
    return rig;
}

void BM_EngineOrderRoundTrip(benchmark::State& state)
{
    Rig& r = TheRig();
    const std::string packet =
        "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>70000</PRC></PKT>";
    ovbench::CpuMeter cpu;  // the whole process per order: engine, library and ovsim's threads
    for (auto _ : state) {
        r.clock.advance(2s);
        // Read before the packet is dispatched, so a reply that comes back quickly still counts as
        // new.
        const int before = r.ui.packets.load();
        r.frame->DispatchPacket(std::make_unique<ov::EnginePacket>(packet), r.uiWindow.handle());
        Pump([&] { return r.ui.packets.load() > before; });
        // Slot release is kept out of the timed part, as the engine does it on its tick and not
        // within the order.
        state.PauseTiming();
        r.ReleaseEngineSlots();
        state.ResumeTiming();
    }
    cpu.report(state);
}

void BM_LibraryOrderRoundTrip(benchmark::State& state)
{
    Rig& r = TheRig();
    ovbench::CpuMeter cpu;
    for (auto _ : state) {
        r.clock.advance(2s);
        // The count already includes the trinfo reply and earlier runs, so the wait compares with
        // this value and not with zero.
        const int before = r.caller.data;
        // A negative result means the request was not accepted; no reply would follow, so the run
        // ends here instead of in Pump's timeout.
        if (r.manager->requests().Request(r.caller.handle(), "CSPAT00600", r.block.data(), int(r.block.size()), 0, "",
                                          30) < 0)
            std::abort();
        Pump([&] { return r.caller.data > before; });
    }
    cpu.report(state);
}

}  // namespace

// Wall time is used because much of a round trip passes on other threads while this one waits. The
// pair runs twice in turn, so drift in the machine shows up as a gap between two runs of the same
// benchmark.
BENCHMARK(BM_LibraryOrderRoundTrip)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EngineOrderRoundTrip)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LibraryOrderRoundTrip)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EngineOrderRoundTrip)->UseRealTime()->MinTime(2.0);
BENCHMARK_MAIN();
