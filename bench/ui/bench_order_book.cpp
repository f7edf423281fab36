// The order book's cost to the GUI thread while the current stock's book moves at 1,000 level
// updates (2002 HOGA) a second: a pacer thread, standing for the main view's worker, hands each
// update to the book (CHogaWnd::OnPacket: parsed and published on that thread), and the GUI
// thread takes the latest copy and repaints at most once a frame. Baseline, in the same process
// at the same pace: a bare QPainter widget drawing the same 40 rows (background, price,
// quantity, change) from a locked copy of 40 numbers the pacer writes, with the same once-a-frame
// repaint. Each iteration serves the GUI thread's loop for one second and reads its CPU clock.
#include <benchmark/benchmark.h>

#include <time.h>

#include <QApplication>
#include <QPainter>
#include <QTimer>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "bench/support/CpuMeter.h"
#include "bench/support/GuiServe.h"
#include "common/numbers/NumberText.h"
#include "common/ui/MarketColors.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/Codepage.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/tests/QuietHubWindows.h"
#include "ui/trading/CHogaWnd.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kRate = 1000;

using QuietWindows = ovui::QuietHubWindows;

// Ten levels a side around 70,000 whose quantities move with n.
std::string LevelLine(int n)
{
    std::string out = "093000";
    for (int k = 0; k < 10; ++k)
        for (const int v :
             {70100 + 100 * k, 70000 - 100 * k, 1000 + (n * 7 + k * 13) % 900, 1000 + (n * 11 + k * 5) % 900})
            out.append("|").append(std::to_string(v));
    return out + "|0|0|1";
}

ov::Packet Hoga(int n)
{
    return ov::Packet(u"<PKT><GBN>2002</GBN><RES>HOGA</RES><STKCD>005930</STKCD><DATA>" +
                      ovp::Utf8ToUtf16(LevelLine(n)) + u"</DATA></PKT>");
}

// Calls `tick(n)` kRate times a second on a thread of its own, on absolute deadlines.
class Pacer {
public:
    explicit Pacer(std::function<void(int)> tick) : tick_(std::move(tick))
    {
        thread_ = std::thread([this] {
            timespec next{};
            ::clock_gettime(CLOCK_MONOTONIC, &next);
            for (int n = 0; !stop_; ++n) {
                next.tv_nsec += 1'000'000'000 / kRate;
                if (next.tv_nsec >= 1'000'000'000) {
                    next.tv_nsec -= 1'000'000'000;
                    ++next.tv_sec;
                }
                ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
                tick_(n);
                ++ticks;
            }
        });
    }
    ~Pacer()
    {
        stop_ = true;
        thread_.join();
    }
    std::atomic<int> ticks{0};

private:
    std::function<void(int)> tick_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The baseline: 40 rows of numbers drawn with a bare QPainter, repainted at most once a frame.
class BareLadder : public QWidget {
public:
    BareLadder() : font_(ovp::MakeFont(QStringLiteral("돋움"), 9))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(350, 833);
        frame_.setSingleShot(true);
        frame_.setInterval(16);
        QObject::connect(&frame_, &QTimer::timeout, this, [this] {
            if (dirty_) {
                Take();
                frame_.start();
            }
        });
    }
    // Pacer thread: the new numbers, and one posted wake-up until the GUI thread took them.
    void Set(int n)
    {
        {
            std::lock_guard l(lock_);
            for (int r = 0; r < 40; ++r)
                next_[std::size_t(r)] = {70000 + 100 * (19 - r), 1000 + (n * 7 + r * 13) % 900, n % 50 - 25};
        }
        if (!posted_.exchange(true))
            QMetaObject::invokeMethod(
                this, [this] { Changed(); }, Qt::QueuedConnection);
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter g(this);
        g.setFont(font_);
        for (int r = 0; r < 40; ++r) {
            const auto& row = shown_[std::size_t(r)];
            const QRect rect(0, r * 20, 350, 20);
            g.fillRect(rect, r < 20 ? QColor(238, 249, 255) : QColor(255, 236, 230));
            g.setPen(QColor(207, 0, 0));
            g.drawText(QRect(142, rect.top(), 60, 20), Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromStdU16String(ov::FormatNumberWithCommas(row[0], true)));
            g.setPen(QColor(50, 50, 50));
            g.drawText(QRect(71, rect.top(), 67, 20), Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromStdU16String(ov::FormatNumberWithCommas(row[1], true)));
            g.setPen(row[2] > 0 ? ov::colors::kRise : ov::colors::kFall);
            g.drawText(QRect(0, rect.top(), 67, 20), Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromStdU16String(ov::FormatNumberWithCommas(row[2], true)));
        }
    }

private:
    void Changed()
    {
        posted_ = false;
        if (frame_.isActive()) {
            dirty_ = true;
            return;
        }
        Take();
        frame_.start();
    }
    void Take()
    {
        dirty_ = false;
        {
            std::lock_guard l(lock_);
            shown_ = next_;
        }
        update();
    }
    QFont font_;
    std::mutex lock_;
    std::array<std::array<int, 3>, 40> next_{}, shown_{};
    std::atomic<bool> posted_{false};
    QTimer frame_;
    bool dirty_ = false;
};

