// The GUI thread's longest stall while the main view's three openers are pressed, during a flood
// of 1,000 trade quotes (2002, RES "CPRC") a second of the shown stock: PLAY (the replay player),
// the band menu's training entry (UM_OPEN_TRAINING) and its practice entry (UM_OPEN_QLM), each
// pressed 20 times over the run (every other press finds its window open and only raises it; the
// others make it anew), against the same flood alone, in the same process. The stall is the
// longest gap between two runs of a 1-ms timer of the GUI thread. OV2 runs here as it starts
// (offscreen), with a relay address where nobody answers.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "bench/ui/Ov2InProcess.h"
#include "common/link/WindowMessages.h"
#include "common/ui/ControlMessages.h"
#include "platform/text/Codepage.h"
#include "platform/window/Window.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/CDataHub.h"

namespace {
using namespace std::chrono_literals;
ovui::COV2App* app = nullptr;
constexpr int kPresses = 20;
constexpr auto kRun = 4000ms;

std::unique_ptr<ov::Packet> Tick(int i)
{
    const std::u16string price = ovp::Utf8ToUtf16(std::to_string(71000 + (i % 50) * 100));
    return std::make_unique<ov::Packet>(
        u"<PKT><GBN>2002</GBN><STKCD>005930</STKCD><RES>CPRC</RES><DATA>093001|2|500|0.70|" + price +
        u"|||||||||123456</DATA><BTOT>1000</BTOT><STOT>900</STOT></PKT>");
}

// Runs the GUI loop for kRun while a thread feeds 1,000 quotes a second; `press` (may be empty)
// is called on the GUI thread at even steps. Returns the longest gap of a 1-ms GUI timer, in ms.
double Run(const std::function<void(int step)>& press, int steps)
{
    ovui::CChildView& view = app->MainFrame()->View();
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; !stop; ++i) {
            view.PushPacket(Tick(i));
            next += 1ms;
            std::this_thread::sleep_until(next);
        }
    });
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last)
            worst = std::max(worst, now - last);
        last = now;
    });
    beat.start(1);
    int step = 0;
    QTimer presser;
    if (press) {
        QObject::connect(&presser, &QTimer::timeout, [&] {
            if (step < steps)
                press(step++);
        });
        presser.start(static_cast<int>(kRun.count() / (steps + 1)));
    }
    QEventLoop loop;
    QTimer::singleShot(kRun, &loop, &QEventLoop::quit);
    loop.exec();
    stop = true;
    flood.join();
    QCoreApplication::processEvents();
    return worst / 1e6;
}

void Press(int step)
{
    ovui::CChildView& view = app->MainFrame()->View();
    ovp::SendMessage(view.handle(), ov::WM_COMMAND, ovui::CChildView::kPlayer, 0);
    ovp::SendMessage(view.handle(), ov::link::UM_OPEN_TRAINING);
    ovp::SendMessage(view.handle(), ov::link::UM_OPEN_QLM);
    if (step % 2 == 1)  // the next press makes all three anew
        for (QWidget* w : {view.Windows().ReplayPlayerWindow(), view.Windows().TrainingFrameWindow(),
                           view.Windows().PracticeFrameWindow()})
            if (w)
                w->close();
}

void BM_FloodAlone(benchmark::State& state)
{
    double worst = 0;
    for (auto _ : state)
        worst = Run({}, 0);
    state.counters["longest_stall_ms"] = worst;
}
BENCHMARK(BM_FloodAlone)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FloodWithOpeners(benchmark::State& state)
{
    double worst = 0;
    for (auto _ : state)
        worst = Run(Press, kPresses);
    state.counters["longest_stall_ms"] = worst;
    state.counters["presses_each"] = kPresses;
}
BENCHMARK(BM_FloodWithOpeners)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const int code = ovbench::RunBenchmarksInOv2(argc, argv, "bench-openers", [](ovui::COV2App& ov2) {
        app = &ov2;
        ovbench::ShowOneStock(ov2);
    });
    app = nullptr;
    return code;
}
