#pragma once
// What the tests that run several programs share: the programs' folder, waiting for a condition,
// one OV2 run with its log, and a display of the test's own.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/link/WindowNames.h"
#include "platform/clock/Clock.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/process/ProcessControl.h"
#include "sim/relay/RelayServer.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline fs::path Bin()
{
    return std::getenv("OV_BIN_DIR");
}

inline std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

template <class F>
bool WaitUntil(F done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The programs a test starts read Korea's time (the exchange's and the broker's hours, whatever
// the machine's zone) moved by the seconds the test gives them in ovp::kKoreaShiftVariable; ovsim
// keeps the real time.

// OV2 starts its engine afresh for the day at 07:30 Korea's time (within five minutes of it),
// which would end the engine a test drives. A run started near that time gets a Korean clock 45
// minutes behind: the shift for it, or none when it needs none.
inline std::optional<QString> ClockAwayFromTheDailyRestart(std::time_t now = std::time(nullptr))
{
    const std::tm tm = ovp::KoreaTimeAt(now);
    const int minute = tm.tm_hour * 60 + tm.tm_min;
    if (minute < 7 * 60 + 15 || minute >= 7 * 60 + 35)
        return std::nullopt;
    return QString::number(-45 * 60);
}

// A Korean clock that reads hh:mm now (its seconds run on as they are): the shift for it. The
// programs a test starts with it run at a Korean hour of the test's choosing (the date moves by
// one when the hour lies across midnight from now).
inline QString ClockReading(int hour, int minute, std::time_t now = std::time(nullptr))
{
    const std::tm tm = ovp::KoreaTimeAt(now);
    return QString::number(((hour - tm.tm_hour) * 60L + (minute - tm.tm_min)) * 60);
}

// From 03:00 to 08:00 Korea's time (the broker's night maintenance) OV2 waits five minutes after a
// broker loss before it starts an engine again. A road that drives a broker loss and its recovery
// within minutes runs OV2 at 11:00, away from those hours and from the daily restart.
inline QString DaytimeClock()
{
    return ClockReading(11, 0);
}

// Every program a test starts carries this entry in its environment, and so does every process
// those programs start in turn (buses, their helpers): "OV_E2E_TEST=<the test process's id>".
inline constexpr char kStartedBy[] = "OV_E2E_TEST";
inline std::string StartedMark()
{
    return std::string(kStartedBy) + "=" + std::to_string(::getpid());
}

// The processes that carry the test's mark and still run, as "pid command" lines.
inline std::vector<std::string> StillRunning()
{
    std::vector<std::string> out;
    const std::string mark = StartedMark();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string env = ReadFile(e.path() / "environ");
        std::size_t at = 0;
        for (std::size_t end; (end = env.find('\0', at)) != std::string::npos; at = end + 1)
            if (env.compare(at, end - at, mark) == 0) {
                std::string command = ReadFile(e.path() / "cmdline");
                std::replace(command.begin(), command.end(), '\0', ' ');
                out.push_back(pid + " " + command);
                break;
            }
    }
    return out;
}

// A test ends every process it started: what still runs a while after the test ended its programs
// fails the test, and is ended.
inline void ExpectNothingLeftRunning()
{
    if (WaitUntil([] { return StillRunning().empty(); }, 10s))
        return;
    for (const auto& p : StillRunning()) {
        ADD_FAILURE() << "left running: " << p;
        ::kill(static_cast<pid_t>(std::stol(p)), SIGKILL);
    }
}

