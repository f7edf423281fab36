// Real-time delivery, the way the engine receives it: records pushed by ovsim's broker over
// loopback reach the library's socket thread, which sends each frame to the manager window; the
// manager splits it, matches each record against the registrations and sends it to the matching
// windows. Manager and 100 windows (one key each) live on one thread waiting in a Qt event loop,
// as the engine's main thread does. Only records that arrived are counted; a batch that does not
// arrive whole within 10 s fails the run.
// Baselines in the same run:
//  - BM_RawSplitMatch: the same wire bytes cut, decompressed, split, matched against the same
//    registrations, the record block filled and each window's procedure called, on one thread;
//  - BM_PlainSendToQtThread: a plain thread's cross-thread SendMessage rate to a window on a
//    thread waiting in a Qt event loop (the goal: records/s at least 0.8x of these sends/s);
//  - BM_PlainSendOfAFreshBlockToQtThread: the same, the record block filled before each send.
// Counters: records/s, and per record the CPU of the product's threads (library_us: every thread
// but the benchmark's own and ovsim's), of the Qt thread (qt_us) and of the whole process (cpu_us);
// the goal is 10,000 records a second for at most 20% of one core, i.e. library_us <= 20.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include "bench/support/CpuMeter.h"
#include "bench/support/QtBenchMain.h"
#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/HnxRecords.h"
#include "brokerapi/SessionInfo.h"
#include "brokerapi/frames/FrameCutter.h"
#include "brokerapi/frames/FrameDecoder.h"
#include "brokerapi/frames/LzoCodec.h"
#include "brokerapi/realtime/CRealRegistry.h"
#include "brokerapi/realtime/RealRecordSplitter.h"
#include "brokerapi/requests/LoginSession.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"

using namespace vexa;

namespace {

constexpr int kWindows = 100;
constexpr int kRecordsPerFrame = 50;
constexpr int kFramesPerBatch = 40;
constexpr ovp::UINT kRealDataMsg = 1024 + 4;

std::string KeyOf(int i)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06d", 100000 + i);
    return buf;
}