struct Rig {
    Rig() : hub(folder, windows, 20261215)
    {
        fs::create_directories(folder);
        hub.ProcessPacket(ov::Packet(
            u"<PKT><GBN>3002</GBN><DATA><PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET>"
            u"<KPRC>69500</KPRC><UPLMTPRICE>90300</UPLMTPRICE><DNLMTPRICE>48700</DNLMTPRICE></PKT>\n</DATA></PKT>"));
        book = std::make_unique<ovui::CHogaWnd>(hub);
        book->OnPacket(ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><CPKT>093000|2|500|0.72|70000|||||||+|"
                                  u"10|1000|70000000|||||||70100|70000|00|0|005930</CPKT><HPKT>" +
                                  ovp::Utf8ToUtf16(LevelLine(0)) + u"</HPKT></PKT>"));
        book->show();
        bare.show();
        ovbench::ServeEvents(100ms);
    }
    ~Rig()
    {
        book.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    const fs::path folder = fs::temp_directory_path() / ("bench-order-book-" + std::to_string(::getpid()));
    QuietWindows windows;
    ovui::CDataHub hub;
    std::unique_ptr<ovui::CHogaWnd> book;
    BareLadder bare;
};

std::unique_ptr<Rig> theRig;

Rig& TheRig()
{
    if (!theRig)
        theRig = std::make_unique<Rig>();
    return *theRig;
}

// One second of the GUI thread's loop per iteration while the pacer feeds `tick`.
void Measure(benchmark::State& state, const std::function<void(int)>& tick, const std::function<int()>& takePaints)
{
    const clockid_t gui = ovbench::CurrentThreadClock();
    std::int64_t guiCpu = 0, wall = 0, paints = 0, ticks = 0;
    Pacer pacer(tick);
    ovbench::ServeEvents(200ms);  // warm-up
    takePaints();
    for (auto _ : state) {
        const int t0 = pacer.ticks;
        const auto w0 = std::chrono::steady_clock::now();
        const std::int64_t c0 = ovbench::ClockNs(gui);
        ovbench::ServeEvents(1000ms);
        guiCpu += ovbench::ClockNs(gui) - c0;
        wall += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - w0).count();
        ticks += pacer.ticks - t0;
        paints += takePaints();
    }
    state.counters["gui_core_share"] = wall > 0 ? double(guiCpu) / double(wall) : 0;
    state.counters["updates_per_s"] = wall > 0 ? double(ticks) * 1e9 / double(wall) : 0;
    state.counters["paints_per_s"] = wall > 0 ? double(paints) * 1e9 / double(wall) : 0;
}

void BM_BookAtThousandHogaPerSecond(benchmark::State& state)
{
    Rig& rig = TheRig();
    Measure(
        state, [&](int n) { rig.book->OnPacket(Hoga(n)); }, [&] { return rig.book->TakePaints(); });
}
BENCHMARK(BM_BookAtThousandHogaPerSecond)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same feed while the stock is held under a strategy: its marks stand over the ladder at the
// holding's prices (hold 69,800, target 70,500, stop 69,200: all on the ladder) and its prices in the
// side panel.
void BM_BookWithAStrategysHoldingAtThousandHogaPerSecond(benchmark::State& state)
{
    Rig& rig = TheRig();
    ovui::CJanData j;
    j.code = u"005930";
    j.qty = j.strategyQty = 100;
    j.firstSellPct = 50;
    j.strategyNo = 7;
    j.holdPrice = 69800;
    j.targetPrice = 70500;
    j.stopPrice = 69200;
    rig.book->SetHolding(j);
    Measure(
        state, [&](int n) { rig.book->OnPacket(Hoga(n)); }, [&] { return rig.book->TakePaints(); });
    rig.book->SetHolding(std::nullopt);
}
BENCHMARK(BM_BookWithAStrategysHoldingAtThousandHogaPerSecond)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_BarePainterSameRowsSameRate(benchmark::State& state)
{
    Rig& rig = TheRig();
    Measure(
        state, [&](int n) { rig.bare.Set(n); }, [&] { return std::exchange(rig.bare.paints, 0); });
}
BENCHMARK(BM_BarePainterSameRowsSameRate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ovp::InstallFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theRig.reset();
    return 0;
}
