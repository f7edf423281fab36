// The GUI thread's share of a core while one stock trades 1,000 times a second and the main view's
// chart pane and three pop-out O charts show it, against the same quotes folded into the four
// series alone, in the same run.
//  - Product (BM_GuiSharePaneAndThreePopouts): a chart pane on its stock-chart tab and three
//    pop-outs with the program's default settings, each with 400 day bars of 005930, on the GUI
//    thread of an offscreen application. A worker thread stands in for the view's: at 1,000 trades
//    a second (paced by clock_nanosleep) it hands each trade to the pane (its model folds it and
//    posts the tab a repaint) and posts a copy to every pop-out of the pop-out list showing that
//    stock, which folds it and repaints on the GUI thread. `paints/s` counts every widget's paint.
//  - Baseline (BM_SeriesAloneSameQuotes): the same worker, the same pace and trades, folded into
//    four chart models loaded with the same bars (the models' quote routine) on the worker itself,
//    with no window anywhere.
//  - Second line (BM_SeriesOnGuiThreadNoWindows): the same four models folded on the GUI thread,
//    posted one message per series per trade as the product posts, with no window painting.
// Every trade moves the price (two prices in turn), the worst case for repaints. Each iteration
// serves the GUI thread's loop for one second and reads the GUI thread's, the worker's and the
// process's CPU clocks; after them `backlog_ms` is how long a post behind a trade's posts waited
// (the worker's next trade included: up to 1 ms of it is the pace).
#include <benchmark/benchmark.h>

#include <time.h>

#include <QApplication>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/CpuMeter.h"
#include "bench/support/GuiServe.h"
#include "common/ui/grid/GridActions.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/window/Messages.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/Window.h"
#include "ui/charts/CCTWnd.h"
#include "ui/charts/CPopOVChart.h"
#include "ui/charts/ChartModel.h"
#include "ui/charts/tests/ChartTestData.h"

namespace {

using namespace std::chrono_literals;
using namespace ovui::charts;
using ovui::charts::test::Answer;
using ovui::charts::test::ChartTestHost;
using ovui::charts::test::Days;
using ovui::charts::test::Trade;

constexpr int kRate = 1000;
constexpr int kBars = 400;
constexpr int kPopouts = 3;
constexpr int kPrices[2] = {50500, 50600};
constexpr ovp::UINT kMarker = ovp::WM_USER + 77;

// Calls `onTrade` with each trade at kRate a second on a thread of its own, from construction to
// destruction; the pace is kept against absolute times, so a late wake-up does not lower the rate.
class Feed {
public:
    explicit Feed(std::function<void(const ov::Packet&)> onTrade) : onTrade_(std::move(onTrade))
    {
        trades_[0] = std::make_unique<ov::Packet>(Trade(kPrices[0]));
        trades_[1] = std::make_unique<ov::Packet>(Trade(kPrices[1]));
        thread_ = std::thread([this] { Run(); });
        while (!clock_.load())
            std::this_thread::yield();
    }
    ~Feed()
    {
        stop_ = true;
        thread_.join();
    }
    clockid_t Clock() const { return clock_.load(); }
    // After its next trade the thread posts `to` a marker, behind everything that trade posted.
    void Mark(ovp::Hwnd to)
    {
        marker_ = to;
        markWanted_ = true;
    }
    long long Sent() const { return sent_.load(); }

private:
    void Run()
    {
        clock_ = ovbench::CurrentThreadClock();
        timespec next{};
        ::clock_gettime(CLOCK_MONOTONIC, &next);
        constexpr long kStepNs = 1'000'000'000L / kRate;
        for (long long i = 0; !stop_.load(std::memory_order_relaxed); ++i) {
            onTrade_(*trades_[i & 1]);
            if (markWanted_.exchange(false))
                ovp::PostMessage(marker_, kMarker);
            sent_.fetch_add(1, std::memory_order_relaxed);
            next.tv_nsec += kStepNs;
            if (next.tv_nsec >= 1'000'000'000L) {
                next.tv_nsec -= 1'000'000'000L;
                ++next.tv_sec;
            }
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    }

    std::function<void(const ov::Packet&)> onTrade_;
    std::unique_ptr<ov::Packet> trades_[2];
    std::atomic<clockid_t> clock_{};
    std::atomic<long long> sent_{0};
    std::atomic<bool> stop_{false};
    ovp::Hwnd marker_{};
    std::atomic<bool> markWanted_{false};
    std::thread thread_;
};

// A window of the GUI thread that notes when the marker is served.
class Marker : public ovp::Window {
public:
    Marker() { Create(); }
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg == kMarker)
            arrived = std::chrono::steady_clock::now();
        return Window::WindowProc(msg, w, l);
    }
    std::optional<std::chrono::steady_clock::time_point> arrived;
};

