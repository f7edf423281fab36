// The GUI thread's share of a core while quotes arrive at 1,000 a second and the tile view shows
// them. ovsim's relay plays a market of 30 stocks at 1,000 trades a second; the stock-list pane
// shows all of them (the "재료종목" category of every market: 30 header tiles) in a 1920 x 1080
// tile view, so every trade is a shown stock's quote. The quotes run the whole road: the relay session's socket on the
// GUI thread, the data hub's dispatch thread, the stock's code left for the pane (one post until it takes them), the
// pane's fresh snapshot of that stock and the tile's repaint. Baseline, in the same process on the same feed: the same
// session and hub with no view (the notices go nowhere). Each iteration serves the GUI thread's loop for one second and
// reads its CPU clock.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "bench/support/CpuMeter.h"
#include "bench/support/GuiServe.h"
#include "common/link/WindowMessages.h"
#include "common/ui/tiles/COVTile.h"
#include "platform/text/Codepage.h"
#include "platform/window/Window.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketRelay.h"
#include "sim/relay/RelayServer.h"
#include "stand-ins/OVCommDEC/DecCodec.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/relay/CRelaySession.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/panes/COVWnd.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kRate = 1000;
constexpr int kStocks = 30;
constexpr ov::Category kCategory = ov::category::kMaterial;  // every quoted stock, by trade value, at most 30

// Routes the relay's packets into the hub's queue and posts the hub's quote notices to the pane
// (when one is set): each quote's code left for the pane, told once until it took them, as the
// program does.
class Host : public ovui::CRelaySession::Host, public ovui::CDataHub::Windows {
public:
    void Log(int, const std::u16string&) override {}
    void ClearIncoming() override {}
    bool EngineLoggedIn() override { return false; }
    bool HubLoggedIn() override { return hub && hub->LoggedIn(); }
    void Deliver(std::unique_ptr<ov::Packet> p) override { hub->Push(std::move(p)); }

    void LoginRefused() override {}
    void LoginDone(int) override {}
    void QuoteChanged(const std::u16string& code) override
    {
        ++quotes;
        if (const ovp::Hwnd to = list.load())
            changed.AddAndTell(2002, code, [&] { return ovp::Post<ovui::UmStockListQuotes>(to, 0, 0); });
    }
    void AlarmReached(std::unique_ptr<ov::Packet>) override {}
    void FavoritesChanged(bool) override {}
    void AlarmsChanged(bool) override {}
    void CategoryComplete(int end) override
    {
        ++completed;
        if (const ovp::Hwnd to = list.load())
            ovp::PostMessage(to, ov::link::UM_PACKET, 3014, end);
    }
    void FavoritesReloaded() override {}
    void PxrChanged(const std::u16string&) override {}
    std::u16string DecodeData(const std::u16string& text) override
    {
        auto plain = ovdec::Decode(ovp::Utf16ToUtf8(text));
        return plain ? ovp::Utf8ToUtf16(*plain) : std::u16string();
    }
    void Pause(std::chrono::milliseconds) override {}

    ovui::CDataHub* hub = nullptr;
    std::atomic<ovp::Hwnd> list{};
    ovui::ChangedRecords changed;
    std::atomic<int> quotes{0};
    std::atomic<int> completed{0};
};

