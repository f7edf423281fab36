// Start-up of OV2 on loopback, whole process: from the start of the program to its first painted
// main window (offscreen), with ovsim's relay server in this process; reported with the steps
// the program traces (application object made, main window shown) so that what dominates shows.
// Baseline in the same run: the same program ended by a command line without its member number,
// which does everything up to and including Qt's start and the instance lock.
// BM_FirstPaintAgainstBareWindow: OV2 and a one-window Qt Widgets program (bare_window, beside
// this benchmark) started one after the other, each to its first frame handed to the screen (both
// say "first paint" after the paint pass of their first frame: OV2's main view with every pane
// under it, the bare window with its line of text). Each says there what CPU the kernel had
// accounted to it (user and system, every thread that ran, to the microsecond). The process is
// then stopped, its resident memory read, and ended; the CPU the kernel accounted to it when it
// was reaped also holds what the program did after its frame until the stop came, an amount that
// follows how soon this benchmark was woken to send it.
// One start of either program is a noisy figure on this machine: the same program's CPU to the
// same mark, with the same work done (the same user-space instructions within 0.2 %, callgrind,
// and the same page faults; this virtual machine's processor counts no instructions for perf),
// swings by half and more from one start to the next as the load of the other processes on its
// cores comes and goes, and the slowest starts are two to three times the quickest under a busy
// hour. Two starts side by side meet much the same load. So a repetition starts `kPairs` pairs,
// the pair's order alternating, and cpu_ratio is the median of the pairs' ratios (OV2's CPU over
// the bare window's started next to it), as are stop_cpu_ratio and rss_ratio; ov2_cpu_ms,
// bare_cpu_ms, ov2_stop_cpu_ms, bare_stop_cpu_ms, ov2_rss_mib and bare_rss_mib are the medians of
// each program's starts; ov2_libs and bare_libs the shared objects mapped at first paint. Every
// pair's figures go to the standard error, a line each.
// Both that and BM_LoggedInDemoScreen run on three screens (the argument `screen`): 0 offscreen,
// 1 an X display (xcb on an Xvfb of the benchmark's own, with the system's GL), 2 an X display
// without GL (Xvfb without its GLX extension, as a remote X server may be), product and baseline
// always on the same one.
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process/ProgramFolder.h"
#include "platform/testing/FreePort.h"
#include "platform/testing/PeerProcess.h"
#include "platform/testing/ProcessFolder.h"
#include "platform/testing/SessionBus.h"
#include "platform/testing/XvfbServer.h"
#include "sim/relay/RelayServer.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The programs' folder of this run: OV2 linked in beside the libraries it loads from its own
// folder, removed with everything in it when the benchmark ends.
fs::path Folder()
{
    static const ovp::test::ProcessFolder folder("bench-ov2-start-");
    [[maybe_unused]] static const bool linked = [] {
        const fs::path bin = ovp::ProgramFolder();
        fs::create_hard_link(bin / "OV2", folder.path() / "OV2");
        for (const char* lib :
             {"libovplatform.so", "libovkeyring.so", "libovnet.so", "libovhtml.so", "libOVCommDEC.so"})
            fs::create_symlink(bin / lib, folder.path() / lib);
        return true;
    }();
    return folder.path();
}

// The programs' runtime folder, their own: an OV2 running elsewhere on the machine (a demo, another
// benchmark's OV2 in its process) holds the instance lock of the user's folder, and the OV2 started
// here would then take the "already running" road instead of starting.
std::string RuntimeFolder()
{
    static const std::string folder = [] {
        const fs::path f = Folder() / "run";
        fs::create_directories(f);
        fs::permissions(f, fs::perms::owner_all, fs::perm_options::replace);
        return f.string();
    }();
    return folder;
}

// The environment that puts a program on screen `screen` (see the top of the file); empty when
// that screen's server did not start.
std::vector<std::string> ScreenEnvironment(int screen)
{
    if (screen == 0)
        return {"QT_QPA_PLATFORM=offscreen"};
    using ovp::test::XvfbServer;
    static XvfbServer withGl(XvfbServer::Gl::System), withoutGl(XvfbServer::Gl::None);
    const std::string& display = (screen == 1 ? withGl : withoutGl).Display();
    if (display.empty())
        return {};
    return {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display};
}