// A batch of compressed 'D' frames in wire form, records cycling over the 100 keys.
std::string Stream()
{
    std::string wire;
    int n = 0;
    for (int f = 0; f < kFramesPerBatch; ++f) {
        std::vector<std::tuple<std::string, std::string, std::string>> records;
        for (int r = 0; r < kRecordsPerFrame; ++r, ++n)
            records.emplace_back("S3_", KeyOf(n % kWindows), "093015+0000071500000000123 0000071600");
        const std::string payload = SimBrokerScript::Records(records);
        const Bytes z =
            LzoCodec::Compress(ByteView(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
        auto frame = WireFrame::Build(0x23, 0, 'D', z);
        wire.append(frame->begin(), frame->end());
    }
    return wire;
}

// Counts what arrives and wakes the benchmark's thread when a target is reached; the benchmark's
// thread blocks meanwhile, so that its own waiting costs no CPU.
struct Tally {
    std::atomic<long> total{0};
    std::atomic<long> target{-1};
    std::mutex m;
    std::condition_variable cv;
    void add()
    {
        const long now = total.fetch_add(1, std::memory_order_relaxed) + 1;
        if (now == target.load(std::memory_order_relaxed)) {
            std::lock_guard lock(m);
            cv.notify_one();
        }
    }
    // Waits until total reaches want; false after the time-out.
    bool waitFor(long want, std::chrono::seconds timeout)
    {
        std::unique_lock lock(m);
        target.store(want);
        return cv.wait_for(lock, timeout, [&] { return total.load() >= want; });
    }
};

class Counter : public ovp::Window {
public:
    Tally* tally = nullptr;
    long checksum = 0;

    // The raw baseline calls the procedure directly.
    ovp::LRESULT Deliver(ovp::UINT msg, ovp::LPARAM lParam) { return WindowProc(msg, 0, lParam); }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM, ovp::LPARAM lParam) override
    {
        if (msg == kRealDataMsg) {
            // Reads the record as a receiver would: its key and its data length.
            const auto* block = reinterpret_cast<const RealDataBlock*>(lParam);
            checksum += block->dataLength + block->receivedKey[block->keyLength - 1];
            if (tally)
                tally->add();
        }
        return 0;
    }
};

// A thread waiting in a Qt event loop; run() executes a function on it and waits for the result.
class QtThread {
public:
    QtThread()
    {
        thread_ = QThread::create([] { QEventLoop().exec(); });
        thread_->start();
        context_.moveToThread(thread_);
        run([this] { clock_ = ovbench::CurrentThreadClock(); });
    }
    ~QtThread()
    {
        thread_->quit();
        thread_->wait();
        delete thread_;
    }
    template <class Fn>
    void run(Fn fn)
    {
        QMetaObject::invokeMethod(&context_, fn, Qt::BlockingQueuedConnection);
    }
    clockid_t clock() const { return clock_; }

private:
    QThread* thread_;
    QObject context_;
    clockid_t clock_{};
};

void BM_RawSplitMatch(benchmark::State& state)
{
    LzoCodec::Init();
    const std::string wire = Stream();
    std::vector<std::unique_ptr<Counter>> windows;
    CRealRegistry registry;
    const ovp::Hwnd manager = ovp::Hwnd::make(ovp::detail::CurrentProcessId(), 0xFFFFFFF0u);
    std::map<std::uint64_t, Counter*> byHandle;
    for (int i = 0; i < kWindows; ++i) {
        auto w = std::make_unique<Counter>();
        w->Create("rt");
        registry.Register(manager, w->handle(), "S3_", KeyOf(i), 6);
        byHandle[w->handle().value] = w.get();
        windows.push_back(std::move(w));
    }
    long records = 0;
    std::vector<CRealRegistry::Target> targets;
    ovbench::CpuMeter cpu;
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
                if (!decoded)
                    continue;
                const Bytes& frame = *decoded;
                if (frame.size() < wire::kHeadSize)
                    continue;
                RealRecordSplitter::Split(ByteView(frame).subspan(wire::kHeadSize), [&](ByteView record) {
                    const std::string_view bytes(reinterpret_cast<const char*>(record.data()), record.size());
                    targets.clear();
                    const int k = registry.Match(bytes.substr(0, 3), bytes.substr(3), targets);
                    if (k < 0 || std::size_t(3 + k) > record.size())
                        return;
                    RealDataBlock block{};
                    std::memcpy(block.code, record.data(), 3);
                    block.keyLength = k;
                    std::memcpy(block.receivedKey, record.data() + 3, std::size_t(k));
                    block.dataLength = std::int32_t(record.size() - 3 - std::size_t(k));
                    block.data = reinterpret_cast<const char*>(record.data()) + 3 + k;
                    for (const auto& t : targets) {
                        std::memset(block.registeredKey, 0, sizeof block.registeredKey);
                        std::memcpy(block.registeredKey, t.registeredKey.data(),
                                    std::min<std::size_t>(t.registeredKey.size(), 32));
                        for (ovp::Hwnd h : t.windows) {
                            byHandle[h.value]->Deliver(kRealDataMsg, reinterpret_cast<ovp::LPARAM>(&block));
                            ++records;
                        }
                    }
                });
            }
        }
    }
    cpu.report(state, double(records));
    state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}