bool ServeUntil(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// One market, relay, hub, session and pane for the whole run; the benchmarks only switch the
// view on and off.
struct Rig {
    Rig()
    {
        fs::create_directories(folder);
        MarketConfig c;
        c.seed = 11;
        c.stocks = kStocks;
        c.rate = kRate;
        feed = std::make_unique<MarketFeed>(c);
        relay = std::make_unique<::RelayServer>(::RelayOptions{});
        market = std::make_unique<MarketRelay>(*relay, *feed);
        hub = std::make_unique<ovui::CDataHub>(folder, host, 20261214);
        host.hub = hub.get();
        hub->StartThread();
        session = std::make_unique<ovui::CRelaySession>("127.0.0.1", relay->Port(), 1234, host);
        pane = std::make_unique<ovui::COVWnd>(
            ovui::PaneHost{*hub, [this](const ov::Packet& p) { return session->SendPacket(p); }}, folder / "layouts");
        pane->takeQuotes = [this] { return host.changed.Take(); };
        pane->resize(1920, 1080);
        pane->show();
        host.list = pane->handle();
        session->Start();
        ok = ServeUntil([&] { return hub->LoggedIn() && hub->StocksByName().size() == kStocks; }, 30s);
        if (!ok)
            std::fprintf(stderr, "logged in %d, stocks %zu\n", hub->LoggedIn() ? 1 : 0, hub->StocksByName().size());
        // Every market's stocks, once each has traded.
        feed->Start();
        ovbench::ServeEvents(1000ms);
        int before = host.completed;
        pane->MarketCombo()->setCurrentIndex(0);
        emit pane->MarketCombo()->activated(0);
        ok = ok && ServeUntil([&] { return host.completed > before; }, 30s);
        before = host.completed;
        hub->ResetCategory(kCategory);
        pane->RequestCategory();
        ok = ok && ServeUntil([&] { return host.completed > before; }, 30s);
        ovbench::ServeEvents(100ms);
        tiles = static_cast<int>(pane->Tiles()->Records().size());
    }
    ~Rig()
    {
        feed->Stop();
        host.list = ovp::Hwnd{};
        pane.reset();
        session.reset();
        hub->StopThread();
        hub.reset();
        market.reset();
        relay.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    void ShowView(bool on)
    {
        pane->setVisible(on);
        host.list = on ? pane->handle() : ovp::Hwnd{};
        ovbench::ServeEvents(50ms);  // the previous mode's notices drain
    }

    const fs::path folder = fs::temp_directory_path() / ("bench-tile-quotes-" + std::to_string(::getpid()));
    Host host;
    std::unique_ptr<MarketFeed> feed;
    std::unique_ptr<::RelayServer> relay;
    std::unique_ptr<MarketRelay> market;
    std::unique_ptr<ovui::CDataHub> hub;
    std::unique_ptr<ovui::CRelaySession> session;
    std::unique_ptr<ovui::COVWnd> pane;
    bool ok = false;
    int tiles = 0;
};

std::unique_ptr<Rig> theRig;  // made by the first benchmark, ended before the application

Rig& TheRig()
{
    if (!theRig)
        theRig = std::make_unique<Rig>();
    return *theRig;
}

void Measure(benchmark::State& state, bool view)
{
    Rig& rig = TheRig();
    if (!rig.ok) {
        state.SkipWithError("the relay, hub or category did not come up");
        return;
    }
    rig.ShowView(view);
    const clockid_t gui = ovbench::CurrentThreadClock();
    std::int64_t guiCpu = 0, procCpu = 0, wall = 0, quotes = 0;
    for (auto _ : state) {
        const int q0 = rig.host.quotes;
        const auto w0 = std::chrono::steady_clock::now();
        const std::int64_t c0 = ovbench::ClockNs(gui), p0 = ovbench::ProcessCpuNs();
        ovbench::ServeEvents(1000ms);
        guiCpu += ovbench::ClockNs(gui) - c0;
        procCpu += ovbench::ProcessCpuNs() - p0;
        wall += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - w0).count();
        quotes += rig.host.quotes - q0;
    }
    state.counters["gui_core_share"] = double(guiCpu) / double(wall);
    state.counters["process_cores"] = double(procCpu) / double(wall);
    state.counters["quotes/s"] = double(quotes) * 1e9 / double(wall);
    state.counters["gui_us_per_quote"] = quotes > 0 ? double(guiCpu) / double(quotes) / 1000.0 : 0.0;
    state.counters["tiles"] = view ? rig.tiles : 0;
}

void BM_GuiShareTileViewAtThousandQuotesPerSecond(benchmark::State& state)
{
    Measure(state, true);
}
BENCHMARK(BM_GuiShareTileViewAtThousandQuotesPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_GuiShareSameFeedNoView(benchmark::State& state)
{
    Measure(state, false);
}
BENCHMARK(BM_GuiShareSameFeedNoView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    theRig.reset();
    benchmark::Shutdown();
    return 0;
}
