// The real OV2Run, hard-linked into a program folder of its own, against ovsim's update site: it
// updates the changed program, starts it with the manifest's relay host, port and member and
// closes; when the download fails it keeps the old program, says so and starts the old one; when
// the program runs already it asks it to the front and does nothing else; as root with the web
// engine's sandbox on it shows no page and still updates.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QImage>
#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/link/WindowNames.h"
#include "launcher/tests/LauncherTestSupport.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/ipc/InstanceLock.h"
#include "platform/process/ProcessControl.h"
#include "platform/testing/MisbehavingHttpServer.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/testing/PeerProcess.h"
#include "platform/testing/XvfbServer.h"
#include "platform/window/Window.h"

namespace ov2run {
namespace {
using namespace test;
using namespace std::chrono_literals;

// A program the test starts, with the few calls of QProcess that these tests use. It is started by
// posix_spawn (ovp::test::Spawn) and not by QProcess, whose clone(CLONE_VM | CLONE_VFORK) start
// runs the child's first steps through ThreadSanitizer's state of this thread: the checker would
// then miss this thread's locks (the web server's routes and switches set from here) and report
// races on what they guard (platform/testing/PeerProcess.h).
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished(-1);
        }
        for (int fd : {out_, err_})
            if (fd >= 0)
                ::close(fd);
    }
    void setProcessEnvironment(const QProcessEnvironment& env) { env_ = env; }
    void start(const QString& program, const QStringList& args)
    {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> arguments;
        for (const QString& a : args)
            arguments.push_back(a.toStdString());
        ovp::test::SpawnOptions options;
        options.environmentWhole = !env_.isEmpty();
        options.output = out[1];
        options.errors = err[1];
        for (const QString& e : env_.toStringList())
            options.environment.push_back(e.toStdString());
        pid_ = ovp::test::Spawn(program.toStdString(), arguments, options);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        for (int fd : {out_, err_}) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);  // a sanitizer's report does not block the program
        }
    }
    bool waitForStarted(int = 30'000) const { return pid_ > 0; }
    QProcess::ProcessState state()
    {
        Reap();
        return pid_ > 0 && !ended_ ? QProcess::Running : QProcess::NotRunning;
    }
    // ms < 0: no limit.
    bool waitForFinished(int ms = 30'000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (state() == QProcess::Running) {
            if (ms >= 0 && std::chrono::steady_clock::now() >= until)
                return false;
            Drain();
            ::usleep(10'000);
        }
        Drain();
        return pid_ > 0;
    }
    bool waitForReadyRead(int ms)
    {
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        ::poll(fds, 2, ms);
        return Drain();
    }
    QByteArray readAllStandardError()
    {
        Drain();
        return std::exchange(errors_, {});
    }
    QByteArray readAllStandardOutput()
    {
        Drain();
        return std::exchange(output_, {});
    }
    int exitCode() const { return exitCode_; }
    qint64 processId() const { return ended_ ? 0 : pid_; }
    void kill()
    {
        if (state() == QProcess::Running)
            ::kill(pid_, SIGKILL);
    }
    void terminate()
    {
        if (state() == QProcess::Running)
            ::kill(pid_, SIGTERM);
    }

private:
    bool Drain()
    {
        bool read = false;
        char chunk[4096];
        for (auto [fd, into] : {std::pair{out_, &output_}, std::pair{err_, &errors_}}) {
            ssize_t n;
            while (fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0) {
                into->append(chunk, n);
                read = true;
            }
        }
        return read;
    }
    void Reap()
    {
        int status = 0;
        if (pid_ > 0 && !ended_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }

    QProcessEnvironment env_;
    pid_t pid_ = 0;
    bool ended_ = false;
    int exitCode_ = -1;
    int out_ = -1, err_ = -1;
    QByteArray output_, errors_;
};

struct Outcome {
    bool finished = false;
    int exitCode = -1;
    std::string errors;
};

// Starts OV2Run from `folder` with the manifest's address, headless or on an X display.
void StartLauncher(Child& p, const fs::path& folder, const std::string& manifestUrl, const QString& display = {},
                   bool timed = false, bool webSandboxOff = true)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The leak check of a sanitized build scans the whole heap as the program ends, which takes
    // longer than the program's own end on a loaded machine, and the thread checker waits a second
    // at the end (for races of what still runs then): a run whose end is timed goes without both.
    if (timed) {
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        env.insert("TSAN_OPTIONS", env.value("TSAN_OPTIONS") + ":atexit_sleep_ms=0");
    }
    if (display.isEmpty()) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
        // No session bus: on a display, D-Bus would otherwise start one of its own for the
        // program (and Qt the desktop's accessibility bus on it), which would outlive the test.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
    }
    if (webSandboxOff) {
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    } else {
        env.remove("QTWEBENGINE_DISABLE_SANDBOX");
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((folder / "OV2Run").string()), {QString::fromStdString(manifestUrl)});
}

