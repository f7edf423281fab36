// Memory of the main view under a quote feed while the relay's notice (4000) is open, against the
// same feed with no box open, in the same process. OV2 runs here as it starts (offscreen, a relay
// address where nobody answers); the notice is answered by the dialog double, which runs a nested
// event loop on the GUI thread as a real box does, for as long as the feed lasts. The feed is 50
// stocks at 2,000 quotes a second for OV_BENCH_SECONDS (60 by default) seconds, pushed into the
// view's queue as the relay socket does.
//
// Counters, taken after the feed while the box is still open, less before it: heap_growth_mb (bytes
// the allocator has handed out and not had back: what the program holds), rss_growth_mb (resident
// memory, which also counts what the allocator keeps for reuse); handled (packets the view's
// worker handled during the feed), fed (quotes pushed). Run each benchmark in a process of its
// own (--benchmark_filter), so that one's allocator warm-up does not fall into the other's figures,
// with MALLOC_ARENA_MAX=1: the allocator's count covers its main arena only, and the feeder's
// thread would otherwise allocate from one of its own.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <malloc.h>
#include <unistd.h>

#include "bench/ui/Ov2InProcess.h"
#include "platform/shell/DialogService.h"
#include "platform/testing/ModalLoopDialogService.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"

namespace {
using namespace std::chrono_literals;
ovui::COV2App* app = nullptr;

double HeapMb()
{
    return static_cast<double>(::mallinfo2().uordblks) / (1024.0 * 1024.0);
}

double ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int Seconds()
{
    const char* s = std::getenv("OV_BENCH_SECONDS");
    const int n = s ? std::atoi(s) : 60;
    return n > 0 ? n : 60;
}

std::unique_ptr<ov::Packet> Quote(int code, int price)
{
    const std::u16string c = ovp::Utf8ToUtf16(std::to_string(100000 + code));
    const std::u16string p = ovp::Utf8ToUtf16(std::to_string(price));
    return std::make_unique<ov::Packet>(u"<PKT><GBN>2002</GBN><STKCD>" + c +
                                        u"</STKCD><RES>CPRC</RES><DATA>093001|2|500|0.70|" + p +
                                        u"|||||||||123456</DATA><BTOT>1000</BTOT><STOT>900</STOT></PKT>");
}

// The feed for the run's seconds: 2 quotes every millisecond, 50 stocks in turn.
void Feed(ovui::CChildView& view, std::atomic<bool>& done, std::atomic<long>& fed)
{
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(Seconds());
    int i = 0;
    for (auto next = start; next < end; next += 1ms) {
        for (int k = 0; k < 2; ++k, ++i)
            view.PushPacket(Quote(i % 50, 10000 + i % 1000));
        fed += 2;
        std::this_thread::sleep_until(next + 1ms);
    }
    done = true;
}

void Run(benchmark::State& state, bool noticeOpen)
{
    ovui::CChildView& view = app->MainFrame()->View();
    ovp::ModalLoopDialogService boxes(std::chrono::hours(1));
    ovp::SetDialogServiceForTesting(&boxes);
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::atomic<long> fed{0};
        double before = 0, after = 0, heapBefore = 0, heapAfter = 0;
        std::size_t handled = 0;
        auto feedAndMeasure = [&] {
            before = ResidentMb();
            heapBefore = HeapMb();
            const std::size_t handledBefore = view.ProcessedCount();
            std::thread feeder([&] { Feed(view, done, fed); });
            ovp::test::ServeUntil([&] { return done.load(); }, std::chrono::seconds(Seconds() + 30));
            feeder.join();
            after = ResidentMb();
            heapAfter = HeapMb();
            handled = view.ProcessedCount() - handledBefore;
        };
        if (noticeOpen) {
            boxes.setWhileOpen([&](const ovp::ModalLoopDialogService::Question&) {
                feedAndMeasure();
                boxes.closeInnermost();
            });
            const std::size_t asked = boxes.asked().size();
            view.PushPacket(std::make_unique<ov::Packet>(u"<PKT><GBN>4000</GBN><MSG>장 시작 안내</MSG></PKT>"));
            ovp::test::ServeUntil([&] { return boxes.asked().size() > asked && boxes.openNow() == 0; },
                                  std::chrono::seconds(Seconds() + 60));
        } else {
            feedAndMeasure();
        }
        // What piled up drains before the next run.
        for (std::size_t seen = ~std::size_t{0}; seen != view.ProcessedCount();) {
            seen = view.ProcessedCount();
            ovp::test::ServeFor(300ms);
        }
        state.SetIterationTime(Seconds());
        state.counters["rss_growth_mb"] = after - before;
        state.counters["heap_growth_mb"] = heapAfter - heapBefore;
        state.counters["handled"] = static_cast<double>(handled);
        state.counters["fed"] = static_cast<double>(fed.load());
    }
    ovp::SetDialogServiceForTesting(nullptr);
}

void BM_QuotesNoBoxOpen(benchmark::State& state)
{
    Run(state, false);
}
BENCHMARK(BM_QuotesNoBoxOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_QuotesWithNoticeOpen(benchmark::State& state)
{
    Run(state, true);
}
BENCHMARK(BM_QuotesWithNoticeOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    const int code = ovbench::RunBenchmarksInOv2(argc, argv, "bench-view-notice", [](ovui::COV2App& ov2) {
        app = &ov2;
        ov2.MainFrame()->View().ProcessPacket(
            ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>100000</SHCODE><HNAME>벤치</HNAME></PKT>"));
    });
    app = nullptr;
    return code;
}