// Serves the GUI thread for one second per iteration and reports what each side spent.
void Measure(benchmark::State& state, Feed& feed)
{
    ovbench::ServeEvents(300ms);  // warm-up: the pace settles, the first paints are done
    const clockid_t gui = ovbench::CurrentThreadClock();
    ovbench::PaintCounter counter;
    std::int64_t guiCpu = 0, workerCpu = 0, procCpu = 0, wall = 0;
    long long trades = 0;
    for (auto _ : state) {
        const long long t0 = feed.Sent();
        const auto w0 = std::chrono::steady_clock::now();
        const std::int64_t g0 = ovbench::ClockNs(gui), k0 = ovbench::ClockNs(feed.Clock()),
                           p0 = ovbench::ProcessCpuNs();
        ovbench::ServeEvents(1000ms);
        guiCpu += ovbench::ClockNs(gui) - g0;
        workerCpu += ovbench::ClockNs(feed.Clock()) - k0;
        procCpu += ovbench::ProcessCpuNs() - p0;
        wall += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - w0).count();
        trades += feed.Sent() - t0;
    }
    // How long the GUI thread's queue is: a marker posted behind a trade's posts, served when
    // everything before it in the queue has been.
    Marker marker;
    const auto marked = std::chrono::steady_clock::now();
    feed.Mark(marker.handle());
    for (int i = 0; i < 5000 && !marker.arrived; ++i)
        ovbench::ServeEvents(1ms);
    state.counters["backlog_ms"] =
        marker.arrived ? std::chrono::duration<double, std::milli>(*marker.arrived - marked).count() : -1.0;
    const double w = double(wall);
    state.counters["gui_core_share"] = double(guiCpu) / w;
    state.counters["worker_core_share"] = double(workerCpu) / w;
    state.counters["process_cores"] = double(procCpu) / w;
    state.counters["paints/s"] = double(counter.paints) * 1e9 / w;
    state.counters["trades/s"] = double(trades) * 1e9 / w;
    state.counters["gui_us_per_trade"] = trades > 0 ? double(guiCpu) / double(trades) / 1000.0 : 0.0;
    state.counters["worker_us_per_trade"] = trades > 0 ? double(workerCpu) / double(trades) / 1000.0 : 0.0;
}

std::shared_ptr<const ov::Packet> Master()
{
    auto p = std::make_shared<ov::Packet>(ov::kind::kPlain);
    p->AddTag("SHCODE", u"005930");
    p->AddTag("HNAME", u"삼성전자");
    return p;
}

// The pane and the pop-outs, loaded and shown, with the program's default settings.
struct Windows {
    ChartTestHost host;
    ovui::PopoutList popouts;
    std::unique_ptr<CCTWnd> pane;
    std::vector<CPopOVChart*> charts;

