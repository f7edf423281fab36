// Start-up of OV2 on loopback, whole process: from the start of the program to its first painted
// main window (offscreen), with ovsim's relay server in this process; reported with the steps
// the program traces (application object made, main window shown) so that what dominates shows.
// Baseline in the same run: the same program ended by a command line without its member number,
// which does everything up to and including Qt's start and the instance lock.
// BM_FirstPaintAgainstBareWindow: OV2 and a one-window Qt Widgets program (bare_window, beside
// this benchmark) started one after the other in each iteration (which first alternates), each to
// its first paint; there the process is stopped, its resident memory read, and then ended: its CPU
// is what the kernel accounted to it in all (user and system, every thread that ran, to the
// microsecond), taken when it is reaped: ov2_cpu_ms, bare_cpu_ms, cpu_ratio, ov2_rss_mib,
// bare_rss_mib, rss_ratio, and ov2_libs (shared objects mapped at first paint).
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
        for (const char* lib : {"libovplatform.so", "libovkeyring.so", "libovhtml.so", "libOVCommDEC.so"})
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

// What a process cost to its first paint and held there: CPU in ms (user and system, the kernel's
// account), resident memory in MiB and the shared objects it had mapped.
struct Footprint {
    double cpuMs = 0;
    double rssMib = 0;
    int libs = 0;
};

// Resident memory and mapped shared objects of a (stopped) process.
void ReadMemory(pid_t pid, Footprint& f)
{
    const std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream status(dir + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            f.rssMib = std::stod(line.substr(6)) / 1024.0;
    std::ifstream maps(dir + "/maps");
    std::set<std::string> libs;
    while (std::getline(maps, line))
        if (const auto at = line.find(".so"); at != std::string::npos && line.find('/') != std::string::npos)
            libs.insert(line.substr(line.find('/')));
    f.libs = int(libs.size());
}

// Starts `program` offscreen with OV2's traced steps on, its output and errors into one pipe, and
// waits for "first paint" there; the process is stopped at once, measured and ended. The CPU comes
// from the reaped child's resource use: /proc's figures count in ticks of 10 ms, coarser than a
// quiet machine's whole start of the bare window. Zero CPU when it did not paint within 10 s.
Footprint ToFirstPaint(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (v.rfind("OV2_TRACE=", 0) != 0 && v.rfind("OV2_TEST_ANSWERS=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.emplace_back(v);
    }
    env.insert(env.end(), {"OV2_TRACE=1", "OV2_TEST_ANSWERS=", "QT_QPA_PLATFORM=offscreen"});
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Footprint f;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return f;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return f;
    }
    std::string said;
    bool painted = false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!painted && Clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, std::size_t(n));
        if (said.find("first paint") != std::string::npos) {
            ::kill(pid, SIGSTOP);
            painted = true;
            ReadMemory(pid, f);
        }
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    rusage use{};
    ::wait4(pid, &status, 0, &use);
    ::close(out[0]);
    if (painted)
        f.cpuMs = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000.0 +
                  double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000.0;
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
    const std::string ov2 = (Folder() / "OV2").string();
    const std::string bare = (ovp::ProgramFolder() / "bare_window").string();
    const std::vector<std::string> args{"127.0.0.1", std::to_string(Relay().Port()), "999"};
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
