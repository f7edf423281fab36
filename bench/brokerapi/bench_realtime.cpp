// Real-time delivery: records pushed by ovsim's broker over loopback, received, decompressed,
// split and sent to 100 registered windows (one key each), against the raw decode (cut and
// decompress) of the very same wire bytes in the same run. Both report records per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/SessionInfo.h"
#include "brokerapi/frames/FrameCutter.h"
#include "brokerapi/frames/FrameDecoder.h"
#include "brokerapi/frames/LzoCodec.h"
#include "brokerapi/realtime/RealRecordSplitter.h"
#include "brokerapi/requests/LoginSession.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"

using namespace vexa;

namespace {

constexpr int kWindows = 100;
constexpr int kRecordsPerFrame = 50;
constexpr int kFramesPerBatch = 40;

std::string KeyOf(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06d", 100000 + i);
    return buf;
}

// A batch of compressed 'D' frames in wire form, records cycling over the 100 keys.
std::string Stream() {
    std::string wire;
    int n = 0;
    for (int f = 0; f < kFramesPerBatch; ++f) {
        std::vector<std::tuple<std::string, std::string, std::string>> records;
        for (int r = 0; r < kRecordsPerFrame; ++r, ++n)
            records.emplace_back("S3_", KeyOf(n % kWindows), "093015+0000071500000000123 0000071600");
        const std::string payload = SimBrokerScript::Records(records);
        const Bytes z = LzoCodec::Compress(ByteView(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
        auto frame = WireFrame::Build(0x23, 0, 'D', z);
        wire.append(frame->begin(), frame->end());
    }
    return wire;
}

class Counter : public ovp::Window {
public:
    long* total = nullptr;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM, ovp::LPARAM) override {
        if (msg == 1024 + 4) ++*total;
        return 0;
    }
};

void BM_RawDecode(benchmark::State& state) {
    LzoCodec::Init();
    const std::string wire = Stream();
    long records = 0;
    for (auto _ : state) {
        FrameCutter cutter;
        Bytes inner;
        std::size_t off = 0;
        while (off < wire.size()) {
            const std::size_t n = std::min(cutter.room(), wire.size() - off);
            cutter.append(ByteView(reinterpret_cast<const std::uint8_t*>(wire.data()) + off, n));
            off += n;
            while (cutter.next(inner) == FrameCutter::Status::Frame) {
                auto decoded = FrameDecoder::DecodeRealTime(inner);
                benchmark::DoNotOptimize(decoded);
                records += kRecordsPerFrame;
            }
        }
    }
    state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}

void BM_DispatchToWindows(benchmark::State& state) {
    LzoCodec::Init();
    const std::string wire = Stream();
    const auto dir = std::filesystem::temp_directory_path() / ("vexaapi-bench-rt-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n";
    LoginSession login;
    login.userId = "bench001";
    login.loginSucceeded = true;
    SetLoginSessionForTesting(login);
    {
        SimBrokerServer sim;
        if (!sim.Start()) {
            state.SkipWithError("ovsim broker did not start");
            return;
        }
        auto manager = std::make_unique<CCommGateWnd>(dir / "VexaAPI.ini");
        manager->CreateManager();
        if (manager->Connect({}, "127.0.0.1", sim.requestPort(), 1024, 3000, -1) != 1) {
            state.SkipWithError("connect failed");
            return;
        }
        long total = 0;
        std::vector<std::unique_ptr<Counter>> windows;
        for (int i = 0; i < kWindows; ++i) {
            auto w = std::make_unique<Counter>();
            w->total = &total;
            w->Create("rt");
            manager->realtime().AdviseRealData(w->handle(), "S3_", KeyOf(i).c_str(), 6);
            windows.push_back(std::move(w));
        }
        // ovsim must know which connection is the real-time one before it can push.
        sim.WaitFor([](auto& fs) {
            for (auto& f : fs) if (f.channel == 1 && f.type == 'A' && f.payload != "IJ_|999;") return true;
            return false;
        }, std::chrono::seconds(3));
        const long perBatch = long(kRecordsPerFrame) * kFramesPerBatch;
        long records = 0;
        for (auto _ : state) {
            const long want = total + perBatch;
            sim.SendRaw(1, wire);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (total < want && std::chrono::steady_clock::now() < until)
                if (!ovp::PumpOneMessage()) std::this_thread::yield();
            records += perBatch;
        }
        state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
        manager.reset();
        for (auto& w : windows) w->Destroy();
    }
    SetLoginSessionForTesting({});
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_RawDecode)->UseRealTime();
BENCHMARK(BM_DispatchToWindows)->UseRealTime();
BENCHMARK_MAIN();