void BM_DispatchToQtThread(benchmark::State& state)
{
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
        const auto before = ovbench::OwnThreadsCpuNs();
        SimBrokerServer sim;
        if (!sim.Start()) {
            state.SkipWithError("ovsim broker did not start");
            return;
        }
        std::set<long> simThreads;  // ovsim's own threads, not the product's
        for (const auto& [tid, ns] : ovbench::OwnThreadsCpuNs())
            if (!before.count(tid))
                simThreads.insert(tid);
        const long benchThread = long(::gettid());

        Tally tally;
        QtThread engine;
        std::unique_ptr<CCommGateWnd> manager;
        std::vector<std::unique_ptr<Counter>> windows;
        bool connected = false;
        engine.run([&] {
            manager = std::make_unique<CCommGateWnd>(dir / "VexaAPI.ini");
            manager->CreateManager();
            connected = manager->Connect({}, "127.0.0.1", sim.requestPort(), 1024, 3000, -1) == 1;
            for (int i = 0; connected && i < kWindows; ++i) {
                auto w = std::make_unique<Counter>();
                w->tally = &tally;
                w->Create("rt");
                manager->realtime().AdviseRealData(w->handle(), "S3_", KeyOf(i).c_str(), 6);
                windows.push_back(std::move(w));
            }
        });
        if (connected) {
            // ovsim must know which connection is the real-time one before it can push.
            sim.WaitFor(
                [](auto& fs) {
                    for (auto& f : fs)
                        if (f.channel == 1 && f.type == 'A' && f.payload != "IJ_|999;")
                            return true;
                    return false;
                },
                std::chrono::seconds(3));
            const long perBatch = long(kRecordsPerFrame) * kFramesPerBatch;
            const long first = tally.total.load();
            const auto threadsStart = ovbench::OwnThreadsCpuNs();
            ovbench::CpuMeter cpu;
            cpu.addThread("qt", engine.clock());
            for (auto _ : state) {
                const long want = tally.total.load() + perBatch;
                sim.SendRaw(1, wire);
                if (!tally.waitFor(want, std::chrono::seconds(10))) {
                    state.SkipWithError("records were lost");
                    break;
                }
            }
            const double records = double(tally.total.load() - first);
            cpu.report(state, records);
            std::int64_t library = 0;
            for (const auto& [tid, ns] : ovbench::OwnThreadsCpuNs()) {
                if (tid == benchThread || simThreads.count(tid))
                    continue;
                auto it = threadsStart.find(tid);
                library += ns - (it == threadsStart.end() ? 0 : it->second);
            }
            if (records > 0)
                state.counters["library_us"] = double(library) / records / 1000.0;
            state.counters["records/s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
        } else {
            state.SkipWithError("connect failed");
        }
        engine.run([&] {
            manager.reset();
            windows.clear();
        });
    }
    SetLoginSessionForTesting({});
    std::filesystem::remove_all(dir);
}

// The plain cross-thread send rate to a window on a thread waiting in a Qt event loop. With
// freshBlock, the sender fills the record block before each send as the library does, so that the
// receiver's read of it moves its cache lines between the cores each time (a second line: what a
// record costs to hand over beyond a bare send, whatever the library does).
void PlainSend(benchmark::State& state, bool freshBlock)
{
    QtThread engine;
    std::unique_ptr<Counter> window;
    engine.run([&] {
        window = std::make_unique<Counter>();
        window->Create("plain");
    });
    const ovp::Hwnd h = window->handle();
    alignas(64) RealDataBlock block{};
    block.keyLength = 6;
    block.dataLength = 38;
    ovbench::CpuMeter cpu;
    cpu.addThread("qt", engine.clock());
    long i = 0;
    for (auto _ : state) {
        if (freshBlock) {
            block = RealDataBlock{};
            std::memcpy(block.code, "S3_", 3);
            block.keyLength = 6;
            std::memcpy(block.receivedKey, KeyOf(int(i++ % kWindows)).c_str(), 6);
            std::memcpy(block.registeredKey, block.receivedKey, 6);
            block.dataLength = 38;
        }
        ovp::SendMessage(h, kRealDataMsg, 0, reinterpret_cast<ovp::LPARAM>(&block));
    }
    cpu.report(state);
    state.counters["sends/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    engine.run([&] { window.reset(); });
}

void BM_PlainSendToQtThread(benchmark::State& state)
{
    PlainSend(state, false);
}
void BM_PlainSendOfAFreshBlockToQtThread(benchmark::State& state)
{
    PlainSend(state, true);
}

}  // namespace

BENCHMARK(BM_RawSplitMatch)->UseRealTime();
BENCHMARK(BM_DispatchToQtThread)->UseRealTime();
BENCHMARK(BM_PlainSendToQtThread)->UseRealTime();
BENCHMARK(BM_PlainSendOfAFreshBlockToQtThread)->UseRealTime();

OV_BENCHMARK_MAIN_WITH_QT()
