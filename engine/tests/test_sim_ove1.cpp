// The real OVE1 program against the simulated relay server, with a small test endpoint in the
// part of the user interface: logon, the token, packets in pieces, kinds that are refused, the
// close message, and the single instance.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/app/CMainFrame.h"
#include "engine/app/COVE1App.h"
#include "engine/link/UiLink.h"
#include "engine/tests/SimTestSupport.h"
#include "engine/tests/UiEndpoint.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/ipc/InstanceLock.h"
#include "platform/process/ProcessControl.h"
#include "sim/relay/RelayServer.h"

namespace ove {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using ovp::Hwnd;
using test::UiEndpoint;

constexpr const char* kToken = "tok-5f1e2d";

class Ove1 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::PrivateRuntimeFolder("ove1"); }

    void SetUp() override
    {
        folder =
            test::FreshFolder(std::string("ove1-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        test::StageEngine(folder);
        relay = std::make_unique<RelayServer>(
            RelayOptions{.dataFolder = fs::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/relay"});
    }
    void TearDown() override
    {
        for (pid_t pid : started)
            if (ovp::IsProcessAlive(pid)) {
                ovp::TerminateProcess(pid);
                ovp::WaitForProcess(pid, 5s);
            }
        relay.reset();
        fs::remove_all(folder);
    }

    // Starts the engine with its stderr in `log`; `answers` are its message-box answers.
    pid_t Start(const std::string& log, const char* answers, std::vector<std::string> args = {})
    {
        if (args.empty())
            args = {"127.0.0.1", std::to_string(relay->Port()), "1234", "0"};
        ::setenv("OVE1_UI_TOKEN", kToken, 1);
        if (answers)
            ::setenv("OVE1_TEST_ANSWERS", answers, 1);
        else
            ::setenv("OVE1_TEST_ANSWERS", "", 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");  // no secret service: nothing may wait for one
        const int fd = ::open((folder / log).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const int saved = ::dup(2);
        ::dup2(fd, 2);
        const pid_t pid = ovp::StartProgram(folder / "OVE1", args);
        ::dup2(saved, 2);
        ::close(saved);
        ::close(fd);
        if (pid > 0)
            started.push_back(pid);
        return pid;
    }
    Hwnd FrameOf(pid_t pid)
    {
        for (int i = 0; i < 1500; ++i) {
            for (const auto& w : ovp::EnumPublishedWindows(CMainFrame::kClassName, CMainFrame::Title(1234)))
                if (w.hwnd.pid() == static_cast<std::uint32_t>(pid))
                    return w.hwnd;
            if (!ovp::IsProcessAlive(pid))
                return {};
            std::this_thread::sleep_for(10ms);
        }
        return {};
    }
    std::string Log(const std::string& log)
    {
        std::ifstream in(folder / log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool WaitLog(const std::string& log, const std::string& line)
    {
        for (int i = 0; i < 1000; ++i) {
            if (Log(log).find(line) != std::string::npos)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    ovp::LRESULT Send(Hwnd engine, Hwnd from, ovp::WPARAM code, const std::string& bytes)
    {
        ovp::LRESULT r = -1;
        EXPECT_TRUE(ovp::SendCopyData(engine, from, code, bytes, 10s, &r));
        return r;
    }

    // Closes the engine as its user interface does: having presented the token first.
    void CloseAsUi(Hwnd engine)
    {
        UiEndpoint ui;
        EXPECT_EQ(Send(engine, ui.hwnd(), UiLink::kTokenCode, kToken), 1);
        EXPECT_TRUE(ovp::PostMessage(engine, CMainFrame::UM_CLOSE_APP, 0, 0));
    }

    fs::path folder;
    std::unique_ptr<RelayServer> relay;
    std::vector<pid_t> started;
};

TEST_F(Ove1, LogsOnTakesTheTokenAndAnswersInPieces)
{
    UiEndpoint ui;
    const pid_t pid = Start("engine.log", nullptr);
    ASSERT_GT(pid, 0);
    const Hwnd engine = FrameOf(pid);
    ASSERT_TRUE(engine) << Log("engine.log");

    ASSERT_TRUE(relay->WaitFor([](auto& p) { return !p.empty(); }, 10s));
    EXPECT_EQ(relay->Packets().front().text, "<PKT><GBN>5001</GBN><OVSEQ>1234</OVSEQ><SF>OVE1</SF></PKT>");

    // The hello's reply is the hello with IsLogin and CERT added: 10,000 bytes of text.
    const std::string added = "<IsLogin>0</IsLogin><CERT>0</CERT>";
    const std::string shell = "<PKT><GBN>1001</GBN><PAD></PAD></PKT>";
    const std::string hello =
        "<PKT><GBN>1001</GBN><PAD>" + std::string(10000 - added.size() - shell.size(), 'p') + "</PAD></PKT>";

    // Nothing is taken before the token, nor with a wrong one.
    EXPECT_EQ(Send(engine, ui.hwnd(), UiLink::kPacketCode, hello), 0);
    EXPECT_EQ(Send(engine, ui.hwnd(), UiLink::kTokenCode, "tok-wrong"), 0);
    EXPECT_TRUE(WaitLog("engine.log", "did not present the token"));
    EXPECT_EQ(Send(engine, ui.hwnd(), UiLink::kTokenCode, kToken), 1);

    EXPECT_EQ(Send(engine, ui.hwnd(), UiLink::kPacketCode, hello), 1);
    ASSERT_TRUE(ui.WaitPieces(3));
    const auto pieces = ui.Pieces();
    ASSERT_EQ(pieces.size(), 3u);
    std::string joined;
    for (const auto& p : pieces) {
        EXPECT_EQ(p.code, UiLink::kPacketCode);
        joined += p.bytes;
    }
    EXPECT_EQ(pieces[0].bytes.size(), 4096u);
    EXPECT_EQ(pieces[1].bytes.size(), 4096u);
    EXPECT_EQ(pieces[2].bytes.size(), 1809u);
    EXPECT_EQ(joined.find('\0'), 10000u);  // the NUL only at the very end
    EXPECT_EQ(joined.substr(0, 10000), hello.substr(0, hello.size() - 6) + added + "</PKT>");

    // Kinds the user interface may not send, and orders from the relay, are dropped.
    EXPECT_EQ(Send(engine, ui.hwnd(), UiLink::kPacketCode, "<PKT><GBN>5002</GBN><PROC>3</PROC></PKT>"), 0);
    EXPECT_TRUE(WaitLog("engine.log", "packet of kind 5002 from the user interface dropped"));
    relay->Push(1234, "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY></PKT>");
    EXPECT_TRUE(WaitLog("engine.log", "relay packet of kind 1006 dropped"));

    // The close message: settings saved (mode 0600), the program ends.
    ASSERT_TRUE(ovp::PostMessage(engine, CMainFrame::UM_CLOSE_APP, 0, 0));
    int code = -1;
    ASSERT_TRUE(ovp::WaitForProcess(pid, 20s, &code)) << Log("engine.log");
    EXPECT_EQ(code, 0);
    struct stat st {};
    ASSERT_EQ(::stat((folder / "config.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size % 16, 0);
}

TEST_F(Ove1, StartRefused)
{
    fs::remove(folder / "libOVCommDEC.so");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* asked;
    } cases[] = {
        {{"127.0.0.1", "8484"}, 2, nullptr},          // too few tokens: silently
        {{"127.0.0.1", "84x4", "1234"}, 2, nullptr},  // a port that is no port
        {{"127.0.0.1", "8484", "1234"}, 1, "OVE1 asks: OVCommDEC.dll 를 찾을수 없습니다."},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string log = "refused-" + std::to_string(n++) + ".log";
        const pid_t pid = Start(log, nullptr, c.args);
        int code = -1;
        ASSERT_TRUE(ovp::WaitForProcess(pid, 20s, &code));
        EXPECT_EQ(code, c.code) << Log(log);
        if (c.asked)
            EXPECT_NE(Log(log).find(c.asked), std::string::npos) << Log(log);
        else
            EXPECT_EQ(Log(log).find("asks"), std::string::npos) << Log(log);
    }
}

TEST_F(Ove1, SecondInstanceFindsTheLockHeld)
{
    struct Case {
        const char* answer;
        bool firstEnds;
    } cases[] = {{"7", false}, {"6", true}};
    pid_t first = Start("first.log", nullptr);
    ASSERT_TRUE(FrameOf(first)) << Log("first.log");
    for (const auto& c : cases) {
        const std::string log = std::string("second-") + c.answer + ".log";
        const pid_t second = Start(log, c.answer);
        EXPECT_TRUE(WaitLog(log, "OVE1 asks: 오르반트레이더가 이미실행중입니다.! 기존실행을 강제 종료하시겠습니까?"));
        if (!c.firstEnds) {
            int code = -1;
            ASSERT_TRUE(ovp::WaitForProcess(second, 20s, &code)) << Log(log);
            EXPECT_EQ(code, 1);
            EXPECT_TRUE(ovp::IsProcessAlive(first));
            continue;
        }
        // Told to, it asks the first engine to close, which saves and ends; then it runs on.
        EXPECT_TRUE(ovp::WaitForProcess(first, 20s)) << Log("first.log");
        const Hwnd frame = FrameOf(second);
        ASSERT_TRUE(frame) << Log(log);
        EXPECT_TRUE(ovp::IsProcessAlive(second));
        EXPECT_EQ(Log(log).find("강제종료에 실패"), std::string::npos);
        EXPECT_EQ(Log(log).find("without the single-instance lock"), std::string::npos);
    }
}

TEST_F(Ove1, EndsOnlyAnEngineOfOursAndOnlyAfterAskingFirst)
{
    // A holder that does not answer the close message is ended after the grace time.
    const pid_t stuck = Start("stuck.log", nullptr);
    ASSERT_TRUE(FrameOf(stuck)) << Log("stuck.log");
    ASSERT_EQ(::kill(stuck, SIGSTOP), 0);
    const pid_t second = Start("second.log", "6");
    int code = -1;
    ASSERT_TRUE(ovp::WaitForProcess(stuck, 30s, &code));
    EXPECT_EQ(code, 128 + SIGKILL);
    ASSERT_TRUE(FrameOf(second)) << Log("second.log");
    EXPECT_EQ(Log("second.log").find("without the single-instance lock"), std::string::npos);
    CloseAsUi(FrameOf(second));
    ASSERT_TRUE(ovp::WaitForProcess(second, 20s));

    // A lock held by a program that is not OVE1 (this test) is never ended: the new engine says
    // so and runs on without the lock.
    auto lock = ovp::InstanceLock::TryAcquire("OVE1_ByGraywell");
    ASSERT_TRUE(lock.held());
    const pid_t third = Start("third.log", "6,1");
    ASSERT_TRUE(FrameOf(third)) << Log("third.log");
    EXPECT_TRUE(WaitLog("third.log", "OVE1 asks: 강제종료에 실패 했습니다.!"));
    EXPECT_TRUE(WaitLog("third.log", "without the single-instance lock"));
}

}  // namespace
}  // namespace ove

namespace ove {
namespace {

// The close message from another process of our user counts only from the user interface that
// presented the token (or from a second engine, as above); any other program is refused.
TEST_F(Ove1, CloseMessageOnlyFromTheTokenHolder)
{
    const pid_t pid = Start("engine.log", nullptr);
    const Hwnd engine = FrameOf(pid);
    ASSERT_TRUE(engine) << Log("engine.log");
    EXPECT_FALSE(ovp::PostMessage(engine, CMainFrame::UM_CLOSE_APP, 0, 0));
    EXPECT_TRUE(WaitLog("engine.log", "close message from process " + std::to_string(::getpid()) + " refused"));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(ovp::IsProcessAlive(pid));

    UiEndpoint ui;
    EXPECT_EQ(Send(engine, ui.hwnd(), UiLink::kTokenCode, kToken), 1);
    EXPECT_TRUE(ovp::PostMessage(engine, CMainFrame::UM_CLOSE_APP, 0, 0));
    int code = -1;
    ASSERT_TRUE(ovp::WaitForProcess(pid, 20s, &code)) << Log("engine.log");
    EXPECT_EQ(code, 0);
    // The token was not on its command line, where every local user could read it.
    EXPECT_EQ(Log("engine.log").find("token on the command line"), std::string::npos);
}

// The runtime folder or its lock file planted by someone else: the engine says why and ends
// with its own exit code instead of aborting.
TEST_F(Ove1, RefusedRuntimeFolderEndsCleanly)
{
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRun = saved ? saved : "";
    struct Case {
        const char* what;
        std::function<void(const fs::path& run)> plant;
        const char* reason;
    } cases[] = {
        {"lock file a symlink",
         [](const fs::path& run) {
             fs::create_directories(run / "ovtrader" / "locks");
             fs::permissions(run / "ovtrader", fs::perms::owner_all, fs::perm_options::replace);
             fs::create_symlink("/etc/passwd", run / "ovtrader" / "locks" / "OVE1_ByGraywell.lock");
         },
         "lock file is a symbolic link"},
        {"lock file a fifo",
         [](const fs::path& run) {
             fs::create_directories(run / "ovtrader" / "locks");
             fs::permissions(run / "ovtrader", fs::perms::owner_all, fs::perm_options::replace);
             ::mkfifo((run / "ovtrader" / "locks" / "OVE1_ByGraywell.lock").c_str(), 0600);
         },
         "not a regular file"},
        {"folder a symlink",
         [](const fs::path& run) {
             fs::create_directories(run / "elsewhere");
             fs::create_directory_symlink(run / "elsewhere", run / "ovtrader");
         },
         "symbolic link"},
        {"folder of another user",
         [](const fs::path& run) {
             fs::create_directories(run / "ovtrader");
             if (::chown((run / "ovtrader").c_str(), 65534, 65534) != 0)
                 throw std::runtime_error("chown");
         },
         "belongs to another user"},
    };
    int n = 0;
    for (const auto& c : cases) {
        if (std::string_view(c.what) == "folder of another user" && ::geteuid() != 0)
            continue;  // making a folder of another user needs root
        const fs::path run = folder / ("run-" + std::to_string(n));
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
        c.plant(run);
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        const std::string log = "folder-" + std::to_string(n++) + ".log";
        const pid_t pid = Start(log, nullptr);
        ::setenv("XDG_RUNTIME_DIR", savedRun.c_str(), 1);
        int code = -1;
        ASSERT_TRUE(ovp::WaitForProcess(pid, 20s, &code)) << c.what;
        EXPECT_EQ(code, COVE1App::kExitRuntimeFolderRefused) << c.what << "\n" << Log(log);
        EXPECT_NE(Log(log).find("OVE1 asks: 실행 폴더를 안전하게 사용할 수 없어"), std::string::npos) << c.what;
        EXPECT_NE(Log(log).find(c.reason), std::string::npos) << c.what << "\n" << Log(log);
    }
}

// Without XDG_RUNTIME_DIR, another user who made /tmp/ovtrader-<uid> first cannot keep the engine
// from starting: the folder goes in the home folder.
TEST_F(Ove1, AForeignFolderUnderTmpDoesNotStopTheEngine)
{
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "running as another user needs root and setpriv";
    const fs::path squat = fs::path("/tmp") / ("ovtrader-" + std::to_string(::geteuid()));
    bool made = false;
    if (!fs::exists(squat)) {
        // Another local user makes the folder first.
        const int rc =
            std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups mkdir -m 0777 " + squat.string()).c_str());
        made = rc == 0;
    }
    // Remove what this test planted even when an assertion ends it early.
    struct Cleanup {
        fs::path squat;
        bool made;
        ~Cleanup()
        {
            std::error_code ec;
            if (made)
                fs::remove(squat, ec);
        }
    } cleanup{squat, made};
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRun = saved ? saved : "";
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    // A short home: socket paths have a length limit.
    char homeTemplate[] = "/tmp/ovhome-XXXXXX";
    ASSERT_NE(::mkdtemp(homeTemplate), nullptr);
    const fs::path ownHome = homeTemplate;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("HOME", ownHome.c_str(), 1);
    const pid_t pid = Start("engine.log", nullptr);
    ::setenv("XDG_RUNTIME_DIR", savedRun.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ASSERT_GT(pid, 0);
    bool up = false;
    for (int i = 0; i < 1500 && !up && ovp::IsProcessAlive(pid); ++i) {
        up = Log("engine.log").find("running as member") != std::string::npos;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(up) << Log("engine.log");
    EXPECT_TRUE(fs::is_directory(ownHome / ".cache" / "ovtrader-runtime" / "locks"));
    ovp::TerminateProcess(pid);
    ovp::WaitForProcess(pid, 10s);
    fs::remove_all(ownHome);
}

// A damaged config.dat (another member's key, or cut short): the user hears of it before the login
// window shows him empty fields, once, and the save at the close keeps the file aside.
TEST_F(Ove1, ADamagedConfigIsToldBeforeTheLoginWindowShows)
{
    const std::string damaged[] = {std::string(32, '\x5a'), std::string(7, 'x')};
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        fs::remove(folder / "engine.log");
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind("config.dat", 0) == 0)
                fs::remove(e.path());
        std::ofstream(folder / "config.dat", std::ios::binary) << bytes;
        const pid_t pid = Start("engine.log", nullptr);
        const Hwnd engine = FrameOf(pid);
        ASSERT_TRUE(engine) << Log("engine.log");
        ASSERT_TRUE(WaitLog("engine.log", "running as member")) << Log("engine.log");
        const std::string told = "OVE1 asks: 설정 파일(config.dat)을 읽을 수 없어";
        const std::string atStart = Log("engine.log");
        const std::size_t at = atStart.find(told);
        ASSERT_NE(at, std::string::npos) << atStart;
        EXPECT_LT(at, atStart.find("running as member")) << atStart;
        CloseAsUi(engine);
        int code = -1;
        ASSERT_TRUE(ovp::WaitForProcess(pid, 20s, &code)) << Log("engine.log");
        const std::string all = Log("engine.log");
        EXPECT_EQ(all.find(told, at + 1), std::string::npos) << "told twice: " << all;
        int kept = 0;
        for (const auto& e : fs::directory_iterator(folder))
            kept += e.path().filename().string().rfind("config.dat.unreadable-", 0) == 0;
        EXPECT_EQ(kept, 1);
    }
}

// A fifo where config.dat or the settings file belongs must not hold start-up: the engine comes
// up, and at its close the fifo is kept aside rather than written over, and the user told once.
TEST_F(Ove1, AFifoForItsFilesDoesNotHangStartUp)
{
    ASSERT_EQ(::mkfifo((folder / "config.dat").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder / "ovtrader.ini").c_str(), 0600), 0);
    const pid_t pid = Start("engine.log", nullptr);
    const Hwnd engine = FrameOf(pid);
    ASSERT_TRUE(engine) << Log("engine.log");
    CloseAsUi(engine);
    int code = -1;
    ASSERT_TRUE(ovp::WaitForProcess(pid, 20s, &code)) << Log("engine.log");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fs::is_regular_file(folder / "config.dat"));
    int kept = 0;
    for (const auto& e : fs::directory_iterator(folder))
        kept += e.path().filename().string().rfind("config.dat.unreadable-", 0) == 0 && fs::is_fifo(e.path());
    EXPECT_EQ(kept, 1);
    EXPECT_NE(Log("engine.log").find("OVE1 asks: 설정 파일(config.dat)을 읽을 수 없어"), std::string::npos)
        << Log("engine.log");
}

// config.dat that cannot be written at the close (a folder with a file in it stands at its name
// since the start): the user is told in a box, not only on the error output.
TEST_F(Ove1, AFailedSettingsSaveIsTold)
{
    const pid_t pid = Start("engine.log", nullptr);
    const Hwnd engine = FrameOf(pid);
    ASSERT_TRUE(engine) << Log("engine.log");
    fs::create_directories(folder / "config.dat" / "in-the-way");
    CloseAsUi(engine);
    int code = -1;
    ASSERT_TRUE(ovp::WaitForProcess(pid, 20s, &code)) << Log("engine.log");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fs::is_directory(folder / "config.dat" / "in-the-way"));
    EXPECT_NE(Log("engine.log").find("OVE1 asks: 설정 파일(config.dat)을 저장할 수 없습니다."), std::string::npos)
        << Log("engine.log");
}

}  // namespace
}  // namespace ove
