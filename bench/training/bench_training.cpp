// The training's back-test: ticks a second through the rules (every tick evaluated, the ladder
// buying, trailing, slicing and settling as the walk makes it) against a loop that only reads the
// same tick array, in the same run. The allocations counter is the number of heap allocations a
// tick: the log rows' texts of the events, none for a tick that changes nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "ui/training/TrainingRules.h"

namespace {

std::atomic<std::int64_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace ovui::training;

// A day of 200,000 records walking around 10,000 won in ticks of 10, the bid one tick under the
// ask, times on the clock of the day.
const std::vector<DayTick>& Walk()
{
    static const std::vector<DayTick> ticks = [] {
        std::vector<DayTick> t;
        std::uint64_t x = 88172645463325252ull;
        int price = 10000;
        for (int i = 0; i < 200000; ++i) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            price += (int(x % 3) - 1) * 10;
            price = price < 8000 ? 8000 : price > 12000 ? 12000 : price;
            const int s = 9 * 3600 + i % 23400;
            t.push_back({s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60, price, price + 10, price});
        }
        return t;
    }();
    return ticks;
}

struct QuietSink : TrainingSink {
    std::int64_t rows = 0;
    void AddLog(int, int, std::u16string text, ColorRef) override { rows += std::int64_t(text.size() > 0); }
    void ReplaceLadderLines(std::span<const ovui::charts::ChartLine>) override {}
    void ArmNextDay() override {}
};

void RulesOverTicks(benchmark::State& state)
{
    const std::vector<DayTick>& ticks = Walk();
    QuietSink sink;
    TrainingRules rules(sink);
    TrainingStrategy s;
    s.targets.fill(2.5);
    s.targets[0] = 5;
    s.seed = 100'000'000;
    s.sliceSeconds = 30;
    s.recursive = 1;  // a new cycle after every settlement: the whole day is evaluated
    rules.SetStrategy(s);
    rules.SetStock({1, 0, u"005930", u"삼성전자", 20240102});
    std::int64_t allocations = 0, evaluated = 0;
    for (auto _ : state) {
        rules.ZeroAccount();
        rules.ResetForLoad();
        rules.StartCycle(ticks.front().ask, false);
        const std::int64_t before = g_allocations.load(std::memory_order_relaxed);
        evaluated += std::int64_t(rules.ReplayTicks(ticks));
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(rules.Account());
    }
    state.SetItemsProcessed(evaluated);
    state.counters["allocs/tick"] = double(allocations) / double(evaluated);
    state.counters["rows/tick"] = double(sink.rows) / double(evaluated);
}
BENCHMARK(RulesOverTicks)->Unit(benchmark::kMillisecond);

// The baseline: every field the rules read, read once a tick.
void ReadTicksOnly(benchmark::State& state)
{
    const std::vector<DayTick>& ticks = Walk();
    std::int64_t evaluated = 0;
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const DayTick& t : ticks) {
            sum += t.time + t.price + t.ask + t.bid;
            benchmark::DoNotOptimize(sum);
        }
        evaluated += std::int64_t(ticks.size());
    }
    state.SetItemsProcessed(evaluated);
}
BENCHMARK(ReadTicksOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
