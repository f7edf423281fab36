// GetTag and SetTag on a packet of about 4 KiB, in both variants.
#include <benchmark/benchmark.h>

#include <string>

#include "common/packet/Packet.h"

namespace {

template <class P>
P FourKiBPacket()
{
    P p(ov::kind::kStockSnapshot);
    for (int i = 0; i < 128; ++i) {
        std::string tag = "TAG" + std::to_string(i);
        std::string value = "value-" + std::to_string(i * 7919) + "-abcdef";
        p.AddTag(tag, typename P::String(value.begin(), value.end()));
    }
    return p;
}

template <class P>
void BM_GetTag(benchmark::State& state)
{
    const P p = FourKiBPacket<P>();
    state.counters["bytes"] = static_cast<double>(p.GetText().size() * sizeof(typename P::String::value_type));
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.GetTag("TAG64"));   // in the middle
        benchmark::DoNotOptimize(p.GetTag("TAG127"));  // at the end
        benchmark::DoNotOptimize(p.GetTag("NONE"));    // missing
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3);
}
BENCHMARK(BM_GetTag<ov::Packet>);
BENCHMARK(BM_GetTag<ov::EnginePacket>);

template <class P>
void BM_SetTag(benchmark::State& state)
{
    P p = FourKiBPacket<P>();
    const typename P::String value(8, typename P::String::value_type('9'));
    int i = 0;
    for (auto _ : state) {
        // Each set moves a tag to the end; cycling through them keeps the packet's size.
        p.SetTag("TAG" + std::to_string(i), value);
        i = (i + 1) % 128;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SetTag<ov::Packet>);
BENCHMARK(BM_SetTag<ov::EnginePacket>);

}  // namespace
