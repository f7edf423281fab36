// The stock master into the data hub: 2,500 stocks (ovsim's master at every start) and 20,000 into
// a hub after its login, as one 3002 packet handled on the calling thread (parsing the lines, the
// code map, the name order). Baseline: std::sort of the same names, converted to the hub's
// comparison form (UTF-8) beforehand, with the hub's case-free comparison. A reader thread keeps
// reading the hub meanwhile, as the GUI thread does: `reader_wait_ms` is the longest it waited for
// one read during the master.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "platform/text/Codepage.h"
#include "platform/text/TextCompare.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/tests/QuietHubWindows.h"

namespace {

using NoWindows = ovui::QuietHubWindows;

// Names as the market has them: Korean and Latin words, upper and lower case, numbers.
std::vector<std::u16string> Names(int count)
{
    const char16_t* words[] = {u"삼성",     u"KODEX ", u"Kodex ",   u"TIGER ", u"현대",     u"에스케이",
                               u"LG",       u"카카오", u"ARIRANG ", u"신한",   u"미래에셋", u"한화",
                               u"셀트리온", u"pearl",  u"NAVER",    u"포스코"};
    std::vector<std::u16string> names;
    std::uint32_t seed = 2026;
    for (int n = 0; n < count; ++n) {
        seed = seed * 1103515245 + 12345;
        names.push_back(std::u16string(words[(seed >> 16) % 16]) + ovp::Utf8ToUtf16(std::to_string(seed % 100000)));
    }
    return names;
}

ov::Packet Master(const std::vector<std::u16string>& names)
{
    std::u16string lines;
    for (std::size_t n = 0; n < names.size(); ++n) {
        char code[24];  // room for any size_t; the codes stay six digits
        std::snprintf(code, sizeof code, "%06zu", n);
        lines += u"<PKT><SHCODE>" + ovp::Utf8ToUtf16(code) + u"</SHCODE><HNAME>" + names[n] +
                 u"</HNAME><MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN><JNILCLOSE>10000</JNILCLOSE></PKT>\n";
    }
    return ov::Packet(u"<PKT><GBN>3002</GBN><DATA>" + lines + u"</DATA></PKT>");
}

void BM_StockMasterIntoHub(benchmark::State& state)
{
    const auto names = Names(static_cast<int>(state.range(0)));
    const ov::Packet master = Master(names);
    const auto folder = std::filesystem::temp_directory_path() / ("bench-master-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    NoWindows windows;
    double longestWait = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto hub = std::make_unique<ovui::CDataHub>(folder, windows, 20261215);
        hub->ProcessPacket(ov::Packet(u"<PKT><GBN>1</GBN><RTN>OK</RTN></PKT>"));
        std::atomic<bool> done{false};
        std::thread reader([&] {
            while (!done.load(std::memory_order_relaxed)) {
                const auto t0 = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(hub->FindStock(u"000001"));
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                longestWait = std::max(longestWait, ms);
            }
        });
        state.ResumeTiming();
        hub->ProcessPacket(master);
        state.PauseTiming();
        done = true;
        reader.join();
        benchmark::DoNotOptimize(hub->StocksByName().size());
        hub.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
    state.counters["reader_wait_ms"] = longestWait;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StockMasterIntoHub)->Arg(2500)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_StdSortOfTheNames(benchmark::State& state)
{
    std::vector<std::string> names;
    for (const auto& n : Names(static_cast<int>(state.range(0))))
        names.push_back(ovp::Utf16ToUtf8(n));
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = names;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end(),
                  [](const std::string& a, const std::string& b) { return ovp::CompareNoCase(a, b) < 0; });
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdSortOfTheNames)->Arg(2500)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
