// Automatic selling's cost, each against a baseline in the same run:
//  - BM_StrategyPass: one holdings check (the 1-second tick's work) over 2,000 holdings linked to
//    sell rules, with 2,500 quoted stocks, prices between the lines (nothing to sell: the steady
//    state); the goal is well under 1 ms, a small fraction of the tick.
//    BM_QuoteReadLoop: a plain loop over the same holdings that only looks up and reads the same
//    quotes (price, bid, ask).
//  - BM_TradeToStopSell: a trade record of a held stock, under its stop line, handed to the broker
//    library's real-time dispatch (registry match, record block, send to the engine's window),
//    read into the quote by the engine, the holdings tick forced, the sell command posted to the
//    window and handled there by the dispatcher, up to the sell request handed to the library's
//    request call. BM_BareRecordDispatch: the same record through the same dispatch to a window
//    that only counts it.
//  - BM_QuoteWithHoldings/N: a trade record of one held stock (between its lines: nothing to sell)
//    through the same dispatch into the engine's quote and its holding, with N holdings of N
//    stocks under rules; the goal is a cost flat in N (at most 2x from 10 to 10,000), with
//    BM_BareRecordDispatch the floor.
//  - BM_RelinkHoldings/N: the relay's logon reply with N sell rules reloaded and the N holdings
//    linked to them again (what a holdings reply's linking does for each row); per_holding_us is
//    the time over N, flat when the linking is linear.
// Everything on one thread, as the engine's main thread runs it; the library's transport sends
// nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>

#include "bench/support/QtBenchMain.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/realtime/CRealTimeFeed.h"
#include "engine/dispatch/PacketDispatcher.h"
#include "engine/realtime/RealTimeEvents.h"
#include "engine/strategy/CStrategyManager.h"
#include "engine/tests/FakeBroker.h"
#include "platform/window/Window.h"
#include "sim/broker/SimOrderDesk.h"

namespace {

using namespace ove;

std::string Code(int i)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", 100000 + i);
    return buf;
}

// A manager with `held` holdings under rules (base 10,000, stop 9,700, target 10,300) and
// `quoted` stocks quoted at 10,000, the market open.
void Fill(CStrategyManager& m, int held, int quoted)
{
    std::string signalText;
    for (int i = 0; i < quoted; ++i)
        signalText += "<PKT><SHCODE>" + Code(i) + "</SHCODE><HNAME>X</HNAME><MARKET>1</MARKET></PKT>\n";
    m.SetDecoder([](const std::string& s) { return s; });
    m.StoreSignals(signalText);
    for (int i = 0; i < held; ++i) {
        auto r = std::make_unique<MMSTG>();
        r->seqNo = i + 1;
        r->code = Code(i);
        r->holdKind = 1;
        r->splitInterval = 30;
        r->unitQty = 10;
        r->qty = 35;
        r->targetQty = 35;
        m.SellRules().push_back(std::move(r));
        auto h = std::make_unique<CJanData>();
        h->code = Code(i);
        h->avgPrice = 10000;
        h->qty = h->sellableQty = 35;
        m.CurrentHoldings()[CStrategyManager::HoldingKey(h->code, 0)] = std::move(h);
    }
    const auto rules = m.IndexSellRules();
    for (auto& [key, h] : m.CurrentHoldings())
        m.LinkSellRule(*h, rules);
    for (int i = 0; i < quoted; ++i) {
        ov::CPKT& q = m.AddQuote(Code(i));
        q.code = q.stkcd = Code(i);
        q.price = q.open = q.bidPrice = 10000;
        q.askPrice = 10050;
    }
    m.marketStatus = 21;
}

void BM_StrategyPass(benchmark::State& state)
{
    CStrategyManager m;
    Fill(m, 2000, 2500);
    std::size_t posted = 0;
    m.SetPoster([&](ov::PacketKind, std::unique_ptr<ov::EnginePacket>) { ++posted; });
    for (auto _ : state)
        m.CheckHoldings();
    if (posted)
        state.SkipWithError("the steady state sold something");
    state.counters["holdings"] = 2000;
}
BENCHMARK(BM_StrategyPass)->Unit(benchmark::kMicrosecond);

