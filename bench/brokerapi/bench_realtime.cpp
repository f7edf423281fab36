// Real-time delivery, the way the engine receives it: records pushed by ovsim's broker over
// loopback reach the library, which splits each frame, matches each record against the
// registrations and sends it to the matching windows. Manager and 100 windows (one key each) live
// on one thread waiting in a Qt event loop, as the engine's main thread does (that thread reads the
// real-time connection itself while it waits there). Only records that arrived are counted; a
// batch that does not arrive whole within 10 s fails the run.
//  - BM_DispatchToQtThread: batches of 40 frames of 50 records back to back (saturated);
//  - BM_PacedDispatchToQtThread: frames at a steady rate (see "at a steady rate" below).
// Baselines in the same run:
//  - BM_RawSplitMatch: the same wire bytes cut, decompressed, split, matched against the same
//    registrations, the record block filled and each window's procedure called, on one thread;
//  - BM_PlainSendToQtThread: a plain thread's cross-thread SendMessage rate to a window on a
//    thread waiting in a Qt event loop (the goal: records/s at least 0.8x of these sends/s);
//  - BM_PlainSendOfAFreshBlockToQtThread: the same, the record block filled before each send;
//  - BM_PacedPlainSendToQtThread: those sends paced as the paced dispatch;
//  - BM_PacedTcpReadByPollingThread: the same frames, paced the same way, over a loopback TCP
//    connection to a thread that only waits in poll() and reads them: what any reader of the feed
//    pays on this machine for the wake-up and the socket alone, the floor under the paced
//    dispatch's pct_total;
//  - BM_PacedFeedAgainstBareReader: the paced dispatch and that floor in one iteration, their
//    ratio per repetition (nine, each reported), the library's frames written as the floor's are.
// A paced run whose achieved rate is under 95 % of its target is refused (a busy machine that
// cannot send on time measures a lighter, burstier feed than it names).
// The paced library legs also report how long a record took from its frame's write to its window
// (delay_us, the mean, and delay_max_us): the library reads a fast feed at most once a millisecond.
// Counters: records/s, and per record the CPU of the product's threads (library_us: every thread
// but the benchmark's own and ovsim's), of the Qt thread (qt_us) and of the whole process
// (cpu_us); the paced benchmarks report shares of a core instead (pct_*).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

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
#include <QSocketNotifier>
#include <QThread>

#include "bench/support/CpuMeter.h"
#include "bench/support/QtBenchMain.h"
#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/base/HnxRecords.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/frames/FrameCutter.h"
#include "brokerapi/frames/FrameDecoder.h"
#include "brokerapi/frames/LzoCodec.h"
#include "brokerapi/realtime/CRealRegistry.h"
#include "brokerapi/realtime/CRealTimeFeed.h"
#include "brokerapi/realtime/RealRecordSplitter.h"
#include "brokerapi/requests/LoginSession.h"
#include "platform/testing/QtLoopThread.h"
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

