// The GUI thread's share of a core while the balance pane lists 200 holdings and their stocks trade
// 1,000 times a second (2002 CPRC, one stock after another), against a bare grid painting the same
// rows at the same rate, in the same run.
//  - Product (BM_BalancePaneRowsByKey): the engine link holding the 200 holdings (its balance list
//    shown) on its own dispatch thread, and the balance pane on the GUI thread of an offscreen
//    application, 640 x 600. A feed thread hands each trade to the link (as the frame's copy-data
//    intake does); the link folds it into the holding and leaves the holding's key for the pane
//    (the program's bridge: told by one post until it took them), and the pane, once a frame,
//    copies each waiting record and redraws its row, then the summary strip's changed values.
//  - Baseline (BM_BareGridSameRows): a bare account grid of the same size with the same 200 rows;
//    the feed thread builds each trade's row (the holding with the new quote) and leaves it for the
//    GUI thread in the same way (one post until taken), which hands the waiting rows to the grid
//    once a frame; the grid replaces and repaints them. A baseline posted a row per trade woke the
//    GUI thread a thousand times a second, and what a wake-up costs on a shared virtual machine
//    (the kernel's share of the GUI thread is about a third) moved it 3-17 % between repetitions.
// Each iteration serves the GUI thread for one second and reads its CPU clock; `paints/s` counts
// the paint events of every widget. Every trade moves a price (two prices in turn).
//  - BM_PaneAgainstBareGrid: both in one iteration, a second each, the ratio per repetition.
#include <benchmark/benchmark.h>

#include <time.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/support/CpuMeter.h"
#include "bench/support/GuiServe.h"
#include "bench/support/UiStandIns.h"
#include "common/link/WindowMessages.h"
#include "common/packet/PacketSubCodes.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/grid/GridModel.h"
#include "common/ui/grid/GridRecords.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/Window.h"
#include "ui/app/AccountRows.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/trading/CJANWnd.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 1000;
constexpr int kHoldings = 200;
constexpr int kPrices[2] = {70100, 70200};

std::string Code(int i)
{
    return std::to_string(100000 + i % kHoldings);
}