void BM_QuoteReadLoop(benchmark::State& state)
{
    CStrategyManager m;
    Fill(m, 2000, 2500);
    for (auto _ : state) {
        long long sum = 0;
        for (auto& [key, h] : m.CurrentHoldings()) {
            const ov::CPKT* q = m.Quote(h->code);
            sum += q->price + q->bidPrice + q->askPrice;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_QuoteReadLoop)->Unit(benchmark::kMicrosecond);

// --- from a trade record to the sell request ---

class Host final : public EngineHost {
public:
    ov::EnginePacket config{ov::kind::kPlain};
    ovp::Hwnd FrameWindow() override { return {}; }
    void PostToUi(std::unique_ptr<ov::EnginePacket>) override {}
    void SendToRelay(const ov::EnginePacket&) override {}
    void SendHeldCodes(std::vector<std::string>) override {}
    void PostRuleEvent(std::unique_ptr<ov::EnginePacket>) override {}
    ov::EnginePacket& Config() override { return config; }
    void SaveConfig() override {}
    void LoadConfig() override {}
    void StartClosingTimer() override {}
    void OnLogonLoaded() override {}
    void OnAccountConfirmed(bool) override {}
    bool SaveAccountPasswordTicked() override { return false; }
    void PostMessageBox(std::string, std::string, unsigned, bool, bool) override {}
};

constexpr ovp::UINT kRealData = 1024 + 4;
constexpr ovp::UINT kCommand = 2027;

// The engine's main window: real-time records to the order events, posted commands to the
// dispatcher.
class EngineWindow final : public ovp::Window {
public:
    std::recursive_mutex mutex;
    Host host;
    test::FakeBroker broker;  // where the sell request leaves the engine: the library's request call
    CStrategyManager manager;
    PendingQueryList pending;
    PacketDispatcher dispatcher{host, broker, manager, pending};
    RealTimeEvents events{host, manager, dispatcher, mutex};
    std::deque<std::unique_ptr<ov::EnginePacket>> commands;
    int records = 0;

    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg == kRealData) {
            ++records;
            events.OnRealData(reinterpret_cast<const vexa::RealDataBlock*>(l));
            return 0;
        }
        if (msg == kCommand) {
            std::lock_guard lock(mutex);
            while (!commands.empty()) {
                auto p = std::move(commands.front());
                commands.pop_front();
                dispatcher.DispatchPacket(std::move(p));
            }
            return 0;
        }
        return ovp::Window::WindowProc(msg, w, l);
    }
};

class CountingWindow final : public ovp::Window {
public:
    int records = 0;
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg == kRealData) {
            ++records;
            return 0;
        }
        return ovp::Window::WindowProc(msg, w, l);
    }
};

vexa::CRealTimeFeed Feed()
{
    vexa::CRealTimeFeed::Transport t;
    t.hasSocket = [] { return true; };
    t.sendRealText = [](char, vexa::ByteView) {};
    t.sendFrame = [](char, vexa::ByteView) {};
    t.manager = [] { return ovp::Hwnd{}; };
    t.messageBase = [] { return 1024; };
    t.localError = [](ovp::Hwnd, int) {};
    return vexa::CRealTimeFeed(t);
}

std::vector<std::uint8_t> TradeRecord(int price)
{
    SimOrderDesk::Quote q{.code = "005930", .price = price, .open = 10000, .ask = price + 10, .bid = price};
    const std::string r = "S3_005930" + SimOrderDesk::TradeRecord(q, "093000");
    return {r.begin(), r.end()};
}

