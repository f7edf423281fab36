// Start-up of OV2 on loopback, whole process: from the start of the program to its first painted
// main window (offscreen), with ovsim's relay server in this process; reported with the steps
// the program traces (application object made, main window shown) so that what dominates shows.
// Baseline in the same run: the same program ended by a command line without its member number,
// which does everything up to and including Qt's start and the instance lock.
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/process/ProgramFolder.h"
#include "sim/relay/RelayServer.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path Folder()
{
    static const fs::path folder = [] {
        const fs::path f = fs::temp_directory_path() / ("bench-ov2-start-" + std::to_string(::getpid()));
        fs::create_directories(f);
        const fs::path bin = ovp::ProgramFolder();
        fs::create_hard_link(bin / "OV2", f / "OV2");
        for (const char* lib : {"libovplatform.so", "libovhtml.so", "libOVCommDEC.so"})
            fs::create_symlink(bin / lib, f / lib);
        return f;
    }();
    return folder;
}

RelayServer& Relay()
{
    static RelayServer relay(RelayOptions{.dataFolder = fs::path(OV_SOURCE_FALLBACK) / "sim/data/relay"});
    return relay;
}

// Runs OV2 until its stderr has `until`; the seconds to each traced step go to the counters.
double RunOnce(const QStringList& args, const char* until, benchmark::State& state, bool steps)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("OV2_TRACE", "1");
    e.insert("OV2_TEST_ANSWERS", "");
    e.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const auto start = Clock::now();
    p.start(QString::fromStdString((Folder() / "OV2").string()), args);
    std::string err;
    double app = 0, shown = 0, paint = 0;
    auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    while (p.waitForReadyRead(5000) || p.state() == QProcess::Running) {
        err += p.readAll().toStdString();
        if (!app && err.find("start-up for member") != std::string::npos)
            app = since();
        if (!shown && err.find("main window shown") != std::string::npos)
            shown = since();
        if (!paint && err.find("first paint") != std::string::npos)
            paint = since();
        if (until && err.find(until) != std::string::npos)
            break;
        if (!until && p.state() == QProcess::NotRunning)
            break;
    }
    const double total = since();
    p.kill();
    p.waitForFinished(5000);
    if (steps) {
        state.counters["app_made_ms"] += app * 1000;
        state.counters["window_shown_ms"] += shown * 1000;
        state.counters["first_paint_ms"] += paint * 1000;
    }
    return total;
}

void BM_Ov2FirstPaintedWindow(benchmark::State& state)
{
    const QStringList args{"127.0.0.1", QString::number(Relay().Port()), "999"};
    for (auto _ : state)
        state.SetIterationTime(RunOnce(args, "first paint", state, true));
    for (auto* k : {"app_made_ms", "window_shown_ms", "first_paint_ms"})
        state.counters[k] /= static_cast<double>(state.iterations());
}
BENCHMARK(BM_Ov2FirstPaintedWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Ov2EndedByItsCommandLine(benchmark::State& state)
{
    const QStringList args{"127.0.0.1", QString::number(Relay().Port())};
    for (auto _ : state)
        state.SetIterationTime(RunOnce(args, nullptr, state, false));
}
BENCHMARK(BM_Ov2EndedByItsCommandLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
