// The real OV2Run, hard-linked into a program folder of its own, against ovsim's update site: it
// updates the changed program, starts it with the manifest's relay host, port and member and
// closes; when the download fails it keeps the old program, says so and starts the old one; it
// refuses to run as root.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QProcess>

#include <signal.h>

#include "launcher/tests/LauncherTestSupport.h"
#include "platform/testing/MisbehavingHttpServer.h"

namespace ov2run {
namespace {
using namespace test;

struct Outcome {
    bool finished = false;
    int exitCode = -1;
    std::string errors;
};

// Starts OV2Run from `folder` with the manifest's address, headless or on an X display.
void StartLauncher(QProcess& p, const fs::path& folder, const std::string& manifestUrl, const QString& display = {},
                   bool timed = false)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The leak check of a sanitized build scans the whole heap as the program ends, which takes
    // longer than the program's own end on a loaded machine: a run whose end is timed goes without.
    if (timed)
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    if (display.isEmpty()) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
        // No session bus: on a display, D-Bus would otherwise start one of its own for the
        // program (and Qt the desktop's accessibility bus on it), which would outlive the test.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
    }
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((folder / "OV2Run").string()), {QString::fromStdString(manifestUrl)});
}

// Ends a launcher that stays open, as the system ends a program.
void EndLauncher(QProcess& p)
{
    p.terminate();
    if (!p.waitForFinished(20'000))
        p.kill(), p.waitForFinished();
}

// OV2Run from `folder` with the manifest's address, headless; waits for it to end by itself.
Outcome RunLauncher(const fs::path& folder, const std::string& manifestUrl)
{
    QProcess p;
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

// A display of the test's own: Xvfb picks a free one and names it once it takes connections.
class Display {
public:
    Display()
    {
        server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        server_.waitForStarted(10'000);
        QByteArray said;
        for (int i = 0; i < 200 && !said.contains('\n') && server_.state() == QProcess::Running; ++i) {
            server_.waitForReadyRead(50);
            said += server_.readAllStandardOutput();
        }
        if (said.contains('\n'))
            name_ = ":" + QString::fromLatin1(said.trimmed());
    }
    ~Display()
    {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    const QString& name() const { return name_; }
    // xdotool on this display; its output, or none when it failed.
    std::optional<std::string> Xdo(const QStringList& args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", name_);
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        if (!p.waitForFinished(20'000) || p.exitCode() != 0)
            return std::nullopt;
        return p.readAllStandardOutput().toStdString();
    }

private:
    QProcess server_;
    QString name_;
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
// within a second of its window going, and every process it started (the browser panel's) with it.
TEST(OV2Run, EndsWithinASecondOfItsWindowClosingDuringAStalledDownload)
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
        QProcess p;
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
        EXPECT_LT(took, std::chrono::seconds(1))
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
    QProcess p;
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
    QProcess a, b, c;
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
    for (int i = 0; i < 600 && (saidB.find(waits) == std::string::npos || saidC.find(waits) == std::string::npos); ++i) {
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
    for (QProcess* p : {&b, &c}) {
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

    QProcess p;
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
        QProcess p;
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
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ov2run