// `frames` compressed 'D' frames of perFrame records each in wire form, records cycling over the
// 100 keys.
std::vector<std::string> Frames(int frames, long perFrame)
{
    std::vector<std::string> out;
    int n = 0;
    for (int f = 0; f < frames; ++f) {
        std::vector<std::tuple<std::string, std::string, std::string>> records;
        for (long r = 0; r < perFrame; ++r, ++n)
            records.emplace_back("S3_", KeyOf(n % kWindows), "093015+0000071500000000123 0000071600");
        const std::string payload = SimBrokerScript::Records(records);
        const Bytes z =
            LzoCodec::Compress(ByteView(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
        auto frame = WireFrame::Build(0x23, 0, 'D', z);
        out.emplace_back(frame->begin(), frame->end());
    }
    return out;
}

// A batch of frames back to back, as one write.
std::string Stream()
{
    std::string wire;
    for (const auto& f : Frames(kFramesPerBatch, kRecordsPerFrame))
        wire += f;
    return wire;
}

// Counts what arrives and wakes the benchmark's thread when a target is reached; the benchmark's
// thread blocks meanwhile, so that its own waiting costs no CPU.
struct Tally {
    std::atomic<long> total{0};
    std::atomic<long> target{-1};
    std::mutex m;
    std::condition_variable cv;
    // How long a record took from its frame's write to its window, for a paced feed whose records
    // arrive in the order sent (the n-th record is of frame n / perFrame): the pacing thread notes
    // each frame's time, the window's thread the delay while `timing` is on.
    static constexpr std::size_t kTimedFrames = 4096;
    std::array<std::atomic<std::int64_t>, kTimedFrames> frameSentNs{};
    long perFrame = 1;
    std::atomic<bool> timing{false};
    std::int64_t delaySumNs = 0, delayMaxNs = 0;  // the window's thread, read after the pace
    long delayed = 0;
    static std::int64_t NowNs() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
    void noteSent(long frame)
    {
        frameSentNs[std::size_t(frame) % kTimedFrames].store(NowNs(), std::memory_order_relaxed);
    }
    void add()
    {
        if (timing.load()) {
            const long n = total.load(std::memory_order_relaxed);
            const std::int64_t delay =
                NowNs() - frameSentNs[std::size_t(n / perFrame) % kTimedFrames].load(std::memory_order_relaxed);
            delaySumNs += delay;
            delayMaxNs = std::max(delayMaxNs, delay);
            ++delayed;
        }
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

// A thread waiting in a Qt event loop, with its CPU clock.
class QtThread : public ovp::test::QtLoopThread {
public:
    QtThread()
    {
        run([this] { clock_ = ovbench::CurrentThreadClock(); });
    }
    clockid_t clock() const { return clock_; }

private:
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

// A record block as the library fills it for the i-th record.
void FillBlock(RealDataBlock& block, long i)
{
    block = RealDataBlock{};
    std::memcpy(block.code, "S3_", 3);
    block.keyLength = 6;
    std::memcpy(block.receivedKey, KeyOf(int(i % kWindows)).c_str(), 6);
    std::memcpy(block.registeredKey, block.receivedKey, 6);
    block.dataLength = 38;
}

// ovsim's broker in this process and the library's manager with 100 windows (one key each) on a
// thread waiting in a Qt event loop, connected and registered; the threads that are neither
// ovsim's nor the benchmark's are the library's.
class LiveFeed {
public:
    LiveFeed() : benchThread_(long(::gettid()))
    {
        LzoCodec::Init();
        dir_ = std::filesystem::temp_directory_path() / ("vexaapi-bench-rt-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n";
        LoginSession login;
        login.userId = "bench001";
        login.loginSucceeded = true;
        SetLoginSessionForTesting(login);
        const auto before = ovbench::OwnThreadsCpuNs();
        sim_ = std::make_unique<SimBrokerServer>();
        if (!sim_->Start()) {
            error_ = "ovsim broker did not start";
            return;
        }
        for (const auto& [tid, ns] : ovbench::OwnThreadsCpuNs())
            if (!before.count(tid))
                simThreads_.insert(tid);
        engine_ = std::make_unique<QtThread>();
        bool connected = false;
        engine_->run([&] {
            manager_ = std::make_unique<CCommGateWnd>(dir_ / "VexaAPI.ini");
            manager_->CreateManager();
            connected = manager_->Connect({}, "127.0.0.1", sim_->requestPort(), 1024, 3000, -1) == 1;
            for (int i = 0; connected && i < kWindows; ++i) {
                auto w = std::make_unique<Counter>();
                w->tally = &tally;
                w->Create("rt");
                manager_->realtime().AdviseRealData(w->handle(), "S3_", KeyOf(i).c_str(), 6);
                windows_.push_back(std::move(w));
            }
        });
        if (!connected) {
            error_ = "connect failed";
            return;
        }
        // ovsim must know which connection is the real-time one before it can push.
        sim_->WaitForRealTimeRegistration(std::chrono::seconds(3));
    }
    ~LiveFeed()
    {
        if (engine_)
            engine_->run([&] {
                manager_.reset();
                windows_.clear();
            });
        engine_.reset();
        sim_.reset();
        SetLoginSessionForTesting({});
        std::filesystem::remove_all(dir_);
    }
    const char* error() const { return error_; }
    SimBrokerServer& sim() { return *sim_; }
    QtThread& engine() { return *engine_; }
    // The library's threads (the Qt thread among them) and their CPU so far.
    std::map<long, std::int64_t> libraryThreadsCpuNs() const
    {
        auto all = ovbench::OwnThreadsCpuNs();
        std::erase_if(all, [&](const auto& t) { return t.first == benchThread_ || simThreads_.count(t.first); });
        return all;
    }

    Tally tally;

private:
    const long benchThread_;
    std::filesystem::path dir_;
    std::unique_ptr<SimBrokerServer> sim_;
    std::set<long> simThreads_;  // ovsim's own threads, not the product's
    std::unique_ptr<QtThread> engine_;
    std::unique_ptr<CCommGateWnd> manager_;
    std::vector<std::unique_ptr<Counter>> windows_;
    const char* error_ = nullptr;
};

void BM_DispatchToQtThread(benchmark::State& state)
{
    LzoCodec::Init();
    const std::string wire = Stream();
    LiveFeed feed;
    if (feed.error()) {
        state.SkipWithError(feed.error());
        return;
    }
    const long perBatch = long(kRecordsPerFrame) * kFramesPerBatch;
    const long first = feed.tally.total.load();
    const auto threadsStart = feed.libraryThreadsCpuNs();
    ovbench::CpuMeter cpu;
    cpu.addThread("qt", feed.engine().clock());
    for (auto _ : state) {
        const long want = feed.tally.total.load() + perBatch;
        feed.sim().SendRaw(1, wire);
        if (!feed.tally.waitFor(want, std::chrono::seconds(10))) {
            state.SkipWithError("records were lost");
            break;
        }
    }
    const double records = double(feed.tally.total.load() - first);
    cpu.report(state, records);
    std::int64_t library = 0;
    for (const auto& [tid, ns] : feed.libraryThreadsCpuNs()) {
        auto it = threadsStart.find(tid);
        library += ns - (it == threadsStart.end() ? 0 : it->second);
    }
    if (records > 0)
        state.counters["library_us"] = double(library) / records / 1000.0;
    state.counters["records/s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
}

// --- at a steady rate ----------------------------------------------------------------------------
// A feed's records do not come back to back: at the market's open a few thousand a second, each
// frame a few records apart from the last by a tenth of a millisecond or more. These benchmarks
// pace frames (clock_nanosleep to absolute times) at a rate of records a second (state.range(0);
// 0 is an idle feed) in frames of state.range(1) records, for a warm-up and then kPacedSeconds,
// and report each thread's share of one core over that time in percent: pct_total (all the
// threads of the library, the receiving window thread among them), pct_qt (that thread), pct_lib1,
// pct_lib2, ... (the library's other threads, busiest first). Only records that arrived count
// (arrived: their share of those sent).

constexpr double kPacedSeconds = 2.0;
constexpr double kWarmUpSeconds = 0.3;

// Sleeps until each frame's time; fn(frameIndex) sends it.
template <class Send>
void Pace(double seconds, long recordsPerSecond, long perFrame, long& frame, Send send)
{
    using namespace std::chrono;
    if (recordsPerSecond <= 0) {
        std::this_thread::sleep_for(duration<double>(seconds));
        return;
    }
    const auto period = nanoseconds(std::int64_t(1e9 * double(perFrame) / double(recordsPerSecond)));
    const long frames = long(seconds * double(recordsPerSecond) / double(perFrame));
    timespec due{};
    ::clock_gettime(CLOCK_MONOTONIC, &due);
    for (long i = 0; i < frames; ++i) {
        const std::int64_t ns = std::int64_t(due.tv_nsec) + period.count();
        due.tv_sec += time_t(ns / 1'000'000'000);
        due.tv_nsec = long(ns % 1'000'000'000);
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {}
        send(frame++);
    }
}

// Shares of one core in percent over wallNs, per thread: the given ones by name, the rest busiest
// first, and their total.
double ReportShares(benchmark::State& state, const std::map<long, std::int64_t>& start,
                    const std::map<long, std::int64_t>& end, double wallNs, const std::map<long, std::string>& named,
                    const char* restPrefix, const char* prefix = "")
{
    std::vector<double> rest;
    double total = 0;
    for (const auto& [tid, ns] : end) {
        auto it = start.find(tid);
        const double pct = 100.0 * double(ns - (it == start.end() ? 0 : it->second)) / wallNs;
        total += pct;
        if (auto n = named.find(tid); n != named.end())
            state.counters[std::string(prefix) + "pct_" + n->second] = pct;
        else
            rest.push_back(pct);
    }
    std::sort(rest.rbegin(), rest.rend());
    for (std::size_t i = 0; i < rest.size(); ++i)
        state.counters[std::string(prefix) + "pct_" + restPrefix + std::to_string(i + 1)] = rest[i];
    state.counters[std::string(prefix) + "pct_total"] = total;
    return total;
}

long ThreadId()
{
    return long(::gettid());
}

// A paced window's figures: the product's (or the floor's) share of a core and what was achieved.
struct PacedShare {
    double pctTotal = 0;
    double arrived = 1;
    double recordsPerSecond = 0;
};

// How often the thread that waits for the frames was put on a core per frame (a wake-up for each
// frame is one), and its CPU per run in microseconds, under `<prefix><name>_`.
void ReportRuns(benchmark::State& state, const std::string& prefix, const ovbench::ThreadRuns& start,
                const ovbench::ThreadRuns& end, long frames)
{
    const long runs = end.runs - start.runs;
    if (frames > 0)
        state.counters[prefix + "runs/frame"] = double(runs) / double(frames);
    if (runs > 0)
        state.counters[prefix + "us/run"] = double(end.cpuNs - start.cpuNs) / 1000.0 / double(runs);
}

// A run whose pace fell behind its target (a machine too busy to send on time) measures a lighter
// load than it names: the fewer wake-ups of a late, bursty feed cost less. It is refused.
bool RefusedForRate(benchmark::State& state, long rate, double achieved)
{
    if (rate <= 0 || achieved >= 0.95 * double(rate))
        return false;
    const std::string why = "achieved " + std::to_string(long(achieved)) + " records/s, under 95 % of " +
                            std::to_string(rate) + ": refused";
    state.SkipWithError(why.c_str());
    return true;
}

// One paced window's iteration: its time, what arrived, the rate, refused when under the target's 95 %.
void ReportPaced(benchmark::State& state, long rate, const PacedShare& s)
{
    state.SetIterationTime(kPacedSeconds);
    state.counters["arrived"] = s.arrived;
    state.counters["records/s"] = s.recordsPerSecond;
    RefusedForRate(state, rate, s.recordsPerSecond);
}

// Who writes the paced frames to the library's connection: ovsim's server thread, woken for each
// frame by the pacing thread (three threads take turns on the cores for each frame), or the pacing
// thread itself, as it writes to the bare reader's connection.
enum class Writer { SimThread, PacingThread };

// One paced window of the library's feed: warm-up, then kPacedSeconds measured.
PacedShare PaceLibrary(benchmark::State& state, LiveFeed& feed, long qtTid, long rate, long perFrame, long& frame,
                       const std::vector<std::string>& frames, const char* prefix, Writer writer = Writer::SimThread)
{
    auto send = [&](long i) {
        const std::string& f = frames[std::size_t(i % long(frames.size()))];
        feed.tally.noteSent(i);
        if (writer == Writer::PacingThread)
            feed.sim().SendRawNow(1, f);
        else
            feed.sim().SendRaw(1, f);
    };
    Pace(kWarmUpSeconds, rate, perFrame, frame, send);
    const long sentBefore = frame * perFrame;
    // Whatever the warm-up sent arrives first (or never: then it counts as lost below).
    feed.tally.waitFor(sentBefore, std::chrono::seconds(1));
    const long arrivedBefore = feed.tally.total.load();
    feed.tally.perFrame = perFrame;
    feed.engine().run([&] {
        feed.tally.delaySumNs = feed.tally.delayMaxNs = 0;
        feed.tally.delayed = 0;
    });
    feed.tally.timing = true;
    const auto start = feed.libraryThreadsCpuNs();
    const auto qtStart = ovbench::ThreadRunsOf(qtTid);
    const auto wallStart = std::chrono::steady_clock::now();
    const long framesBefore = frame;
    Pace(kPacedSeconds, rate, perFrame, frame, send);
    const auto end = feed.libraryThreadsCpuNs();
    const auto qtEnd = ovbench::ThreadRunsOf(qtTid);
    const double wallNs = double((std::chrono::steady_clock::now() - wallStart).count());
    ReportRuns(state, std::string(prefix) + "qt_", qtStart, qtEnd, frame - framesBefore);
    // The records of the last frame may still be on their way; they are not counted as CPU.
    feed.tally.waitFor(frame * perFrame, std::chrono::seconds(1));
    feed.tally.timing = false;
    feed.engine().run([&] {
        if (feed.tally.delayed > 0) {
            state.counters[std::string(prefix) + "delay_us"] =
                double(feed.tally.delaySumNs) / 1000.0 / double(feed.tally.delayed);
            state.counters[std::string(prefix) + "delay_max_us"] = double(feed.tally.delayMaxNs) / 1000.0;
        }
    });
    const long sent = frame * perFrame - sentBefore;
    const long arrived = std::min(feed.tally.total.load(), frame * perFrame) - arrivedBefore;
    PacedShare out;
    out.pctTotal = ReportShares(state, start, end, wallNs, {{qtTid, "qt"}}, "lib", prefix);
    out.arrived = sent > 0 ? double(arrived) / double(sent) : 1.0;
    out.recordsPerSecond = double(sent) * 1e9 / wallNs;
    return out;
}

void BM_PacedDispatchToQtThread(benchmark::State& state)
{
    const long rate = state.range(0);
    const long perFrame = state.range(1);
    LzoCodec::Init();
    const auto frames = Frames(kWindows, perFrame);
    LiveFeed feed;
    if (feed.error()) {
        state.SkipWithError(feed.error());
        return;
    }
    long qtTid = 0;
    feed.engine().run([&] { qtTid = ThreadId(); });
    long frame = 0;
    for (auto _ : state) {
        ReportPaced(state, rate, PaceLibrary(state, feed, qtTid, rate, perFrame, frame, frames, ""));
    }
}

// The baseline: the same pacing through the plain cross-thread send, a plain thread sending each
// frame's records one by one to a window on a thread waiting in a Qt event loop (the record block
// filled before each send, as the library does); pct_sender is the sending thread (which also
// sleeps to the frames' times, where the library's socket thread waits in poll for them).
void BM_PacedPlainSendToQtThread(benchmark::State& state)
{
    const long rate = state.range(0);
    const long perFrame = state.range(1);
    QtThread engine;
    long qtTid = 0;
    Tally tally;
    std::unique_ptr<Counter> window;
    engine.run([&] {
        qtTid = ThreadId();
        window = std::make_unique<Counter>();
        window->tally = &tally;
        window->Create("plain");
    });
    const ovp::Hwnd h = window->handle();
    for (auto _ : state) {
        std::map<long, std::int64_t> start, end;
        double wallNs = 0;
        long sent = 0, arrived = 0, senderTid = 0;
        std::thread sender([&] {
            senderTid = ThreadId();
            alignas(64) RealDataBlock block{};
            long frame = 0, i = 0;
            auto send = [&](long) {
                for (long r = 0; r < perFrame; ++r) {
                    FillBlock(block, i++);
                    ovp::SendMessage(h, kRealDataMsg, 0, reinterpret_cast<ovp::LPARAM>(&block));
                }
            };
            Pace(kWarmUpSeconds, rate, perFrame, frame, send);
            const long sentBefore = frame * perFrame;
            const long arrivedBefore = tally.total.load();
            start = ovbench::OwnThreadsCpuNs();
            const auto wallStart = std::chrono::steady_clock::now();
            Pace(kPacedSeconds, rate, perFrame, frame, send);
            end = ovbench::OwnThreadsCpuNs();
            wallNs = double((std::chrono::steady_clock::now() - wallStart).count());
            sent = frame * perFrame - sentBefore;
            arrived = tally.total.load() - arrivedBefore;
        });
        sender.join();
        std::map<long, std::int64_t> s, e;
        for (long tid : {qtTid, senderTid}) {
            s[tid] = start.count(tid) ? start[tid] : 0;
            e[tid] = end.count(tid) ? end[tid] : 0;
        }
        state.SetIterationTime(wallNs / 1e9);
        ReportShares(state, s, e, wallNs, {{qtTid, "qt"}, {senderTid, "sender"}}, "other");
        state.counters["arrived"] = sent > 0 ? double(arrived) / double(sent) : 1.0;
        state.counters["records/s"] = double(sent) * 1e9 / wallNs;
        RefusedForRate(state, rate, double(sent) * 1e9 / wallNs);
    }
    engine.run([&] { window.reset(); });
}

// The floor: the paced dispatch's frames over a loopback TCP connection (no delay, as the
// library's) to a plain thread that waits in poll() and reads whatever has arrived, nothing else;
// pct_reader is that thread, pct_writer the pacing thread that writes each frame. With
// Wait::QtLoop the reading thread waits in a Qt event loop instead and reads when a socket
// notifier fires, as the library's thread does, and does nothing more with the bytes.
class BareReader {
public:
    enum class Wait { Poll, QtLoop };
    explicit BareReader(Wait wait = Wait::Poll)
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener);
            error_ = "no loopback listener";
            return;
        }
        writer_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected = ::connect(writer_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        reader_ = connected ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        ::close(listener);
        if (reader_ < 0) {
            error_ = "no loopback connection";
            return;
        }
        const int one = 1;
        ::setsockopt(writer_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (wait == Wait::QtLoop) {
            thread_ = std::thread([this] {
                std::vector<char> buffer(64 * 1024);
                QEventLoop loop;
                QSocketNotifier notifier(qintptr(reader_), QSocketNotifier::Read);
                QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
                    const ssize_t n = ::recv(reader_, buffer.data(), buffer.size(), MSG_DONTWAIT);
                    if (n > 0)
                        received_.fetch_add(n, std::memory_order_relaxed);
                    else if (n == 0)
                        loop.quit();
                });
                readerTid_ = ThreadId();
                loop.exec();
            });
            while (!readerTid_.load())
                std::this_thread::yield();
            return;
        }
        thread_ = std::thread([this] {
            readerTid_ = ThreadId();
            std::vector<char> buffer(64 * 1024);
            pollfd p{reader_, POLLIN, 0};
            while (!stop_.load(std::memory_order_relaxed)) {
                if (::poll(&p, 1, 100) <= 0)
                    continue;
                const ssize_t n = ::recv(reader_, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n > 0)
                    received_.fetch_add(n, std::memory_order_relaxed);
                else if (n == 0)
                    return;
            }
        });
        while (!readerTid_.load())
            std::this_thread::yield();
    }
    ~BareReader()
    {
        stop_ = true;
        if (writer_ >= 0)
            ::shutdown(writer_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        if (writer_ >= 0)
            ::close(writer_);
        if (reader_ >= 0)
            ::close(reader_);
    }
    const char* error() const { return error_; }

    // One paced window: warm-up, then kPacedSeconds measured; the reader's and the writer's shares
    // go to the counters under `prefix`, the reader's is returned.
    PacedShare pace(benchmark::State& state, long rate, long perFrame, long& frame,
                    const std::vector<std::string>& frames, const char* prefix)
    {
        auto send = [&](long i) {
            const std::string& f = frames[std::size_t(i % long(frames.size()))];
            for (std::size_t off = 0; off < f.size();) {
                const ssize_t n = ::send(writer_, f.data() + off, f.size() - off, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                off += std::size_t(n);
            }
            bytesSent_ += long(f.size());
        };
        const long writerTid = ThreadId();
        Pace(kWarmUpSeconds, rate, perFrame, frame, send);
        drain();
        const long sentBefore = bytesSent_;
        const long receivedBefore = received_.load();
        const auto start = ovbench::OwnThreadsCpuNs();
        const auto readerStart = ovbench::ThreadRunsOf(readerTid_.load());
        const auto wallStart = std::chrono::steady_clock::now();
        const long framesBefore = frame;
        Pace(kPacedSeconds, rate, perFrame, frame, send);
        const auto end = ovbench::OwnThreadsCpuNs();
        const auto readerEnd = ovbench::ThreadRunsOf(readerTid_.load());
        const double wallNs = double((std::chrono::steady_clock::now() - wallStart).count());
        ReportRuns(state, std::string(prefix) + "reader_", readerStart, readerEnd, frame - framesBefore);
        // The last frame may still be on its way; it is not counted as CPU.
        drain();
        std::map<long, std::int64_t> s, e;
        for (long tid : {readerTid_.load(), writerTid}) {
            s[tid] = start.count(tid) ? start.at(tid) : 0;
            e[tid] = end.count(tid) ? end.at(tid) : 0;
        }
        ReportShares(state, s, e, wallNs, {{readerTid_.load(), "reader"}, {writerTid, "writer"}}, "other", prefix);
        PacedShare out;
        const std::string reader = std::string(prefix) + "pct_reader";
        out.pctTotal = state.counters[reader];
        const long sent = bytesSent_ - sentBefore;
        out.arrived = sent > 0 ? double(received_.load() - receivedBefore) / double(sent) : 1.0;
        out.recordsPerSecond = double((frame - framesBefore) * perFrame) * 1e9 / wallNs;
        return out;
    }

private:
    void drain()
    {
        for (int i = 0; i < 1000 && received_.load() < bytesSent_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int writer_ = -1;
    int reader_ = -1;
    long bytesSent_ = 0;
    std::atomic<long> received_{0};
    std::atomic<bool> stop_{false};
    std::atomic<long> readerTid_{0};
    std::thread thread_;
    const char* error_ = nullptr;
};

void BM_PacedTcpReadByPollingThread(benchmark::State& state)
{
    const long rate = state.range(0);
    const long perFrame = state.range(1);
    const auto frames = Frames(kWindows, perFrame);
    BareReader bare;
    if (bare.error()) {
        state.SkipWithError(bare.error());
        return;
    }
    long frame = 0;
    for (auto _ : state) {
        ReportPaced(state, rate, bare.pace(state, rate, perFrame, frame, frames, ""));
    }
}

// The goal's own figure: the library's receiving side and the bare reader in the same iteration,
// one after the other, so that each repetition's ratio is taken under one load. The library is
// paced twice: with the frames written by the pacing thread, as the bare reader's are (the
// figure: lib_pct_total against bare_pct_reader, ratio), and written by ovsim's server thread
// (sim_lib_pct_total, sim_ratio), a third thread on the two cores woken for every frame. Beside
// them the bare reader waiting in a Qt event loop (loop_pct_reader, loop_ratio against the bare
// reader): what a Qt loop's pass costs any reader that waits in one. The order of the four turns
// from repetition to repetition. Each repetition is reported; *_runs/frame counts how often the
// waiting thread (the library's Qt thread, a reader) was put on a core per frame, *_us/run its CPU
// per run.
void BM_PacedFeedAgainstBareReader(benchmark::State& state)
{
    const long rate = state.range(0);
    const long perFrame = state.range(1);
    LzoCodec::Init();
    const auto frames = Frames(kWindows, perFrame);
    LiveFeed feed;
    BareReader bare;
    BareReader bareInLoop(BareReader::Wait::QtLoop);
    for (const char* error : {feed.error(), bare.error(), bareInLoop.error()})
        if (error) {
            state.SkipWithError(error);
            return;
        }
    long qtTid = 0;
    feed.engine().run([&] { qtTid = ThreadId(); });
    static int repetition = 0;
    const int first = repetition++ % 4;
    long libFrame = 0, bareFrame = 0, loopFrame = 0;
    for (auto _ : state) {
        PacedShare lib, viaSim, floor, inLoop;
        for (int leg = 0; leg < 4; ++leg) {
            switch ((first + leg) % 4) {
            case 0:
                lib = PaceLibrary(state, feed, qtTid, rate, perFrame, libFrame, frames, "lib_", Writer::PacingThread);
                break;
            case 1:
                floor = bare.pace(state, rate, perFrame, bareFrame, frames, "bare_");
                break;
            case 2:
                inLoop = bareInLoop.pace(state, rate, perFrame, loopFrame, frames, "loop_");
                break;
            default:
                viaSim = PaceLibrary(state, feed, qtTid, rate, perFrame, libFrame, frames, "sim_lib_");
            }
        }
        state.SetIterationTime(4 * kPacedSeconds);
        state.counters["lib_arrived"] = lib.arrived;
        state.counters["sim_lib_arrived"] = viaSim.arrived;
        state.counters["lib_records/s"] = lib.recordsPerSecond;
        state.counters["sim_lib_records/s"] = viaSim.recordsPerSecond;
        state.counters["bare_records/s"] = floor.recordsPerSecond;
        state.counters["ratio"] = floor.pctTotal > 0 ? lib.pctTotal / floor.pctTotal : 0.0;
        state.counters["sim_ratio"] = floor.pctTotal > 0 ? viaSim.pctTotal / floor.pctTotal : 0.0;
        state.counters["loop_ratio"] = floor.pctTotal > 0 ? inLoop.pctTotal / floor.pctTotal : 0.0;
        for (const PacedShare* leg : {&lib, &viaSim, &floor, &inLoop})
            if (RefusedForRate(state, rate, leg->recordsPerSecond))
                break;
    }
}

void PacedArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rate", "per_frame"});
    b->Args({0, 1});
    for (long rate : {1000, 10000})
        for (long perFrame : {1, 10, 50})
            b->Args({rate, perFrame});
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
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
        if (freshBlock)
            FillBlock(block, i++);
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
BENCHMARK(BM_PacedDispatchToQtThread)->Apply(PacedArgs);
BENCHMARK(BM_PacedPlainSendToQtThread)->Apply(PacedArgs);
BENCHMARK(BM_PacedTcpReadByPollingThread)->Apply(PacedArgs);
BENCHMARK(BM_PacedFeedAgainstBareReader)
    ->ArgNames({"rate", "per_frame"})
    ->Args({10000, 1})
    ->Args({10000, 50})
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

OV_BENCHMARK_MAIN_WITH_QT()