RelayServer& Relay()
{
    RelayOptions options;
    options.dataFolder = fs::path(OV_SOURCE_FALLBACK) / "sim/data/relay";
    static RelayServer relay(options);
    return relay;
}

// Starts a program offscreen with OV2's traced steps on, its output and errors merged.
void StartOffscreen(QProcess& p, const QString& program, const QStringList& args)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("OV2_TRACE", "1");
    e.insert("OV2_TEST_ANSWERS", "");
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("XDG_RUNTIME_DIR", QString::fromStdString(RuntimeFolder()));
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
}

// What a process cost to its first paint and held there: CPU in ms (user and system, the kernel's
// account) at the mark and when stopped, resident memory in MiB and the shared objects it had mapped.
struct Footprint {
    double cpuMs = 0;
    double stopCpuMs = 0;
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

// A program started with this process's environment and `env` (NAME=value, replacing a variable of
// that name), its output and errors to `out`.
ovp::test::SpawnOptions Output(std::vector<std::string> env, int out)
{
    ovp::test::SpawnOptions options;
    options.environment = std::move(env);
    options.output = out;
    options.errors = out;
    return options;
}

// Starts `program` on `screen` with OV2's traced steps on, its output and errors into one pipe, and
// waits for its line "first paint after <ms> ms of CPU" there; the process is stopped at once,
// measured and ended. The CPU to the stop comes from the reaped child's resource use (/proc's
// figures count in ticks of 10 ms, coarser than a quiet machine's whole start of the bare window).
// Zero CPU when it did not paint within 10 s or did not say its CPU.
Footprint ToFirstPaint(const std::string& program, const std::vector<std::string>& args, int screen)
{
    Footprint f;
    std::vector<std::string> env = ScreenEnvironment(screen);
    int out[2];
    if (env.empty() || ::pipe2(out, O_CLOEXEC) != 0)
        return f;
    env.insert(env.end(), {"OV2_TRACE=1", "OV2_TEST_ANSWERS=", "XDG_RUNTIME_DIR=" + RuntimeFolder()});
    const pid_t pid = ovp::test::Spawn(program, args, Output(env, out[1]));
    ::close(out[1]);
    if (pid == 0) {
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
        static constexpr std::string_view kMark = "first paint after ";
        const auto mark = said.find(kMark);
        if (mark != std::string::npos && said.find('\n', mark) != std::string::npos) {
            ::kill(pid, SIGSTOP);
            f.cpuMs = std::strtod(said.c_str() + mark + kMark.size(), nullptr);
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
        f.stopCpuMs = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000.0 +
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

constexpr int kPairs = 9;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The median of one figure of `starts`.
double Median(const std::vector<Footprint>& starts, double Footprint::*figure)
{
    std::vector<double> v;
    for (const Footprint& f : starts)
        v.push_back(f.*figure);
    return Median(std::move(v));
}

// The median of the pairs' ratios of one figure.
double MedianRatio(const std::vector<Footprint>& products, const std::vector<Footprint>& baselines,
                   double Footprint::*figure)
{
    std::vector<double> v;
    for (std::size_t i = 0; i < products.size() && i < baselines.size(); ++i)
        v.push_back(products[i].*figure / (baselines[i].*figure));
    return Median(std::move(v));
}

void BM_FirstPaintAgainstBareWindow(benchmark::State& state)
{
    const std::string ov2 = (Folder() / "OV2").string();
    const std::string bare = (ovp::ProgramFolder() / "bare_window").string();
    const std::vector<std::string> args{"127.0.0.1", std::to_string(Relay().Port()), "999"};
    const int screen = int(state.range(0));
    static int repetition = 0;
    const int thisRepetition = repetition++;
    for (auto _ : state) {
        std::vector<Footprint> products, baselines;
        for (int pair = 0; pair < kPairs; ++pair) {
            const bool ov2First = (thisRepetition + pair) % 2 == 0;
            Footprint product, baseline;
            if (ov2First)
                product = ToFirstPaint(ov2, args, screen);
            baseline = ToFirstPaint(bare, {}, screen);
            if (!ov2First)
                product = ToFirstPaint(ov2, args, screen);
            if (product.cpuMs <= 0 || baseline.cpuMs <= 0)
                break;
            std::fprintf(stderr,
                         "screen %d repetition %d pair %d (%s first): OV2 %.3f ms of CPU, bare %.3f ms (%.3fx); "
                         "to the stop %.3f / %.3f ms; %.1f / %.1f MiB\n",
                         screen, thisRepetition, pair + 1, ov2First ? "OV2" : "bare", product.cpuMs, baseline.cpuMs,
                         product.cpuMs / baseline.cpuMs, product.stopCpuMs, baseline.stopCpuMs, product.rssMib,
                         baseline.rssMib);
            products.push_back(product);
            baselines.push_back(baseline);
        }
        if (int(products.size()) < kPairs) {
            state.SkipWithError("a program did not paint");
            break;
        }
        const double ov2Cpu = Median(products, &Footprint::cpuMs);
        state.SetIterationTime(ov2Cpu / 1000.0);
        state.counters["ov2_cpu_ms"] = ov2Cpu;
        state.counters["bare_cpu_ms"] = Median(baselines, &Footprint::cpuMs);
        state.counters["cpu_ratio"] = MedianRatio(products, baselines, &Footprint::cpuMs);
        state.counters["ov2_stop_cpu_ms"] = Median(products, &Footprint::stopCpuMs);
        state.counters["bare_stop_cpu_ms"] = Median(baselines, &Footprint::stopCpuMs);
        state.counters["stop_cpu_ratio"] = MedianRatio(products, baselines, &Footprint::stopCpuMs);
        state.counters["ov2_rss_mib"] = Median(products, &Footprint::rssMib);
        state.counters["bare_rss_mib"] = Median(baselines, &Footprint::rssMib);
        state.counters["rss_ratio"] = MedianRatio(products, baselines, &Footprint::rssMib);
        state.counters["ov2_libs"] = products.back().libs;
        state.counters["bare_libs"] = baselines.back().libs;
    }
}
BENCHMARK(BM_FirstPaintAgainstBareWindow)
    ->ArgName("screen")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9);

// The demo's screen logged in: scripts/demo-chain as scripts/demo runs it (ovsim's relay, broker,
// market and web server, then OV2 for the demo member, which starts the engine), in a folder of
// the benchmark's own with the programs of this build, on `screen`, on ports of its own. The engine
// logs in by itself with the demo user's saved login (its passwords in a keyring of the run's own
// D-Bus session), as a user who ticked the boxes once. Once the engine reported its login to OV2
// the screen is fed for `kFedSeconds`; then OV2's resident memory is read, and the engine's.
// Baseline in each repetition: the bare window's resident memory at its first paint.
// BM_LoggedInDemoScreen: ov2_rss_mib, engine_rss_mib, bare_rss_mib, rss_ratio; ov2_libs.
constexpr int kFedSeconds = 10;

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The running processes whose environment holds `marker` (NAME=value), with their programs.
std::vector<std::pair<pid_t, fs::path>> MarkedProcesses(const std::string& marker)
{
    std::vector<std::pair<pid_t, fs::path>> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == ::getpid())
            continue;
        const std::string env = ReadFile(entry.path() / "environ");
        if (env.find(std::string(1, '\0') + marker + '\0') == std::string::npos && env.rfind(marker + '\0', 0) != 0)
            continue;
        std::error_code ec;
        found.emplace_back(std::stoi(name), fs::read_symlink(entry.path() / "exe", ec));
    }
    return found;
}

void BM_LoggedInDemoScreen(benchmark::State& state)
{
    const fs::path bin = ovp::ProgramFolder();
    const fs::path src = OV_SOURCE_FALLBACK;
    const int screen = int(state.range(0));
    static int repetition = 0;
    const fs::path folder = fs::temp_directory_path() /
                            ("bench-ov2-demo-" + std::to_string(::getpid()) + "-" + std::to_string(repetition++));
    for (auto _ : state) {
        const Footprint bare = ToFirstPaint((bin / "bare_window").string(), {}, screen);

        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        fs::create_directories(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
        for (const char* program : {"OV2", "OVE1", "ovsim"})
            fs::create_hard_link(bin / program, folder / program);
        for (const char* lib : {"libovplatform.so", "libovkeyring.so", "libovnet.so", "libovhtml.so", "libOVCommDEC.so",
                                "libVexaAPI.so", "libCyphaneS.so", "libSKCommIF.so"})
            fs::create_symlink(bin / lib, folder / lib);
        const std::string marker = "OV_BENCH_DEMO=" + folder.string();
        const int log = ::open((folder / "demo.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // The keyring daemon unlocks its new keyring while it starts; a seeding that reached the
        // bus first would meet a locked one and be refused, so it is tried again.
        const std::string script =
            "printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 9; "
            "for try in 1 2 3 4 5; do \"$SEED\" \"$DIR\" 1234 OVE_ID=demo0001 OVE_PWD=demo1234 OVE_CERT=certpw12"
            " OVE_AUTOLOGIN=1 ACCT=55501012345 ACCTPWD=0000 && break; [ $try = 5 ] && exit 8; sleep 1; done; "
            "exec bash \"$CHAIN\" \"$DIR\"";
        std::vector<std::string> env = ScreenEnvironment(screen);
        env.insert(env.end(),
                   {marker, "HOME=" + (folder / "home").string(), "XDG_RUNTIME_DIR=" + (folder / "run").string(),
                    "XDG_DATA_HOME=" + (folder / "home/data").string(), "DIR=" + folder.string(),
                    "SEED=" + (bin / "ove1_config_seed").string(), "CHAIN=" + (src / "scripts/demo-chain").string(),
                    "RELAY_PORT=" + std::to_string(ovp::test::FreeLoopbackPort()),
                    "BROKER_PORT=" + std::to_string(ovp::test::FreeLoopbackPort()),
                    "BROKER_RT_PORT=" + std::to_string(ovp::test::FreeLoopbackPort()),
                    "WEB_PORT=" + std::to_string(ovp::test::FreeLoopbackPort()),
                    "RELAY_KEEP=" + (folder / "relay-keep").string(), "OV2_TRACE=1",
                    "OV2_TEST_ANSWERS=", "OVE1_TEST_ANSWERS=1,1,1,1"});
        // In a session of its own: ending its process group ends everything the chain started.
        ovp::test::SpawnOptions chainOptions = Output(env, log);
        chainOptions.session = true;
        pid_t chain = ovp::test::Spawn(
            "dbus-run-session", {ovp::test::SessionBusConfigArgument(folder), "--", "sh", "-c", script}, chainOptions);
        ::close(log);

        // The engine's login reported to OV2, then the screen fed.
        bool loggedIn = false;
        for (auto until = Clock::now() + std::chrono::seconds(180); chain && !loggedIn && Clock::now() < until;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (::waitpid(chain, nullptr, WNOHANG) == chain) {
                chain = 0;  // ended before the login: nothing left to wait for
                break;
            }
            loggedIn = ReadFile(folder / "demo.log").find("log 2 오르반트레이더를 시작합니다.") != std::string::npos;
        }
        if (loggedIn)
            std::this_thread::sleep_for(std::chrono::seconds(kFedSeconds));
        Footprint ov2, engine;
        for (const auto& [pid, exe] : MarkedProcesses(marker)) {
            if (exe == folder / "OV2")
                ReadMemory(pid, ov2);
            if (exe == folder / "OVE1")
                ReadMemory(pid, engine);
        }

        // Everything the run started ends: its session's process group, then whatever left it
        // (the keyring daemon, the web engine's helpers) by the marker in its environment.
        if (chain) {
            ::kill(-chain, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ::kill(-chain, SIGKILL);
            ::waitpid(chain, nullptr, 0);
        }
        for (int sweep = 0; sweep < 20; ++sweep) {
            const auto left = MarkedProcesses(marker);
            if (left.empty())
                break;
            for (const auto& p : left)
                ::kill(p.first, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!loggedIn || ov2.rssMib <= 0 || bare.rssMib <= 0) {
            state.SkipWithError(("the demo did not log in; its log: " + (folder / "demo.log").string()).c_str());
            break;
        }
        fs::remove_all(folder);
        state.SetIterationTime(ov2.rssMib / 1000.0);  // the time column shows MiB, in ms
        state.counters["ov2_rss_mib"] = ov2.rssMib;
        state.counters["engine_rss_mib"] = engine.rssMib;
        state.counters["bare_rss_mib"] = bare.rssMib;
        state.counters["rss_ratio"] = ov2.rssMib / bare.rssMib;
        state.counters["ov2_libs"] = ov2.libs;
    }
}
BENCHMARK(BM_LoggedInDemoScreen)
    ->ArgName("screen")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9);

}  // namespace

BENCHMARK_MAIN();