void BM_TradeToStopSell(benchmark::State& state)
{
    vexa::Session().adminMode = true;
    EngineWindow w;
    w.Create("engine");
    {
        w.manager.SetDecoder([](const std::string& s) { return s; });
        w.manager.StoreSignals("<PKT><SHCODE>005930</SHCODE><HNAME>X</HNAME><MARKET>1</MARKET></PKT>\n");
        Fill(w.manager, 0, 0);
        auto r = std::make_unique<MMSTG>();
        r->seqNo = 7;
        r->code = "005930";
        r->holdKind = 1;
        r->qty = 35;
        w.manager.SellRules().push_back(std::move(r));
        auto h = std::make_unique<CJanData>();
        h->code = "005930";
        h->avgPrice = 10000;
        h->qty = h->sellableQty = 35;
        auto& slot = w.manager.CurrentHoldings()[CStrategyManager::HoldingKey("005930", 0)];
        slot = std::move(h);
        w.manager.LinkSellRule(*slot);
        w.manager.AddQuote("005930");
        w.dispatcher.account = BrokerAccount{"demo0001", "55501012345", "0000"};
    }
    const ovp::Hwnd frame = w.handle();
    w.manager.SetPoster([&w, frame](ov::PacketKind, std::unique_ptr<ov::EnginePacket> p) {
        w.commands.push_back(std::move(p));
        ovp::PostMessage(frame, kCommand, 0, 0);
    });
    auto feed = Feed();
    feed.AdviseRealData(frame, "S3_", "005930", 6);
    const auto record = TradeRecord(9690);
    CJanData& held = *w.manager.CurrentHoldings().begin()->second;
    for (auto _ : state) {
        w.broker.requests.clear();
        feed.DispatchRecord(record);
        {
            std::lock_guard lock(w.mutex);
            w.manager.CheckHoldings();  // the tick, forced
        }
        while (w.broker.requests.empty() && ovp::PumpOneMessage()) {}
        if (w.broker.requests.empty()) {
            state.SkipWithError("no sell request");
            break;
        }
        // Not timed: the request is retired (as its reply would) and the shares are back.
        state.PauseTiming();
        {
            std::lock_guard lock(w.mutex);
            w.dispatcher.OnRequestTimeout(w.broker.requests.back().id);
        }
        held.sellableQty = 35;
        state.ResumeTiming();
    }
    vexa::Session().adminMode = false;
    w.Destroy();
}
BENCHMARK(BM_TradeToStopSell)->Unit(benchmark::kMicrosecond);

void BM_BareRecordDispatch(benchmark::State& state)
{
    vexa::Session().adminMode = true;
    CountingWindow w;
    w.Create("counter");
    auto feed = Feed();
    feed.AdviseRealData(w.handle(), "S3_", "005930", 6);
    const auto record = TradeRecord(9690);
    for (auto _ : state)
        feed.DispatchRecord(record);
    if (w.records != static_cast<int>(state.iterations()))
        state.SkipWithError("records lost");
    vexa::Session().adminMode = false;
    w.Destroy();
}
BENCHMARK(BM_BareRecordDispatch)->Unit(benchmark::kMicrosecond);

void BM_QuoteWithHoldings(benchmark::State& state)
{
    const int held = static_cast<int>(state.range(0));
    vexa::Session().adminMode = true;
    EngineWindow w;
    w.Create("engine");
    Fill(w.manager, held, held);
    std::size_t posted = 0;
    w.manager.SetPoster([&](ov::PacketKind, std::unique_ptr<ov::EnginePacket>) { ++posted; });
    // The stock in the middle of the holdings: neither end of any ordering is favoured.
    const std::string code = Code(held / 2);
    auto feed = Feed();
    feed.AdviseRealData(w.handle(), "S3_", code.c_str(), 6);
    SimOrderDesk::Quote q{.code = code, .price = 10000, .open = 10000, .ask = 10050, .bid = 10000};
    const std::string text = "S3_" + code + SimOrderDesk::TradeRecord(q, "093000");
    const std::vector<std::uint8_t> record(text.begin(), text.end());
    for (auto _ : state)
        feed.DispatchRecord(record);
    if (w.records != static_cast<int>(state.iterations()))
        state.SkipWithError("records lost");
    if (posted)
        state.SkipWithError("the steady state sold something");
    state.counters["holdings"] = held;
    vexa::Session().adminMode = false;
    w.Destroy();
}
BENCHMARK(BM_QuoteWithHoldings)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RelinkHoldings(benchmark::State& state)
{
    const int held = static_cast<int>(state.range(0));
    EngineWindow w;
    Fill(w.manager, held, held);
    std::string rules;
    for (int i = 0; i < held; ++i)
        rules += std::to_string(i + 1) + "|" + Code(i) + "|0|x|-3.0|3.0|0|1|0|10|30|0|35|10|0|0|0|35|0|0\r\n";
    const std::string logon = "<PKT><GBN>5001</GBN><STG>" + rules + "</STG></PKT>";
    for (auto _ : state) {
        std::lock_guard lock(w.mutex);
        w.dispatcher.DispatchPacket(std::make_unique<ov::EnginePacket>(logon));
    }
    const CJanData& last = *w.manager.CurrentHoldings().rbegin()->second;
    if (!last.rule || last.stopPrice != 9700)
        state.SkipWithError("a holding was not linked");
    state.counters["holdings"] = held;
    state.counters["per_holding_us"] = benchmark::Counter(
        double(held) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RelinkHoldings)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

OV_BENCHMARK_MAIN_WITH_QT()