std::u16string U(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// The quote line of a trade (CPKT fields, the code last).
std::u16string QuoteData(int i, int price)
{
    return U("93015|2|500|0.7|" + std::to_string(price) +
             "|090000|70000|091000|70500|090500|69900|+|10|3000000|500000000|2200000|40|2400000|41|109.1|70100|" +
             std::to_string(price + 100) + "|" + std::to_string(price) + "|00|2500000|" + Code(i));
}

std::unique_ptr<ov::Packet> Trade(int i)
{
    auto p = std::make_unique<ov::Packet>(ov::kind::kQuote);
    p->AddTag("RES", u"CPRC");
    p->AddTag("STKCD", U(Code(i)));
    p->AddTag("DATA", QuoteData(i, kPrices[(i / kHoldings) & 1]));
    return p;
}

// Calls `onTrade` with trade i at kRate a second on a thread of its own, from construction to
// destruction; the pace is kept against absolute times, so a late wake-up does not lower the rate.
class Feed {
public:
    explicit Feed(std::function<void(int)> onTrade) : onTrade_(std::move(onTrade))
    {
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
    long long Sent() const { return sent_.load(); }

private:
    void Run()
    {
        clock_ = ovbench::CurrentThreadClock();
        timespec next{};
        ::clock_gettime(CLOCK_MONOTONIC, &next);
        constexpr long kStepNs = 1'000'000'000L / kRate;
        for (int i = 0; !stop_.load(std::memory_order_relaxed); ++i) {
            onTrade_(i);
            sent_.fetch_add(1, std::memory_order_relaxed);
            next.tv_nsec += kStepNs;
            if (next.tv_nsec >= 1'000'000'000L) {
                next.tv_nsec -= 1'000'000'000L;
                ++next.tv_sec;
            }
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    }

    std::function<void(int)> onTrade_;
    std::atomic<clockid_t> clock_{};
    std::atomic<long long> sent_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Serves the GUI thread one second per iteration and reports its share of a core.
void Measure(benchmark::State& state, Feed& feed)
{
    ovbench::ServeEvents(300ms);
    const clockid_t gui = ovbench::CurrentThreadClock();
    ovbench::PaintCounter counter;
    std::int64_t guiCpu = 0, procCpu = 0, wall = 0;
    long long trades = 0;
    for (auto _ : state) {
        const long long t0 = feed.Sent();
        const auto w0 = std::chrono::steady_clock::now();
        const std::int64_t g0 = ovbench::ClockNs(gui), p0 = ovbench::ProcessCpuNs();
        ovbench::ServeEvents(1000ms);
        guiCpu += ovbench::ClockNs(gui) - g0;
        procCpu += ovbench::ProcessCpuNs() - p0;
        wall += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - w0).count();
        trades += feed.Sent() - t0;
    }
    const double w = double(wall);
    state.counters["gui_core_share"] = double(guiCpu) / w;
    state.counters["process_cores"] = double(procCpu) / w;
    state.counters["paints/s"] = double(counter.paints) * 1e9 / w;
    state.counters["trades/s"] = double(trades) * 1e9 / w;
    state.counters["gui_us_per_trade"] = trades > 0 ? double(guiCpu) / double(trades) / 1000.0 : 0.0;
}

// What the program's bridge does for the pane: posts.
class PaneBridge : public ovui::CEngineLink::Windows {
public:
    ovp::Hwnd pane;
    void EngineRetry() override {}
    void EngineReady() override {}
    void Notify(std::unique_ptr<ov::Packet>) override {}
    void BalanceListClear() override {}
    void ListChanged(ov::ListKind list, bool balancePane, bool) override
    {
        if (balancePane)
            ovp::PostMessage(pane, ov::link::UM_LIST_CHANGED, static_cast<ovp::WPARAM>(ov::ToInt(list)));
    }
    void RecordChanged(ov::PacketKind kind, const std::u16string& key) override
    {
        if (records.Add(ov::ToInt(kind), key))
            ovp::Post<ovui::UmBalanceRecords>(pane, 0, 0);
    }
    ovui::ChangedRecords records;
    void QuotesRefreshed() override
    {
        ovp::PostMessage(pane, ov::link::UM_PACKET, static_cast<ovp::WPARAM>(ov::ToInt(ov::kind::kBalanceQuotes)));
    }
    void OrderQuantity(std::unique_ptr<ov::Packet>) override {}
    void LogAndSend(int, const std::u16string&) override {}
};

std::u16string Holdings()
{
    std::u16string data;
    for (int i = 0; i < kHoldings; ++i)
        data += U(Code(i) + "|0|0|7000000|70000|100|100|1|3.00|-3.00|-3.00|72100|67900|0|10|30|7|70000|00|0|0|50|0\n");
    return data;
}

// The pane's program: the engine link's lists, totals and changed records; no relay socket, no
// chart or news windows, nothing sent to the engine.
struct PaneProgram final : ovui::BalanceListsHost,
                           ovui::BalanceRelayHost,
                           ovui::BalanceStocksHost,
                           ovui::BalanceScreenHost {
    ovui::CEngineLink& link;
    PaneBridge& bridge;
    ov::grid::NoStocksHub stocks;

    PaneProgram(ovui::CEngineLink& l, PaneBridge& b) : link(l), bridge(b) {}
    ovui::BalanceHosts Hosts() { return {*this, *this, *this, *this}; }
    int SendEngine(const ov::Packet&) override { return 0; }
    int SendRelay(const ov::Packet&) override { return -1; }
    ov::ListKind ShownList() override { return link.ShownList(); }
    void SetShownList(ov::ListKind list) override { link.SetShownList(list); }
    void SetCodeList(std::u16string codes) override { link.SetCodeList(std::move(codes)); }
    std::vector<ov::grid::AccountRow> Rows(ov::ListKind kind) override { return ovui::ListRows(link, kind); }
    std::optional<ov::grid::AccountRow> Row(ov::ListKind kind, std::u16string_view key) override
    {
        return ovui::ListRow(link, kind, key);
    }
    std::vector<ovui::ChangedRecords::Key> TakeChanged() override { return bridge.records.Take(); }
    ovui::BalanceTotals Totals() override
    {
        const auto t = link.GetTotals();
        return ovui::BalanceTotals{t.totalPurchase, t.totalEvaluation, t.todayProfit,
                                   t.todaySales,    t.estimatedAssets, t.buyable};
    }
    int TradeDate() override { return 0; }
    std::u16string CurrentCode() override { return {}; }
    void OpenOrdersChanged() override {}
    ov::grid::GridHub& StockHub() override { return stocks; }
    const ovui::WindowSeams* Seams() override { return nullptr; }
    ovp::Hwnd MainView() override { return {}; }
};

struct Pane {
    ovbench::NullLinkHost host;
    PaneBridge bridge;
    ovui::CEngineLink link{ovui::CEngineLink::Settings{"/nonexistent", "127.0.0.1", 8484, 1, 31}, host};
    PaneProgram program{link, bridge};
    std::unique_ptr<ovui::CJANWnd> pane;

    Pane()
    {
        pane = std::make_unique<ovui::CJANWnd>(program.Hosts(), ov::grid::LayoutFolders({}, {}), nullptr);
        pane->resize(640, 600);
        pane->show();
        bridge.pane = pane->handle();
        link.Wire(&bridge, nullptr);
        ov::Packet balance(ov::kind::kQuery);
        balance.AddTagInt64("IDX", 101);
        balance.AddTag("DATA", Holdings());
        link.StartThread();
        ovp::test::ServeFor(100ms);
        link.ProcessPacket(balance);
        ovp::test::ServeUntil([&] { return pane->List()->Model().Rows().size() == kHoldings; });
    }
    ~Pane() { link.StopThread(); }
};

void BM_BalancePaneRowsByKey(benchmark::State& state)
{
    ovp::test::OffscreenApp();
    Pane p;
    if (p.pane->List()->Model().Rows().size() != kHoldings) {
        state.SkipWithError("the pane did not list the holdings");
        return;
    }
    Feed feed([&](int i) { p.link.Push(Trade(i)); });
    Measure(state, feed);
}
BENCHMARK(BM_BalancePaneRowsByKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Rows waiting for the GUI thread: posted once until it took them, as the pane is told.
constexpr ovp::UINT kUmRows = ovp::WM_USER + 78;
using UmRows = ovp::ValueMessage<kUmRows>;

// A window of the GUI thread that hands the waiting rows to the grid once a frame: a pass that
// found rows starts the frame, a notice within it waits for its end (as the pane takes its keys).
class GridFeeder : public ovp::Window {
public:
    explicit GridFeeder(ov::grid::COVListCtrl& grid) : grid_(grid)
    {
        Create();
        frame_.setSingleShot(true);
        frame_.setInterval(ovui::CJANWnd::kFrameMs);
        QObject::connect(&frame_, &QTimer::timeout, [this] { Take(); });
    }
    // Any thread: the row's newest record; true when the GUI thread must be told.
    bool Put(int row, ov::grid::RowPtr record)
    {
        std::lock_guard l(lock_);
        for (auto& [r, rec] : waiting_)
            if (r == row) {
                rec = std::move(record);
                return false;
            }
        waiting_.emplace_back(row, std::move(record));
        return !std::exchange(told_, true);
    }
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(msg, w, l)
            .On<UmRows>([this](ovp::WPARAM, ovp::LPARAM) {
                if (!frame_.isActive())
                    Take();
            })
            .Or([&] { return Window::WindowProc(msg, w, l); });
    }

private:
    void Take()
    {
        std::vector<std::pair<int, ov::grid::RowPtr>> rows;
        {
            std::lock_guard l(lock_);
            told_ = false;
            rows.swap(waiting_);
        }
        if (rows.empty())
            return;
        for (auto& [r, record] : rows)
            grid_.UpdateRow(r, std::move(record));
        frame_.start();
    }

    ov::grid::COVListCtrl& grid_;
    QTimer frame_;
    std::mutex lock_;
    std::vector<std::pair<int, ov::grid::RowPtr>> waiting_;
    bool told_ = false;
};

// The bare grid of the baseline, listing the same holdings as the pane's rows.
struct BareGrid {
    ov::grid::NoStocksHub hub;
    ov::grid::COVListCtrl grid{hub, ov::grid::LayoutFolders({}, {})};
    std::vector<ov::grid::AccountRow> rows;
    std::unique_ptr<GridFeeder> feeder;

    BareGrid()
    {
        grid.Model().kind = ov::grid::kKindAccount;
        grid.SetGridType(ov::grid::kSubBalance);
        grid.setFont(QFont(QStringLiteral("굴림"), 9));
        grid.resize(640, 600 - 75);
        grid.show();
        {
            ovbench::NullLinkHost host;
            ovui::CEngineLink link{ovui::CEngineLink::Settings{"/nonexistent", "127.0.0.1", 8484, 1, 31}, host};
            ov::Packet balance(ov::kind::kQuery);
            balance.AddTagInt64("IDX", 101);
            balance.AddTag("DATA", Holdings());
            link.ProcessPacket(balance);
            rows = ovui::ListRows(link, ov::lists::kBalance);
        }
        std::vector<ov::grid::RowPtr> records;
        for (const auto& r : rows)
            records.push_back(ov::grid::MakeRow(r));
        grid.SetRows(records, false);
        feeder = std::make_unique<GridFeeder>(grid);
    }
    // On the feed's thread: the trade's row built and posted.
    void Trade(int i) const
    {
        ov::grid::AccountRow row = rows[std::size_t(i % kHoldings)];
        row.quote.ParseFields(QuoteData(i, kPrices[(i / kHoldings) & 1]), u'|');
        if (feeder->Put(i % kHoldings, ov::grid::MakeRow(std::move(row))))
            ovp::Post<UmRows>(feeder->handle(), 0, 0);
    }
};

void BM_BareGridSameRows(benchmark::State& state)
{
    ovp::test::OffscreenApp();
    BareGrid bare;
    Feed feed([&](int i) { bare.Trade(i); });
    Measure(state, feed);
}
BENCHMARK(BM_BareGridSameRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The GUI thread's share over one second of `onTrade` at the pace, after 300 ms of warm-up.
struct Second {
    double guiShare = 0;
    double paintsPerSecond = 0;
    double tradesPerSecond = 0;
};

Second MeasureOneSecond(const std::function<void(int)>& onTrade)
{
    Feed feed(onTrade);
    ovbench::ServeEvents(300ms);
    const clockid_t gui = ovbench::CurrentThreadClock();
    ovbench::PaintCounter counter;
    const long long t0 = feed.Sent();
    const auto w0 = std::chrono::steady_clock::now();
    const std::int64_t g0 = ovbench::ClockNs(gui);
    ovbench::ServeEvents(1000ms);
    const double wall = double((std::chrono::steady_clock::now() - w0).count());
    return {double(ovbench::ClockNs(gui) - g0) / wall, double(counter.paints) * 1e9 / wall,
            double(feed.Sent() - t0) * 1e9 / wall};
}

// The goal's figure with a steady baseline: the pane and the bare grid, both made and shown once a
// repetition, each fed for a second in the same iteration (which first alternates), so that one
// repetition's ratio is taken under one load; nine repetitions, each reported. pane_gui_pct,
// bare_gui_pct (the GUI thread, percent of a core), ratio, and each side's paints/s.
void BM_PaneAgainstBareGrid(benchmark::State& state)
{
    ovp::test::OffscreenApp();
    Pane p;
    BareGrid bare;
    if (p.pane->List()->Model().Rows().size() != kHoldings) {
        state.SkipWithError("the pane did not list the holdings");
        return;
    }
    static int repetition = 0;
    const bool paneFirst = repetition++ % 2 == 0;
    for (auto _ : state) {
        Second pane, grid;
        if (paneFirst)
            pane = MeasureOneSecond([&](int i) { p.link.Push(Trade(i)); });
        grid = MeasureOneSecond([&](int i) { bare.Trade(i); });
        if (!paneFirst)
            pane = MeasureOneSecond([&](int i) { p.link.Push(Trade(i)); });
        state.SetIterationTime(2.0);
        state.counters["pane_gui_pct"] = 100 * pane.guiShare;
        state.counters["bare_gui_pct"] = 100 * grid.guiShare;
        state.counters["ratio"] = grid.guiShare > 0 ? pane.guiShare / grid.guiShare : 0.0;
        state.counters["pane_paints/s"] = pane.paintsPerSecond;
        state.counters["bare_paints/s"] = grid.paintsPerSecond;
        state.counters["trades/s"] = std::min(pane.tradesPerSecond, grid.tradesPerSecond);
        if (std::min(pane.tradesPerSecond, grid.tradesPerSecond) < 0.95 * kRate)
            state.SkipWithError("the feed fell under 95 % of its rate: refused");
    }
}
BENCHMARK(BM_PaneAgainstBareGrid)->Iterations(1)->Repetitions(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
