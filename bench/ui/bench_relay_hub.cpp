// Relay packets from ovsim's relay server through the user interface's socket and the data hub to
// a posted window message: quotes of a stock the stock list shows, pushed in batches of 1,000
// frames, cut by COVSocket, handled on the hub's dispatch thread (the record's quote updated) and
// posted to a window on the GUI thread, which counts them. Baseline: the same batches over the
// same loopback into a plain QTcpSocket cut by the common library's RelayFramer alone, on the GUI
// thread, counting frames. Both run from the GUI thread's Qt event loop.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTcpSocket>

#include <filesystem>

#include "bench/support/CpuMeter.h"
#include "bench/support/PostCounter.h"
#include "bench/support/QtBenchMain.h"
#include "common/link/WindowMessages.h"
#include "common/packet/RelayFramer.h"
#include "platform/window/Window.h"
#include "sim/relay/RelayServer.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/relay/COVSocket.h"

namespace {

constexpr int kBatch = 1000;

const std::string& Batch()
{
    static const std::string batch = [] {
        const std::string quote =
            "<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><DATA>93015|2|500|1.5|70100|090000|"
            "70000|091000|70500|090500|69900|+|10|3000000000|5000000000000|2200000000|40|2400000000|41|"
            "109.1|70100|70100|70000|00|2500000000|005930</DATA><BTOT>123456</BTOT><STOT>654321</STOT></PKT>";
        std::string s;
        for (int i = 0; i < kBatch; ++i) {
            if (i)
                s.push_back('\0');
            s += quote;
        }
        return s;  // the server adds the last NUL
    }();
    return batch;
}

class HubWindows : public ovui::CDataHub::Windows {
public:
    explicit HubWindows(ovp::Hwnd to) : to_(to) {}
    void LoginRefused() override {}
    void LoginDone(int) override {}
    void QuoteChanged(const std::u16string&) override { ovp::PostMessage(to_, ov::link::UM_PACKET, 2002); }
    void AlarmReached(std::unique_ptr<ov::Packet>) override {}
    void FavoritesChanged(bool) override {}
    void AlarmsChanged(bool) override {}
    void CategoryComplete(int) override {}
    void FavoritesReloaded() override {}
    void PxrChanged(const std::u16string&) override {}
    void Log(int, const std::u16string&) override {}
    std::u16string DecodeData(const std::u16string& text) override { return text; }
    void Pause(std::chrono::milliseconds) override {}

private:
    ovp::Hwnd to_;
};

// Serves the GUI thread until `done`.
void ServeUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void BM_RelayThroughSocketAndHub(benchmark::State& state)
{
    RelayServer relay(RelayOptions{});
    ovbench::PostCounter window;
    window.Create("gui", "BenchGui");
    HubWindows windows(window.handle());
    const auto folder = std::filesystem::temp_directory_path() / ("bench-hub-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        ovui::CDataHub hub(folder, windows, 20261214);
        hub.ProcessPacket(ov::Packet(u"<PKT><GBN>3007</GBN><SHCODE>005930</SHCODE><CPKT>93000|2|400|1.2|70000|"
                                     u"|||||||||||||||||||005930</CPKT></PKT>"));
        hub.StartThread();
        bool connected = false;
        ovui::COVSocket socket([&](std::unique_ptr<ov::Packet> p) { hub.Push(std::move(p)); },
                               [&] { connected = true; });
        socket.Connect("127.0.0.1", relay.Port());
        ServeUntil([&] { return connected && relay.Sessions() > 0; });
        const clockid_t gui = ovbench::CurrentThreadClock();
        std::int64_t guiCpu = 0;
        for (auto _ : state) {
            window.got = 0;
            window.want = kBatch;
            const std::int64_t c0 = ovbench::ClockNs(gui);
            relay.Push(0, Batch());
            ovp::RunMessageLoop();
            guiCpu += ovbench::ClockNs(gui) - c0;
        }
        state.counters["packets/s"] =
            benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
        state.counters["gui_us"] = double(guiCpu) / (double(state.iterations()) * kBatch) / 1000.0;
        socket.Close();
        hub.StopThread();
    }
    window.Destroy();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RelayThroughSocketAndHub)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareFramingOfTheSameStream(benchmark::State& state)
{
    RelayServer relay(RelayOptions{});
    QTcpSocket socket;
    socket.setReadBufferSize(0);
    ov::RelayFramer framer;
    int frames = 0;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        const QByteArray bytes = socket.readAll();
        framer.Append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        std::string_view text;
        while (framer.Next(text) == ov::RelayFramer::Result::Frame)
            ++frames;
    });
    socket.connectToHost(QStringLiteral("127.0.0.1"), relay.Port());
    ServeUntil([&] { return socket.state() == QAbstractSocket::ConnectedState && relay.Sessions() > 0; });
    for (auto _ : state) {
        frames = 0;
        relay.Push(0, Batch());
        ServeUntil([&] { return frames >= kBatch; });
    }
    state.counters["packets/s"] = benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareFramingOfTheSameStream)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

OV_BENCHMARK_MAIN_WITH_QT()
