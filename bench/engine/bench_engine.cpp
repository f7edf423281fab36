// Speed of the engine's hot text paths: trade-log lines written and read (the logon reply carries
// the whole log), config.dat images, and a large packet cut into link pieces.
#include <benchmark/benchmark.h>

#include "common/config/ConfigFile.h"
#include "engine/link/UiLink.h"
#include "engine/records/AccountRecords.h"

namespace {

// Both trade-log benchmarks start from this one record, so the text that is written and the text
// that is parsed are the same line.
ove::CMMData Sample()
{
    ove::CMMData m;
    m.code = "005930";
    m.name = "삼성전자";
    m.orderNo = 12345;
    m.orderQty = 100;
    m.targetPct = 3.5;
    m.stopPct = -2.0;
    m.orderDate = 20261214;
    m.orderTime = 93015;
    return m;
}

void BM_TradeLogLineWrite(benchmark::State& state)
{
    const auto m = Sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(m.ToText());
}
BENCHMARK(BM_TradeLogLineWrite);

void BM_TradeLogLineParse(benchmark::State& state)
{
    // Built once before the loop, so the timing covers Parse alone; m is reused, so each pass
    // parses over the fields left by the one before.
    const std::string line = Sample().ToText();
    ove::CMMData m;
    for (auto _ : state) {
        m.Parse(line);
        benchmark::DoNotOptimize(m.orderNo);
    }
}
BENCHMARK(BM_TradeLogLineParse);

void BM_ConfigImage(benchmark::State& state)
{
    // The loop calls only Encrypt, so the path need not name a real file.
    ov::ConfigFile file("/nonexistent/config.dat", ov::ConfigFile::BuildKey("OrbanV", 1234));
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(file.Encrypt(text));
    // Counts the plain text put in, not the image that comes out: 4096 characters add 4096 bytes
    // per iteration.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConfigImage)->Arg(4096)->Arg(65536);

// Takes each piece at once and keeps nothing, so the time measured is the link's own work and not
// a receiver's.
class NullTransport : public ove::UiTransport {
public:
    bool IsWindow(ovp::Hwnd) override { return true; }
    ovp::Hwnd FindUiWindow() override { return {}; }
    bool SendCopyData(ovp::Hwnd, ovp::Hwnd, ovp::WPARAM, std::string_view bytes, std::chrono::milliseconds,
                      ovp::LRESULT* r) override
    {
        benchmark::DoNotOptimize(bytes.data());
        *r = 1;
        return true;
    }
};

void BM_LinkPieces(benchmark::State& state)
{
    NullTransport t;
    ove::UiLink link(t, "token");
    // FindUiWindow above returns an empty handle, so the link gets its target window from this
    // call.
    link.NoteUiWindow(ovp::Hwnd::make(1, 1));
    ov::EnginePacket p(ov::kind::kQuery);
    p.AddTag("DATA", std::string(static_cast<std::size_t>(state.range(0)), 'd'));
    for (auto _ : state)
        benchmark::DoNotOptimize(link.SendPacketToUi(p));
    // Only the DATA text is counted; the packet's other characters are left out of the rate.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LinkPieces)->Arg(10000)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