    Windows()
    {
        pane = std::make_unique<CCTWnd>(host);
        pane->resize(620, 520);
        pane->show();
        pane->OnChartPacket(Answer(CCTChart::kChartId, Days(kBars)));
        for (int i = 0; i < kPopouts; ++i) {
            PopChartServices s;
            s.popouts = &popouts;
            s.config = [](std::string_view) { return std::u16string(); };
            s.setConfig = [](std::string_view, const std::u16string&) {};
            s.saveConfig = [] {};
            s.toEngine = [](const ov::Packet&) {};
            auto* chart = new CPopOVChart(host, std::move(s), popouts.NextChartId());
            chart->resize(974, 720);
            chart->show();
            chart->SelectStock(Master());
            chart->TakePacket(static_cast<int>(ov::kind::kChartData), Answer(chart->ChartId(), Days(kBars)));
            charts.push_back(chart);
        }
        ovp::test::ServeFor(100ms);
    }
    ~Windows()
    {
        for (CPopOVChart* chart : charts)
            delete chart;
    }
    bool Loaded()
    {
        if (pane->StockTab()->Model()->Series().GetTickCount() != kBars)
            return false;
        for (CPopOVChart* chart : charts)
            if (chart->Model()->Series().GetTickCount() != kBars)
                return false;
        return true;
    }
    // What the view's worker does with a trade: the pane's tab folds it, and every pop-out chart of
    // that stock gets a copy posted.
    void Route(const ov::Packet& trade)
    {
        pane->OnQuote(trade);
        const std::u16string code = trade.GetTag("STKCD");
        for (const auto& popout : popouts.Snapshot())
            if (popout->IsChart() && popout->Code() == code)
                ovp::Post<ovui::UmPopoutPacket>(popout->Window(), static_cast<ovp::WPARAM>(ov::kind::kQuote),
                                                std::make_unique<ov::Packet>(trade.GetText()));
    }
};

void BM_GuiSharePaneAndThreePopouts(benchmark::State& state)
{
    ovp::test::OffscreenApp();
    Windows windows;
    if (!windows.Loaded()) {
        state.SkipWithError("the windows did not load their bars");
        return;
    }
    Feed feed([&](const ov::Packet& trade) { windows.Route(trade); });
    Measure(state, feed);
}
BENCHMARK(BM_GuiSharePaneAndThreePopouts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Four models with the same bars as the windows' series, no window told of anything.
struct Models {
    ChartTestHost host;
    std::unique_ptr<ChartModel> models[1 + kPopouts];
    Models()
    {
        const int ids[1 + kPopouts] = {CCTChart::kChartId, 10, 11, 12};
        for (int i = 0; i <= kPopouts; ++i) {
            models[i] = std::make_unique<ChartModel>(host, ids[i]);
            models[i]->SetCode(u"005930");
            models[i]->SetPeriod("D");
            const ov::Packet answer = Answer(ids[i], Days(kBars));
            models[i]->SetChartData(answer.GetTag("DATA"), answer.GetTag("CPKT"));
        }
    }
    void Fold(int i, const ov::Packet& trade)
    {
        models[i]->OnQuote(ov::CPKT(&trade));
        models[i]->ApplyQuote(true);
    }
};

void BM_SeriesAloneSameQuotes(benchmark::State& state)
{
    ovp::test::OffscreenApp();
    Models m;
    Feed feed([&](const ov::Packet& trade) {
        for (int i = 0; i <= kPopouts; ++i)
            m.Fold(i, trade);
    });
    Measure(state, feed);
}
BENCHMARK(BM_SeriesAloneSameQuotes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A window of the GUI thread that only folds the posted trade into one of the models.
class Folder : public ovp::Window {
public:
    explicit Folder(Models& m) : models_(m) { Create(); }
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(msg, w, l)
            .On<ovui::UmPopoutPacket>([this](ovp::WPARAM which, std::unique_ptr<ov::Packet> p) {
                if (p)
                    models_.Fold(static_cast<int>(which), *p);
            })
            .Or([&] { return Window::WindowProc(msg, w, l); });
    }

private:
    Models& models_;
};

void BM_SeriesOnGuiThreadNoWindows(benchmark::State& state)
{
    ovp::test::OffscreenApp();
    Models m;
    Folder folder(m);
    const ovp::Hwnd to = folder.handle();
    Feed feed([&](const ov::Packet& trade) {
        for (int i = 0; i <= kPopouts; ++i)
            ovp::Post<ovui::UmPopoutPacket>(to, static_cast<ovp::WPARAM>(i),
                                            std::make_unique<ov::Packet>(trade.GetText()));
    });
    Measure(state, feed);
}
BENCHMARK(BM_SeriesOnGuiThreadNoWindows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
