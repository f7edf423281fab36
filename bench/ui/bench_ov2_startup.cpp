// Start-up of OV2 on loopback, whole process: from the start of the program to its first painted
// main window (offscreen), with ovsim's relay server in this process; reported with the steps
// the program traces (application object made, main window shown) so that what dominates shows.
// Baseline in the same run: the same program ended by a command line without its member number,
// which does everything up to and including Qt's start and the instance lock.
// BM_FirstPaintAgainstBareWindow: OV2 and a one-window Qt Widgets program (bare_window, beside
// this benchmark) started one after the other in each iteration (which first alternates), each to
// its first paint; at that moment the process's CPU (user and system, the kernel's account, every
// thread that ran) and its resident memory are read: ov2_cpu_ms, bare_cpu_ms, cpu_ratio,
// ov2_rss_mib, bare_rss_mib, rss_ratio, and ov2_libs (shared objects mapped at first paint).
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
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

// Starts a program offscreen with OV2's traced steps on, its output and errors merged.
void StartOffscreen(QProcess& p, const QString& program, const QStringList& args)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("OV2_TRACE", "1");
    e.insert("OV2_TEST_ANSWERS", "");
    e.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
}

// What a process has cost and holds now: CPU in ms (user and system, the kernel's account), resident
// memory in MiB and the shared objects it has mapped.
struct Footprint {
    double cpuMs = 0;
    double rssMib = 0;
    int libs = 0;
};

Footprint Measure(qint64 pid)
{
    Footprint f;
    const std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream stat(dir + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command's closing parenthesis: state is the 3rd field, utime the 14th.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    f.cpuMs = double(utime + stime) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
    std::ifstream status(dir + "/status");
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            f.rssMib = std::stod(line.substr(6)) / 1024.0;
    std::ifstream maps(dir + "/maps");
    std::set<std::string> libs;
    while (std::getline(maps, line))
        if (const auto at = line.find(".so"); at != std::string::npos && line.find('/') != std::string::npos)
            libs.insert(line.substr(line.find('/')));
    f.libs = int(libs.size());
    return f;
}

// Starts `program` (offscreen) and waits for "first paint" on its standard error; measures it then.
Footprint ToFirstPaint(const QString& program, const QStringList& args)
{
    QProcess p;
    StartOffscreen(p, program, args);
    std::string out;
    Footprint f;
    while (p.waitForReadyRead(10000)) {
        out += p.readAll().toStdString();
        if (out.find("first paint") != std::string::npos) {
            f = Measure(p.processId());
            break;
        }
    }
    p.kill();
    p.waitForFinished(5000);
    return f;
}

// Runs OV2 until its stderr has `until`; the seconds to each traced step go to the counters.
double RunOnce(const QStringList& args, const char* until, benchmark::State& state, bool steps)
{
    QProcess p;
    const auto start = Clock::now();
    StartOffscreen(p, QString::fromStdString((Folder() / "OV2").string()), args);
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

void BM_FirstPaintAgainstBareWindow(benchmark::State& state)
{
    const QString ov2 = QString::fromStdString((Folder() / "OV2").string());
    const QString bare = QString::fromStdString((ovp::ProgramFolder() / "bare_window").string());
    const QStringList args{"127.0.0.1", QString::number(Relay().Port()), "999"};
    static int repetition = 0;
    const bool ov2First = repetition++ % 2 == 0;
    for (auto _ : state) {
        Footprint product, baseline;
        if (ov2First)
            product = ToFirstPaint(ov2, args);
        baseline = ToFirstPaint(bare, {});
        if (!ov2First)
            product = ToFirstPaint(ov2, args);
        if (product.cpuMs <= 0 || baseline.cpuMs <= 0) {
            state.SkipWithError("a program did not paint");
            break;
        }
        state.SetIterationTime(product.cpuMs / 1000.0);
        state.counters["ov2_cpu_ms"] = product.cpuMs;
        state.counters["bare_cpu_ms"] = baseline.cpuMs;
        state.counters["cpu_ratio"] = product.cpuMs / baseline.cpuMs;
        state.counters["ov2_rss_mib"] = product.rssMib;
        state.counters["bare_rss_mib"] = baseline.rssMib;
        state.counters["rss_ratio"] = product.rssMib / baseline.rssMib;
        state.counters["ov2_libs"] = product.libs;
        state.counters["bare_libs"] = baseline.libs;
    }
}
BENCHMARK(BM_FirstPaintAgainstBareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9);

}  // namespace

BENCHMARK_MAIN();