// Ends a launcher that stays open, as the system ends a program.
void EndLauncher(Child& p)
{
    p.terminate();
    if (!p.waitForFinished(20'000))
        p.kill(), p.waitForFinished();
}

// OV2Run from `folder` with the manifest's address, headless; waits for it to end by itself.
Outcome RunLauncher(const fs::path& folder, const std::string& manifestUrl)
{
    Child p;
    StartLauncher(p, folder, manifestUrl);
    Outcome o;
    o.finished = p.waitForFinished(90'000);
    if (!o.finished)
        p.kill(), p.waitForFinished();
    o.exitCode = p.exitCode();
    o.errors = p.readAllStandardError().toStdString();
    return o;
}

fs::path ProgramFolder(const std::string& name)
{
    const fs::path folder = FreshFolder(name);
    const fs::path bin = std::getenv("OV_BIN_DIR");
    fs::create_hard_link(bin / "OV2Run", folder / "OV2Run");
    for (const char* lib : {"libovplatform.so", "libovkeyring.so", "libovnet.so", "libovhtml.so"})
        fs::create_symlink(bin / lib, folder / lib);
    return folder;
}

// What the stand-in recorded of its start, once it has run.
std::string StartedWith(const fs::path& folder)
{
    // The stand-in runs on its own, maybe after the launcher ended: its three lines, once written.
    std::string lines;
    for (int i = 0; i < 300; ++i) {
        lines = Read(folder / "started.txt");
        if (std::count(lines.begin(), lines.end(), '\n') >= 3)
            break;
        ::usleep(100'000);
    }
    return lines;
}

// A display of the test's own, and xdotool on it.
class Display {
public:
    explicit Display(ovp::test::XvfbServer::Gl gl = ovp::test::XvfbServer::Gl::System) : server_(gl) {}
    QString name() const { return QString::fromStdString(server_.Display()); }
    // xdotool on this display; its output, or none when it failed.
    std::optional<std::string> Xdo(const QStringList& args) const
    {
        Child p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", name());
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        if (!p.waitForFinished(20'000) || p.exitCode() != 0)
            return std::nullopt;
        return p.readAllStandardOutput().toStdString();
    }

private:
    const ovp::test::XvfbServer server_;
};

// The processes below pid (children, theirs, ...), as /proc shows them now.
std::set<pid_t> Descendants(pid_t root)
{
    std::map<pid_t, std::vector<pid_t>> children;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = Read(e.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && state != 'Z')
            children[parent].push_back(std::stoi(name));
    }
    std::set<pid_t> found;
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t p = todo.back();
        todo.pop_back();
        for (pid_t c : children[p])
            if (found.insert(c).second)
                todo.push_back(c);
    }
    return found;
}

bool Alive(pid_t pid)
{
    const std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Publishes, at "/stalled.txt" of the site, a signed manifest whose one archive never comes: a
// launcher given that address stays in its download.
std::string PublishStalledManifest(Site& site, const ovp::test::MisbehavingHttpServer& stalling)
{
    const std::string manifest =
        "\xEF\xBB\xBF<PKT><RTN>OK</RTN><SERIAL>1</SERIAL></PKT><PKT><TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2</FILE>"
        "<URL>" +
        stalling.Url(ovp::test::MisbehavingHttpServer::Fault::Stall) + "</URL><SIZE>10</SIZE><SHA256>" +
        std::string(64, 'a') + "</SHA256></PKT>";
    site.web.AddPage("/stalled.txt", manifest, "text/plain; charset=utf-8");
    site.web.AddPage("/stalled.txt.sig", SignUpdateManifest(manifest), "text/plain");
    return site.web.Origin() + "/stalled.txt";
}

// Closed by the user during a download that hangs (Esc, the close button), the real program ends
// at once when its window goes (within two seconds on a busy machine), and every process it started
// (the browser panel's) with it.
TEST(OV2Run, EndsAtOnceWhenItsWindowClosesDuringAStalledDownload)
{
    const Display display;
    ASSERT_FALSE(display.name().isEmpty()) << "no X server";
    ovp::test::MisbehavingHttpServer stalling;
    Site site;
    const std::string stalled = PublishStalledManifest(site, stalling);
    struct Case {
        const char* what;
        QStringList act;  // after the window's id
    };
    const Case cases[] = {
        {"Esc", {"key", "--clearmodifiers", "Escape"}},
        // The close button's middle, in the window.
        {"the close button", {"mousemove", "--window", "%w", "700", "255", "click", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = ProgramFolder("program-close");
        Write(folder / "OV2", StandIn("v1"));
        Child p;
        StartLauncher(p, folder, stalled, display.name(), true);
        const int opened = stalling.served();
        for (int i = 0; i < 600 && stalling.served() == opened; ++i)
            ::usleep(100'000);
        ASSERT_GT(stalling.served(), opened) << p.readAllStandardError().toStdString();
        const auto id = display.Xdo({"search", "--onlyvisible", "--name", "^OV2Run$"});
        ASSERT_TRUE(id && !id->empty());
        const QString window = QString::fromStdString(*id).split('\n').front();
        const std::set<pid_t> helpers = Descendants(pid_t(p.processId()));
        QStringList act = c.act;
        act.replaceInStrings("%w", window);
        ASSERT_TRUE(display.Xdo({"windowfocus", "--sync", window}));
        ASSERT_TRUE(display.Xdo(act));
        // From the moment the window is no longer shown.
        for (int i = 0; i < 200 && display.Xdo({"search", "--onlyvisible", "--name", "^OV2Run$"}); ++i)
            ::usleep(20'000);
        const auto gone = std::chrono::steady_clock::now();
        EXPECT_TRUE(p.waitForFinished(10'000));
        const auto took = std::chrono::steady_clock::now() - gone;
        // A stalled download held the end until its own time-out, many seconds; a busy machine
        // may add a second to a prompt end.
        EXPECT_LT(took, std::chrono::seconds(2))
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n"
            << p.readAllStandardError().toStdString();
        if (p.state() != QProcess::NotRunning)
            p.kill(), p.waitForFinished();
        for (int i = 0; i < 100 && std::any_of(helpers.begin(), helpers.end(), Alive); ++i)
            ::usleep(100'000);
        for (pid_t h : helpers)
            EXPECT_FALSE(Alive(h)) << "process " << h << " of the launcher outlived it";
        EXPECT_EQ(Read(folder / "OV2"), StandIn("v1"));
        fs::remove_all(folder);
    }
}

// The user-interface program gets its standard streams and nothing else of the launcher, which
// ends with all its own processes while the program runs on.
TEST(OV2Run, TheStartedProgramHoldsNothingOfTheLauncher)
{
    Site site;
    // The stand-in tells its pid and becomes a program that stays a while, as the program would.
    const std::string program = "#!/bin/sh\nd=\"$(dirname \"$0\")\"\necho $$ > \"$d/pid.txt\"\n"
                                "printf '%s\\n' \"$@\" > \"$d/started.txt\"\nexec sleep 60\n";
    site.update.Publish("OV2", program);
    const fs::path folder = ProgramFolder("program-fds");
    Child p;
    StartLauncher(p, folder, site.update.ManifestUrl());
    std::set<pid_t> launchers;
    // Its processes while it runs (the browser panel's among them), up to the program's start.
    for (int i = 0; i < 900 && !fs::exists(folder / "started.txt"); ++i) {
        const auto now = Descendants(pid_t(p.processId()));
        launchers.insert(now.begin(), now.end());
        ::usleep(100'000);
    }
    ASSERT_EQ(StartedWith(folder), "127.0.0.1\n8484\n1234\n") << p.readAllStandardError().toStdString();
    const pid_t started = std::stoi(Read(folder / "pid.txt"));
    launchers.erase(started);
    EXPECT_FALSE(launchers.empty()) << "the browser panel's processes were not seen";
    ASSERT_TRUE(p.waitForFinished(30'000)) << "the launcher did not close";
    for (int i = 0; i < 100 && std::any_of(launchers.begin(), launchers.end(), Alive); ++i)
        ::usleep(100'000);
    for (pid_t l : launchers)
        EXPECT_FALSE(Alive(l)) << "process " << l << " of the launcher outlived it";
    EXPECT_TRUE(Alive(started));
    // Its descriptors, once it is the program that stays: the standard streams, nothing else.
    const fs::path fdFolder = "/proc/" + std::to_string(started) + "/fd";
    for (int i = 0; i < 100 && Read("/proc/" + std::to_string(started) + "/comm") != "sleep\n"; ++i)
        ::usleep(50'000);
    std::set<std::string> fds;
    for (const auto& e : fs::directory_iterator(fdFolder))
        fds.insert(e.path().filename().string() + " -> " + fs::read_symlink(e.path()).string());
    ASSERT_EQ(fds.size(), 3u) << ::testing::PrintToString(fds);
    for (const std::string& fd : fds)
        EXPECT_TRUE(fd[0] >= '0' && fd[0] <= '2' && fd[1] == ' ') << fd;
    ::kill(started, SIGKILL);
    fs::remove_all(folder);
}

// Three launchers in one folder: the one that holds the lock is in a download that hangs; the two
// started meanwhile wait and say so, fetch nothing and make no folder, and once it is gone each in
// turn clears what it left, checks and starts the program, without a failure.
TEST(OV2Run, LaunchersOfOneFolderUpdateOneAtATime)
{
    ovp::test::MisbehavingHttpServer stalling;
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    const std::string stalled = PublishStalledManifest(site, stalling);
    const fs::path folder = ProgramFolder("program-three");
    Write(folder / "OV2", StandIn("v1"));
    fs::permissions(folder / "OV2", fs::perms::owner_all);
    Child a, b, c;
    StartLauncher(a, folder, stalled);
    for (int i = 0; i < 600 && stalling.open() == 0; ++i)
        ::usleep(100'000);
    ASSERT_EQ(stalling.open(), 1);
    const std::size_t requests = site.web.Requests().size();
    const auto folders = [&] {
        std::set<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.path().filename().string().starts_with(".OV2Run-"))
                found.insert(e.path());
        return found;
    };
    const std::set<fs::path> working = folders();
    StartLauncher(b, folder, site.update.ManifestUrl());
    StartLauncher(c, folder, site.update.ManifestUrl());
    std::string saidB, saidC;
    const std::string waits = "waiting for it";
    for (int i = 0; i < 600 && (saidB.find(waits) == std::string::npos || saidC.find(waits) == std::string::npos);
         ++i) {
        b.waitForReadyRead(25);
        c.waitForReadyRead(25);
        saidB += b.readAllStandardError().toStdString();
        saidC += c.readAllStandardError().toStdString();
    }
    EXPECT_NE(saidB.find(waits), std::string::npos) << saidB;
    EXPECT_NE(saidC.find(waits), std::string::npos) << saidC;
    EXPECT_EQ(site.web.Requests().size(), requests) << "a waiting launcher fetched something";
    EXPECT_EQ(folders(), working) << "only the working launcher's";
    a.kill();
    a.waitForFinished();
    for (Child* p : {&b, &c}) {
        EXPECT_TRUE(p->waitForFinished(90'000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    saidB += b.readAllStandardError().toStdString();
    saidC += c.readAllStandardError().toStdString();
    for (const std::string& said : {saidB, saidC}) {
        EXPECT_EQ(said.find("파일을 업데이트하지 못했습니다"), std::string::npos) << said;
        EXPECT_NE(said.find("started"), std::string::npos) << said;
    }
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v2"));
    EXPECT_TRUE(folders().empty());
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !StandInRuns(folder); }, 30s));
    fs::remove_all(folder);
}

// Stands in for the running user-interface program's main window: published under its title, it
// counts the launcher's asks to come to the front.
class ShownWindow final : public ovp::Window {
public:
    ShownWindow()
    {
        Create(ov::link::kUiMainTitle);
        ovp::PublishWindow(*this);
    }
    ~ShownWindow() override { Destroy(); }
    int asked = 0;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override
    {
        if (msg == show_)
            ++asked;
        return Window::WindowProc(msg, wParam, lParam);
    }

private:
    const ovp::UINT show_ = ovp::RegisterWindowMessage(ov::link::kUiShowMessage);
};

// A launcher that finds the user-interface program running fetches, updates and starts nothing (a
// second copy would ask to end the first, and its engine with it), asks the running one to the
// front and ends: the program holds its lock, or runs from the folder and has not taken the lock
// yet, also when that one was started while this launcher waited for another.
TEST(OV2Run, AProgramRunningAlreadyComesToTheFrontAndNothingElseHappens)
{
    ovp::test::MisbehavingHttpServer stalling;
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    const std::string stalled = PublishStalledManifest(site, stalling);
    // A program file of the folder that stays running as long as the test wants: sleep's own code.
    const auto runFromFolder = [](const fs::path& folder) {
        fs::remove(folder / "OV2");
        fs::copy_file("/bin/sleep", folder / "OV2");
        return ovp::StartProgram(folder / "OV2", {"60"});
    };
    struct Case {
        const char* what;
        bool lockAndWindow;  // the program holds its lock and shows its window
        bool fromFolder;     // the folder's program runs, without the lock
        bool afterWaiting;   // started while this launcher waits for another
    };
    const Case cases[] = {
        {"holding its lock", true, false, false},
        {"from the folder, before it takes its lock", false, true, false},
        {"started while the launcher waited for another", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = ProgramFolder("program-running");
        Write(folder / "OV2", StandIn("v1"));
        fs::permissions(folder / "OV2", fs::perms::owner_all);
        std::optional<ovp::InstanceLock> lock;
        std::optional<ShownWindow> window;
        if (c.lockAndWindow) {
            lock.emplace(ovp::InstanceLock::TryAcquire(ov::link::kUiInstanceLock));
            ASSERT_TRUE(lock->held());
            window.emplace();
        }
        pid_t program = 0;
        if (c.fromFolder && !c.afterWaiting)
            program = runFromFolder(folder);
        Child other;
        if (c.afterWaiting) {
            StartLauncher(other, folder, stalled);
            for (int i = 0; i < 600 && stalling.open() == 0; ++i)
                ::usleep(100'000);
            ASSERT_EQ(stalling.open(), 1);
        }
        const std::size_t requests = site.web.Requests().size();
        Child p;
        StartLauncher(p, folder, site.update.ManifestUrl());
        if (c.afterWaiting) {
            std::string said;
            for (int i = 0; i < 600 && said.find("waiting for it") == std::string::npos; ++i) {
                p.waitForReadyRead(25);
                said += p.readAllStandardError().toStdString();
            }
            ASSERT_NE(said.find("waiting for it"), std::string::npos) << said;
            program = runFromFolder(folder);
            other.kill();
            other.waitForFinished();
        }
        // The window's thread serves the launcher's ask meanwhile.
        EXPECT_TRUE(ovp::test::ServeUntil([&] { return p.state() == QProcess::NotRunning; }, 60s))
            << "the launcher stayed";
        if (p.state() != QProcess::NotRunning)
            p.kill(), p.waitForFinished();
        const std::string errors = p.readAllStandardError().toStdString();
        EXPECT_EQ(p.exitCode(), 0) << errors;
        EXPECT_NE(errors.find("runs already"), std::string::npos) << errors;
        EXPECT_EQ(site.web.Requests().size(), requests) << "it fetched something";
        EXPECT_TRUE(Read(folder / "OV2") == (c.fromFolder ? Read("/bin/sleep") : StandIn("v1"))) << "it was replaced";
        EXPECT_FALSE(fs::exists(folder / "started.txt"));
        if (window) {
            EXPECT_TRUE(ovp::test::ServeUntil([&] { return window->asked == 1; }, 10s));
        }
        if (program > 0) {
            ovp::TerminateProcess(program);
            ovp::WaitForProcess(program, 10s);
        }
        fs::remove_all(folder);
    }
}

// On an X display, with the display's OpenGL and on a server without it (no GLX, as a remote X
// server may be), the launcher shows its service page and loads nothing of the display's OpenGL
// (its driver and LLVM, some 60 MiB) for pages it composes in software.
TEST(OV2Run, OnAnXDisplayItShowsItsPageWithoutTheDisplaysOpenGl)
{
    using Gl = ovp::test::XvfbServer::Gl;
    const QColor page(201, 192, 172);
    for (const Gl gl : {Gl::System, Gl::None}) {
        SCOPED_TRACE(gl == Gl::System ? "the display's OpenGL" : "no GLX");
        const Display display(gl);
        ASSERT_FALSE(display.name().isEmpty()) << "no X server";
        ovp::test::MisbehavingHttpServer stalling;
        Site site;
        const std::string stalled = PublishStalledManifest(site, stalling);
        site.web.AddPage("/ovrun.aspx",
                         "<html><body style='margin:0;background:rgb(201,192,172)'>오르반</body></html>");
        const fs::path folder = ProgramFolder("program-x-gl");
        Write(folder / "OV2.ini", "[web]\nServiceUrl=" + site.web.Origin() + "/\n");
        Child p;
        StartLauncher(p, folder, stalled, display.name());
        // Held in its download, the window stays with its page.
        const fs::path shot = folder / "shot.png";
        bool shown = false;
        for (int i = 0; i < 60 && !shown && p.state() == QProcess::Running; ++i) {
            ::usleep(500'000);
            Child import;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DISPLAY", display.name());
            import.setProcessEnvironment(env);
            import.start("import", {"-window", "root", QString::fromStdString(shot.string())});
            if (!import.waitForFinished(20'000) || import.exitCode() != 0)
                continue;
            const QImage image(QString::fromStdString(shot.string()));
            for (int y = 0; y < image.height() && !shown; y += 8)
                for (int x = 0; x < image.width() && !shown; x += 8)
                    shown = image.pixelColor(x, y) == page;
        }
        EXPECT_TRUE(shown) << "the service page was never drawn\n" << p.readAllStandardError().toStdString();
        const std::string mapped = Read("/proc/" + std::to_string(p.processId()) + "/maps");
        EXPECT_FALSE(mapped.empty());
        EXPECT_EQ(mapped.find("/dri/"), std::string::npos);
        EXPECT_EQ(mapped.find("libLLVM"), std::string::npos);
        EndLauncher(p);
        fs::remove_all(folder);
    }
}

// Run as root with the web engine's sandbox on (not as scripts/demo runs it), the launcher shows
// no service page rather than be ended by the engine: its message area says why, and it still
// updates, starts the program and closes.
TEST(OV2Run, AsRootWithTheWebSandboxOnItShowsNoPageSaysWhyAndStillUpdates)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "the web engine refuses its sandbox to root only";
    const Display display;
    ASSERT_FALSE(display.name().isEmpty()) << "no X server";
    ovp::test::MisbehavingHttpServer stalling;
    Site site(9912);
    site.update.Publish("OV2", StandIn("v2"));
    const std::string stalled = PublishStalledManifest(site, stalling);
    const char* shots = std::getenv("OV_SCREENSHOT_DIR");
    const fs::path shot = fs::path(shots && *shots ? shots : std::getenv("OV_BIN_DIR")) / "launcher-as-root.png";
    {
        // Held in a download, the window stays to be pictured.
        const fs::path folder = ProgramFolder("program-root-shot");
        Child p;
        StartLauncher(p, folder, stalled, display.name(), false, false);
        ASSERT_TRUE(p.waitForStarted(20'000));
        for (int i = 0; i < 600 && stalling.served() == 0 && p.state() == QProcess::Running; ++i)
            ::usleep(100'000);
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        ::usleep(500'000);
        Child import;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display.name());
        import.setProcessEnvironment(env);
        import.start("import", {"-window", "root", QString::fromStdString(shot.string())});
        EXPECT_TRUE(import.waitForFinished(20'000) && import.exitCode() == 0);
        EndLauncher(p);
        EXPECT_NE(p.readAllStandardError().toStdString().find("no service page"), std::string::npos);
        fs::remove_all(folder);
    }
    const fs::path folder = ProgramFolder("program-root");
    Write(folder / "OV2", StandIn("v1"));
    fs::permissions(folder / "OV2", fs::perms::owner_all);
    Child p;
    StartLauncher(p, folder, site.update.ManifestUrl(), display.name(), false, false);
    EXPECT_EQ(StartedWith(folder), "127.0.0.1\n9912\n1234\n") << p.readAllStandardError().toStdString();
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v2"));
    EXPECT_TRUE(p.waitForFinished(30'000)) << "the launcher did not close";
    EXPECT_EQ(p.exitCode(), 0);
    fs::remove_all(folder);
}

TEST(OV2Run, UpdatesTheProgramStartsItAndCloses)
{
    Site site(9911);
    site.update.Publish("OV2", StandIn("v2"));
    const fs::path folder = ProgramFolder("program-update");
    Write(folder / "OV2", StandIn("v1"));
    fs::permissions(folder / "OV2", fs::perms::owner_all);

    const Outcome o = RunLauncher(folder, site.update.ManifestUrl());
    ASSERT_TRUE(o.finished) << "the launcher did not close\n" << o.errors;
    EXPECT_EQ(o.exitCode, 0) << o.errors;
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v2"));
    EXPECT_EQ(StartedWith(folder), "127.0.0.1\n9911\n1234\n");
    EXPECT_TRUE(fs::exists(folder / "OV2.ini"));
    fs::remove_all(folder);
}

TEST(OV2Run, AFailedDownloadKeepsTheOldProgramSaysSoAndStaysOpen)
{
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    site.update.SetFault(UpdateFault::Missing);
    const fs::path folder = ProgramFolder("program-404");
    Write(folder / "OV2", StandIn("v1"));
    fs::permissions(folder / "OV2", fs::perms::owner_all);

    Child p;
    StartLauncher(p, folder, site.update.ManifestUrl());
    EXPECT_EQ(StartedWith(folder), "127.0.0.1\n8484\n1234\n");
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v1"));
    // Well past the second after which a clean update closes: the failure stays shown.
    EXPECT_FALSE(p.waitForFinished(3000)) << p.readAllStandardError().toStdString();
    EndLauncher(p);
    const std::string errors = p.readAllStandardError().toStdString();
    EXPECT_NE(errors.find("OV2 파일을 업데이트하지 못했습니다. 이전 파일을 그대로 사용합니다."), std::string::npos)
        << errors;
    fs::remove_all(folder);
}

// Without the network library beside it the launcher can fetch nothing, now or later: the window
// names the file that is missing instead of asking the user to try again.
TEST(OV2Run, WithoutTheNetworkLibraryTheWindowSaysWhatIsMissing)
{
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    const fs::path folder = ProgramFolder("program-no-net");
    fs::remove(folder / "libovnet.so");
    Write(folder / "OV2", StandIn("v1"));

    Child p;
    StartLauncher(p, folder, site.update.ManifestUrl());
    ASSERT_TRUE(p.waitForStarted(20'000));
    const std::string said = "프로그램 폴더의 libovnet.so 파일을 읽을 수 없어 업데이트 정보를 받지 못했습니다. "
                             "프로그램을 다시 설치해 주십시오.";
    std::string errors;
    for (int i = 0; i < 600 && errors.find(said) == std::string::npos && p.state() == QProcess::Running; ++i) {
        p.waitForReadyRead(100);
        errors += p.readAllStandardError().toStdString();
    }
    EXPECT_NE(errors.find(said), std::string::npos) << errors;
    EXPECT_EQ(errors.find("잠시 후 다시 실행해 주십시오"), std::string::npos) << errors;
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v1"));
    EndLauncher(p);
    fs::remove_all(folder);
}

// A launcher killed while an archive is on its way leaves its private folder; the next start
// clears it.
TEST(OV2Run, TheNextStartClearsWhatAKilledLauncherLeft)
{
    ovp::test::MisbehavingHttpServer stalling;
    Site site;
    site.update.Publish("OV2", StandIn("v2"));
    const std::string stalled = PublishStalledManifest(site, stalling);
    const fs::path folder = ProgramFolder("program-killed");
    Write(folder / "OV2", StandIn("v1"));
    fs::permissions(folder / "OV2", fs::perms::owner_all);
    const auto leftovers = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(folder))
            n += e.path().filename().string().starts_with(".OV2Run-");
        return n;
    };
    {
        Child p;
        StartLauncher(p, folder, stalled);
        for (int i = 0; i < 600 && stalling.open() == 0; ++i)
            ::usleep(100'000);
        ASSERT_EQ(stalling.open(), 1);
        p.kill();
        p.waitForFinished();
    }
    ASSERT_GT(leftovers(), 0);
    const Outcome o = RunLauncher(folder, site.update.ManifestUrl());
    ASSERT_TRUE(o.finished) << o.errors;
    EXPECT_EQ(Read(folder / "OV2"), StandIn("v2"));
    EXPECT_EQ(leftovers(), 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !StandInRuns(folder); }, 30s));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ov2run
