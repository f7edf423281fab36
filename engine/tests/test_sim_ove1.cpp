// The real OVE1 program against the simulated relay server, with a small test endpoint in the
// part of the user interface: logon, the token, packets in pieces, kinds that are refused, the
// close message, and the single instance.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/app/CMainFrame.h"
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
        folder = test::FreshFolder(std::string("ove1-") +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
            args = {"127.0.0.1", std::to_string(relay->Port()), "1234", "0", std::string("--ui-token=") + kToken};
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
    const std::string hello = "<PKT><GBN>1001</GBN><PAD>" + std::string(10000 - added.size() - shell.size(), 'p') +
                              "</PAD></PKT>";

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
    struct stat st{};
    ASSERT_EQ(::stat((folder / "config.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size % 16, 0);
}

TEST_F(Ove1, StartRefused)
{
    fs::remove(folder / "libOVCommDEC.so");
    struct Case { std::vector<std::string> args; int code; const char* asked; } cases[] = {
        {{"127.0.0.1", "8484"}, 2, nullptr},                  // too few tokens: silently
        {{"127.0.0.1", "84x4", "1234"}, 2, nullptr},          // a port that is no port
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
    struct Case { const char* answer; bool firstEnds; } cases[] = {{"7", false}, {"6", true}};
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
    ovp::PostMessage(FrameOf(second), CMainFrame::UM_CLOSE_APP, 0, 0);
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