// One OV2 run: its stderr goes to a file the test reads while it runs. With a wrapper, OV2 runs
// as its last arguments (the wrapper starts a session of its own: its whole process group ends
// with the run).
class Ov2 {
public:
    Ov2(const fs::path& folder, const std::string& name, std::vector<std::string> args,
        std::vector<std::pair<QString, QString>> env, std::vector<std::string> wrapper = {})
        : log_(folder / (name + ".stderr")), wrapped_(!wrapper.empty())
    {
        QStringList a;
        for (std::size_t i = wrapped_ ? 1 : 0; i < wrapper.size(); ++i)
            a << QString::fromStdString(wrapper[i]);
        if (wrapped_)
            a << QString::fromStdString((folder / "OV2").string());
        for (auto& s : args)
            a << QString::fromStdString(s);
        Start(QString::fromStdString(wrapped_ ? wrapper.front() : (folder / "OV2").string()), a, env);
    }
    // A command (program and arguments) that starts OV2 in a session of its own, as setsid does;
    // its error output, and OV2's, is the run's log.
    Ov2(const fs::path& log, std::vector<std::string> command, std::vector<std::pair<QString, QString>> env)
        : log_(log), wrapped_(true)
    {
        QStringList a;
        for (std::size_t i = 1; i < command.size(); ++i)
            a << QString::fromStdString(command[i]);
        Start(QString::fromStdString(command.front()), a, env);
    }
    ~Ov2()
    {
        if (process_.state() != QProcess::NotRunning) {
            if (wrapped_ && process_.processId() > 0)
                ::kill(-static_cast<pid_t>(process_.processId()), SIGKILL);
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    std::string Log() const { return ReadFile(log_); }
    bool Said(const std::string& text) const { return Log().find(text) != std::string::npos; }
    bool WaitSaid(const std::string& text, std::chrono::milliseconds t = 30s) const
    {
        return WaitUntil([&] { return Said(text); }, t);
    }
    std::size_t Count(const std::string& text) const
    {
        const std::string log = Log();
        std::size_t n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    bool WaitEnded(std::chrono::milliseconds t) { return process_.waitForFinished(static_cast<int>(t.count())); }
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    int ExitCode() const { return process_.exitCode(); }
    pid_t Pid() const { return static_cast<pid_t>(process_.processId()); }

private:
    void Start(const QString& program, const QStringList& args, const std::vector<std::pair<QString, QString>>& env)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("OV2_TRACE", "1");
        e.insert(kStartedBy, QString::number(::getpid()));
        e.insert("OVE1_TEST_ANSWERS", "");
        e.insert("OV2_TEST_ANSWERS", "");  // no question may wait for a person
        // No session bus: no secret service that anything waits for, and nothing the test would
        // have to end. An unset address is not enough: on a display, D-Bus then starts a bus of
        // its own (dbus-launch --autolaunch), which leaves its session and outlives the test, and
        // Qt's accessibility starts the desktop's accessibility bus on it. This address refuses
        // at once. A program that needs a bus gets one that ends with it (dbus-run-session).
        e.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
        if (const auto shift = ClockAwayFromTheDailyRestart())
            e.insert(ovp::kKoreaShiftVariable, *shift);
        // A null value takes the variable away (an empty one sets it empty).
        for (auto& [k, v] : env) {
            if (v.isNull())
                e.remove(k);
            else
                e.insert(k, v);
        }
        process_.setProcessEnvironment(e);
        process_.setStandardErrorFile(QString::fromStdString(log_.string()));
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(program, args);
        process_.waitForStarted(10000);
    }

    fs::path log_;
    bool wrapped_;
    QProcess process_;
};

// An X tool (xdotool, xprop, xwininfo) on `display`; its output, none when it failed.
inline std::optional<std::string> XToolOn(const QString& display, const QString& tool, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", display);
    p.setProcessEnvironment(e);
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput().toStdString();
}
inline std::optional<std::string> XdoOn(const QString& display, const QStringList& args)
{
    return XToolOn(display, "xdotool", args);
}

// A display of its own for the test: Xvfb at 1280 x 1024, where the frame is 1,274 x 920.
class Xvfb {
public:
    // The server picks a free display and names it on its output once it takes connections: a
    // number of the test's choosing can be another test's display, and a server that fails to
    // start on it would leave this test driving the other one's windows.
    Xvfb()
    {
        process_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!process_.waitForStarted(10000))
            return;
        QByteArray said;
        WaitUntil(
            [&] {
                process_.waitForReadyRead(50);
                said += process_.readAllStandardOutput();
                return said.contains('\n') || process_.state() == QProcess::NotRunning;
            },
            10s);
        bool number = false;
        number_ = said.trimmed().toInt(&number);
        ready_ = number && said.contains('\n') && process_.state() == QProcess::Running;
    }
    ~Xvfb()
    {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    bool Ready() const { return ready_; }
    QString Display() const { return QString(":%1").arg(number_); }

private:
    int number_ = -1;
    QProcess process_;
    bool ready_ = false;
};

using Received = RelayServer::Received;

// Ends the engines the test's OV2 started (a test program's runtime folder is its own).
inline void EndStartedEngines()
{
    for (const auto& w : ovp::EnumPublishedWindows(ov::link::kEngineFrameClass, {})) {
        const pid_t pid = static_cast<pid_t>(w.hwnd.pid());
        ovp::TerminateProcess(pid);
        ovp::WaitForProcess(pid, 10s);
    }
}

// Where a test saves the main window's picture: $OV_SCREENSHOT_DIR, else the test's folder.
inline fs::path ScreenshotFile(const fs::path& testFolder, const std::string& name)
{
    const char* dir = std::getenv("OV_SCREENSHOT_DIR");
    const fs::path shotDir = dir && *dir ? fs::path(dir) : testFolder;
    fs::create_directories(shotDir);
    fs::remove(shotDir / name);
    return shotDir / name;
}

// The main window's picture as OV2 saves it (OV2_SCREENSHOT): the view (1,274 x 920) within the
// frame's 4-pixel sizing border; a null image when the picture has another size.
inline QImage ViewOf(const QImage& whole)
{
    constexpr int border = 4;
    if (whole.size() != QSize(1274 + 2 * border, 920 + 2 * border))
        return {};
    return whole.copy(border, border, 1274, 920);
}

// Where a bitmap of the program stands on a screen's picture (its every third pixel in each
// direction within a small distance of the screen's): its centre; null when nowhere.
inline QPoint FindBitmap(const QImage& screen, const QImage& bitmap)
{
    const QImage face = bitmap.convertToFormat(QImage::Format_RGB32);
    if (face.isNull() || screen.isNull())
        return {};
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= 24;
    };
    for (int y = 0; y + face.height() <= screen.height(); ++y)
        for (int x = 0; x + face.width() <= screen.width(); ++x) {
            bool all = true;
            for (int fy = 0; all && fy < face.height(); fy += 3)
                for (int fx = 0; all && fx < face.width(); fx += 3)
                    all = near(screen.pixel(x + fx, y + fy), face.pixel(fx, fy));
            if (all)
                return QPoint(x + face.width() / 2, y + face.height() / 2);
        }
    return {};
}

// The main view's replay-player button (호가플레이어) on a screen's picture; null when not shown.
inline QPoint FindPlayerButton(const QImage& screen)
{
    const fs::path src = std::getenv("OV_SOURCE_DIR");
    return FindBitmap(screen, QImage(QString::fromStdString((src / "ui/app/resources/player-379.png").string())));
}

// Text pixels in the index pane's text area, from x 78 to its arrows inside its grey field:
// pixels far from the field's grey are text (drawn smoothed, so few have the ink's exact colour).
// An empty field has none; an index quote some hundreds.
inline int IndexPaneInk(const QImage& view)
{
    const QColor field(206, 206, 206);
    int ink = 0;
    for (int y = 920 - 22; y < 920 - 3; ++y)
        for (int x = 78; x < 349 - 20; ++x) {
            const QColor c = view.pixelColor(x, y);
            const int away = std::abs(c.red() - field.red()) + std::abs(c.green() - field.green()) +
                             std::abs(c.blue() - field.blue());
            ink += away > 120;
        }
    return ink;
}

inline constexpr int kMember = 1234;

// A program folder of its own with OV2 and its libraries, ovsim's relay server in this process,
// and the packets of the user interface's session at the relay.
class ChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = Bin() / ".." / "e2e-tmp" / (name + "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        folder = fs::canonical(folder);
        fs::create_hard_link(Bin() / "OV2", folder / "OV2");
        for (const char* lib : {"libovplatform.so", "libovkeyring.so", "libovnet.so", "libovhtml.so", "libOVCommDEC.so",
                                "libVexaAPI.so", "libCyphaneS.so"})
            fs::create_symlink(Bin() / lib, folder / lib);
        relay = std::make_unique<RelayServer>(
            RelayOptions{.dataFolder = fs::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/relay"});
    }
    void TearDown() override
    {
        EndStartedEngines();
        ExpectNothingLeftRunning();
        relay.reset();
        fs::remove_all(folder);
    }
    void StageRealEngine() { fs::create_hard_link(Bin() / "OVE1", folder / "OVE1"); }
    void StageTestEngine() { fs::copy_file(Bin() / "ov2_test_engine", folder / "OVE1"); }
    std::vector<std::string> Args(int member = kMember) const
    {
        return {"127.0.0.1", std::to_string(relay->Port()), std::to_string(member)};
    }

    // The packets of the user interface's session: the one that logged in with kind 1.
    std::vector<Received> UiPackets() const
    {
        const auto all = relay->Packets();
        int session = 0;
        for (const auto& r : all)
            if (RelayServer::Kind(r.text) == 1)
                session = r.session;
        std::vector<Received> out;
        for (const auto& r : all)
            if (r.session == session && session != 0)
                out.push_back(r);
        return out;
    }
    // What the real engine received from OV2, as ovsim's relay sees it: the engine forwards every
    // rule command (1006 IDX 5-7) it takes over to its own relay session, the one that logged on
    // with 5001, so that session's packets after the logon are the engine's side of the road.
    std::vector<Received> EnginePackets(int kind = 0) const
    {
        const auto all = relay->Packets();
        int session = 0;
        for (const auto& r : all)
            if (RelayServer::Kind(r.text) == 5001)
                session = r.session;
        std::vector<Received> out;
        for (const auto& r : all)
            if (session != 0 && r.session == session && (kind == 0 || RelayServer::Kind(r.text) == kind))
                out.push_back(r);
        return out;
    }
    // The rule commands of one IDX (5 strategy, 6 auto-trading, 7 close-price) the engine took
    // from OV2; the engine's own requests (marked KK or FIN, a strategy dropped below its range
    // for one) are left out.
    std::vector<std::string> EngineRules(int idx) const
    {
        std::vector<std::string> out;
        for (const auto& r : EnginePackets(1006))
            if (RelayServer::Tag(r.text, "IDX") == std::to_string(idx) && !RelayServer::Tag(r.text, "KK") &&
                !RelayServer::Tag(r.text, "FIN"))
                out.push_back(r.text);
        return out;
    }
    std::vector<int> UiKinds() const
    {
        std::vector<int> out;
        for (const auto& r : UiPackets())
            out.push_back(RelayServer::Kind(r.text));
        return out;
    }
    bool WaitUiKind(int kind, std::size_t count = 1, std::chrono::milliseconds t = 40s) const
    {
        return WaitUntil(
            [&] {
                const auto kinds = UiKinds();
                return static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), kind)) >= count;
            },
            t);
    }

    fs::path ScreenshotFile(const std::string& name) const { return e2e::ScreenshotFile(folder, name); }
    // The texts of the packets of `kind`, in their order.
    static std::vector<std::string> TextsOfKind(const std::vector<Received>& packets, int kind)
    {
        std::vector<std::string> out;
        for (const auto& r : packets)
            if (RelayServer::Kind(r.text) == kind)
                out.push_back(r.text);
        return out;
    }
    // The position of the first packet of `kind` at or after `from`; packets.size() when none.
    static std::size_t Find(const std::vector<Received>& packets, int kind, std::size_t from = 0)
    {
        for (std::size_t i = from; i < packets.size(); ++i)
            if (RelayServer::Kind(packets[i].text) == kind)
                return i;
        return packets.size();
    }

    fs::path folder;
    std::unique_ptr<RelayServer> relay;
};

}  // namespace e2e
