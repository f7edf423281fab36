// The replay player playing a day at 128x: the whole process's CPU (the clock's timer thread
// feeding the book, the GUI thread repainting the rows that changed, the trade list, the header
// quote, the control bar's clock once a second) against the same process idle with the player
// open and paused, in the same run. The day is dense (a tick and a trade every second), so every
// 10 ms step feeds one tick and one trade: the most the clock ever feeds. The event loop runs for
// real (no polling), as in the program. Goal: under 5% of one core while playing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "ui/training/CPlayCtrl.h"
#include "ui/training/CPlayerWnd.h"

namespace {

using ovui::training::PLAYTICK;
using ovui::training::ReplayDay;

class QuietHost final : public ovui::training::PlayerHost {
public:
    int TradingDate() const override { return 20261215; }
    int ServerHour() const override { return 16; }
    bool MarketOpen() const override { return false; }
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view) const override { return nullptr; }
    void SendToRelay(const ov::Packet&) override {}
    std::u16string CurrentCode() const override { return u"005930"; }
    std::u16string DecodeData(std::u16string_view e) const override { return std::u16string(e); }
    std::vector<int> TradingDays() const override { return {20261215}; }
    QString ReplayServer() const override { return QStringLiteral("http://127.0.0.1:9"); }
};

std::u16string U(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

std::shared_ptr<const ReplayDay> DenseDay()
{
    auto day = std::make_shared<ReplayDay>();
    for (int s = 9 * 3600; s <= 15 * 3600 + 30 * 60; ++s) {
        const int t = s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60;
        const int price = 70000 + (s % 37) * 100;
        PLAYTICK tick;
        tick.time = t;
        tick.bestAsk = price + 100;
        tick.bestBid = price;
        std::string levels;
        for (int k = 0; k < 10; ++k) {
            const std::string stamp = std::to_string(t);
            levels += stamp + "|" + std::to_string(price + 100 * (k + 1)) + "|" +
                      std::to_string(100 + (s * 7 + k) % 900) + "|0,";
            levels +=
                stamp + "|" + std::to_string(price - 100 * k) + "|0|" + std::to_string(100 + (s * 11 + k) % 900) + ",";
        }
        tick.levels = U(levels);
        day->ticks.push_back(tick);
        ov::CPKT trade;
        trade.time = t;
        trade.sign = 2;
        trade.price = price;
        trade.open = 70000;
        trade.high = 73600;
        trade.low = 70000;
        trade.tradeSide = s % 2 ? "+" : "-";
        trade.tradeVolume = 1 + s % 300;
        trade.volume = s;
        day->snapshots.push_back(trade);
    }
    return day;
}

std::int64_t ProcessCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Player {
    QuietHost host;
    std::unique_ptr<ovui::training::CPlayerWnd> wnd;
};
Player* g_player = nullptr;

// Runs the event loop for 500 ms per iteration; reports the process's share of one core.
void Measure(benchmark::State& state, bool playing)
{
    auto& wnd = *g_player->wnd;
    std::int64_t cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        wnd.Seek(90001);
        wnd.Clock().SetPlaying(playing);
        const std::int64_t c0 = ProcessCpuNs();
        const auto w0 = std::chrono::steady_clock::now();
        QEventLoop loop;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
        const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        cpu += ProcessCpuNs() - c0;
        wall += w;
        state.SetIterationTime(w);
    }
    state.counters["pct_core"] = wall > 0 ? 100.0 * (double(cpu) / 1e9) / wall : 0;
    state.counters["clock_s"] = double(wnd.Clock().ClockMs()) / 1000.0;
}

void BM_ReplayPlaying128x(benchmark::State& state)
{
    Measure(state, true);
}
BENCHMARK(BM_ReplayPlaying128x)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_PlayerOpenIdle(benchmark::State& state)
{
    Measure(state, false);
}
BENCHMARK(BM_PlayerOpenIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Player player;
    player.wnd = std::make_unique<ovui::training::CPlayerWnd>(player.host);
    player.wnd->resize(1274, 834);
    player.wnd->show();
    ov::Packet stock(ov::kind::kPlain);
    stock.AddTag("SHCODE", u"005930");
    stock.AddTag("HNAME", u"삼성전자");
    stock.AddTag("MARKET", u"1");
    player.wnd->SelectStock(stock);
    const auto day = DenseDay();
    player.wnd->Clock().Load(day, true);
    player.wnd->Controls().SetDay(day);
    for (int i = 0; i < 7; ++i)
        player.wnd->Controls().Command(ovui::training::CPlayCtrl::kFaster);
    g_player = &player;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_player = nullptr;
    return 0;
}
