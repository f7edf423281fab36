// Engine answers through the engine link's dispatch thread to the GUI thread: a batch of 1,000
// quotes of a held stock handed to the link, handled (the holding's snapshot re-parsed, the totals
// recomputed) and posted to a window on the GUI thread, which counts them. Baseline: the same
// packets through a bare queue and thread that only posts each one, waiting the same way.
// The link does real work per answer (a 26-field snapshot parse, the totals, a copy of the key), so
// the ratio is no goal in itself: answers/s must stay far above the relay's busiest 1,000 quotes a
// second. Second figure: the GUI thread's share of a core while 1,000 quotes a second arrive
// (goal: a few percent).
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "bench/support/CpuMeter.h"
#include "bench/support/PostCounter.h"
#include "bench/support/UiStandIns.h"
#include "common/link/WindowMessages.h"
#include "platform/window/Window.h"
#include "ui/core/link/CEngineLink.h"

namespace {

using namespace std::chrono_literals;
constexpr int kBatch = 1000;

class Poster : public ovui::CEngineLink::Windows {
public:
    explicit Poster(ovp::Hwnd to) : to_(to) {}
    void EngineRetry() override {}
    void EngineReady() override {}
    void Notify(std::unique_ptr<ov::Packet>) override {}
    void BalanceListClear() override {}
    void ListChanged(ov::ListKind, bool, bool) override {}
    void RecordChanged(ov::PacketKind kind, const std::u16string&) override
    {
        ovp::PostMessage(to_, ov::link::UM_PACKET, static_cast<ovp::WPARAM>(ov::ToInt(kind)));
    }
    void QuotesRefreshed() override {}
    void OrderQuantity(std::unique_ptr<ov::Packet>) override {}
    void LogAndSend(int, const std::u16string&) override {}

private:
    ovp::Hwnd to_;
};

std::unique_ptr<ov::Packet> Quote(int i)
{
    return std::make_unique<ov::Packet>(
        u"<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><DATA>93015|2|500|1.5|" +
        std::u16string(1, char16_t(u'0' + i % 10)) +
        u"70100|090000|70000|091000|70500|090500|69900|+|10|3000000000|5000000000000|2200000000|40|2400000000|41|"
        u"109.1|70100|70100|70000|00|2500000000|005930</DATA><BTOT>123456</BTOT><STOT>654321</STOT></PKT>");
}

// A link holding one stock, shown in the balance list, its answers posted to `window`.
struct LinkRig {
    ovbench::NullLinkHost host;
    ovbench::PostCounter window;
    std::unique_ptr<Poster> poster;
    ovui::CEngineLink link{ovui::CEngineLink::Settings{"/nonexistent", "127.0.0.1", 8484, 1, 31}, host};
    LinkRig()
    {
        window.Create("gui", "BenchGui");
        poster = std::make_unique<Poster>(window.handle());
        link.Wire(poster.get(), nullptr);
        link.SetShownList(ov::lists::kBalance);
        ov::Packet balance(ov::kind::kQuery);
        balance.AddTagInt64("IDX", 101);
        balance.AddTag("DATA", u"005930|0|0|7010000|70100|100|100|-1|3|-3|-3|0|0|0|10|30|0|70100|00|0|0|0|0");
        link.ProcessPacket(balance);
        link.StartThread();
    }
    ~LinkRig()
    {
        link.StopThread();
        window.Destroy();
    }
};

void BM_LinkAnswersToGuiThread(benchmark::State& state)
{
    LinkRig rig;
    std::int64_t guiCpu = 0;
    const clockid_t gui = ovbench::CurrentThreadClock();
    for (auto _ : state) {
        rig.window.got = 0;
        rig.window.want = kBatch;
        for (int i = 0; i < kBatch; ++i)
            rig.link.Push(Quote(i));
        const std::int64_t c0 = ovbench::ClockNs(gui);
        ovp::RunMessageLoop();
        guiCpu += ovbench::ClockNs(gui) - c0;
    }
    state.counters["answers/s"] = benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
    state.counters["gui_us"] = double(guiCpu) / (double(state.iterations()) * kBatch) / 1000.0;
}
BENCHMARK(BM_LinkAnswersToGuiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: a thread that takes the same packets off a locked queue and posts each one.
void BM_BareQueueToGuiThread(benchmark::State& state)
{
    ovbench::PostCounter window;
    window.Create("gui", "BenchGui");
    const ovp::Hwnd to = window.handle();
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::unique_ptr<ov::Packet>> queue;
    bool run = true;
    std::thread worker([&] {
        for (;;) {
            std::unique_ptr<ov::Packet> p;
            {
                std::unique_lock l(lock);
                wake.wait(l, [&] { return !run || !queue.empty(); });
                if (!run)
                    return;
                p = std::move(queue.front());
                queue.pop_front();
            }
            ovp::PostMessage(to, ov::link::UM_PACKET, static_cast<ovp::WPARAM>(p->GetGBN()));
        }
    });
    for (auto _ : state) {
        window.got = 0;
        window.want = kBatch;
        for (int i = 0; i < kBatch; ++i) {
            {
                std::lock_guard l(lock);
                queue.push_back(Quote(i));
            }
            wake.notify_one();
        }
        ovp::RunMessageLoop();
    }
    {
        std::lock_guard l(lock);
        run = false;
    }
    wake.notify_all();
    worker.join();
    window.Destroy();
    state.counters["answers/s"] = benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareQueueToGuiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 quotes a second for a second, paced by a producer thread: the GUI thread's CPU over the
// wall time (its share of one core), and the whole process's.
void BM_GuiShareAtThousandQuotesPerSecond(benchmark::State& state)
{
    LinkRig rig;
    const clockid_t gui = ovbench::CurrentThreadClock();
    std::int64_t guiCpu = 0, procCpu = 0, wall = 0;
    for (auto _ : state) {
        rig.window.got = 0;
        rig.window.want = kBatch;
        const auto w0 = std::chrono::steady_clock::now();
        const std::int64_t c0 = ovbench::ClockNs(gui), p0 = ovbench::ProcessCpuNs();
        std::thread producer([&] {
            auto next = std::chrono::steady_clock::now();
            for (int i = 0; i < kBatch; ++i) {
                next += 1ms;
                std::this_thread::sleep_until(next);
                rig.link.Push(Quote(i));
            }
        });
        ovp::RunMessageLoop();
        producer.join();
        guiCpu += ovbench::ClockNs(gui) - c0;
        procCpu += ovbench::ProcessCpuNs() - p0;
        wall += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - w0).count();
    }
    state.counters["gui_core_share"] = double(guiCpu) / double(wall);
    state.counters["process_cores"] = double(procCpu) / double(wall);
}
BENCHMARK(BM_GuiShareAtThousandQuotesPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
