// The engine frozen (stopped by a signal), or alive but its thread busy for long (waiting on the
// user's keyring, which does not answer), while the user places an order under Xvfb: the main
// window goes on painting. A stopped engine's order is reported as not placed and a new engine
// takes over; a busy engine's order is told as unconfirmed, and the engine places it once free.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include <QImage>

#include "common/link/WindowNames.h"
#include "platform/ipc/CrossProcess.h"
#include "tests/e2e/ChartScreen.h"
#include "tests/e2e/ProbedDesk.h"

namespace {

using namespace e2e;

pid_t EnginePid()
{
    const auto engines = ovp::EnumPublishedWindows(ov::link::kEngineFrameClass, {});
    return engines.empty() ? 0 : static_cast<pid_t>(engines.front().hwnd.pid());
}

// The keyring daemons of this run's D-Bus session (the one the session started for the secret
// service, and one that the start-up script's unlock may leave): the processes of that name whose
// home is the run's; each test's session has daemons of its own.
std::vector<pid_t> KeyringsOf(const fs::path& home)
{
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        if (command != "gnome-keyring-d")
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        const std::string env((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        if (env.find(std::string("HOME=") + home.string() + '\0') != std::string::npos)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

class EngineFreeze : public ProbedDesk {
protected:
    void TearDown() override
    {
        if (frozen > 0)
            ::kill(frozen, SIGCONT);
        Continue();
        ProbedDesk::TearDown();
    }
    QImage Screen(const std::string& name) { return Shot("root", name).convertToFormat(QImage::Format_RGB32); }
    void Continue()
    {
        for (pid_t pid : std::exchange(stoppedKeyrings, {}))
            ::kill(pid, SIGCONT);
    }

    pid_t frozen = 0;
    std::vector<pid_t> stoppedKeyrings;
};

constexpr const char* kStarted = "log 2 오르반트레이더를 시작합니다.";
constexpr const char* kNotDelivered = "log 1 주문이 증권사 접속 프로그램에 전달되지 않았습니다: 005930";
constexpr const char* kUnconfirmed = "log 1 증권사 접속 프로그램의 응답이 없어 주문 전달을 확인하지 못했습니다: 005930";
constexpr const char* kSettingsReadAgain = "OVE1: settings read again from config.dat";

// The engine stops answering at all (its whole process stopped) just before the user confirms a
// buy. The main window goes on painting: the program waits a bounded moment for the engine, takes
// it for gone, tells the user the order did not reach it, and brings up a new engine that logs in
// by itself; an order placed then reaches the broker. The stopped engine does not come back to
// trade beside the new one.
TEST_F(EngineFreeze, AStoppedEngineNeverStallsTheWindowAndIsReplaced)
{
    std::unique_ptr<Ov2> ov2;
    ASSERT_NO_FATAL_FAILURE(StartProbed(ov2, "engine-freeze-main.png"));
    const pid_t engine = EnginePid();
    ASSERT_GT(engine, 0);

    ASSERT_EQ(::kill(engine, SIGSTOP), 0);
    frozen = engine;
    BuyAtBestAsk(*ov2, "engine-freeze-confirmation.png");
    EXPECT_TRUE(ov2->WaitSaid(kNotDelivered, 30s)) << ov2->Log();
    EXPECT_TRUE(WaitUntil([&] { return ov2->Count(kStarted) >= 2; }, 90s)) << ov2->Log();
    // The longest the window went unpainted: a moment. The one-second wait for the stopped
    // engine's answer and the new engine's start are the link's sending thread's, never the
    // window's, and so is the time the engine stays stopped.
    const auto longest = probe->TakeLongest();
    EXPECT_LT(longest, 4s) << longest.count() << " ms";
    EXPECT_TRUE(desk->Orders().empty());

    // The stopped engine was ended while it was stopped: let go, it does not run again.
    ::kill(engine, SIGCONT);
    frozen = 0;
    EXPECT_TRUE(WaitUntil([&] { return ::kill(engine, 0) != 0; }, 10s)) << "the stopped engine still runs";
    const pid_t replacement = EnginePid();
    EXPECT_GT(replacement, 0);
    EXPECT_NE(replacement, engine);
    EXPECT_EQ(ovp::EnumPublishedWindows(ov::link::kEngineFrameClass, {}).size(), 1u);

    BuyAtBestAsk(*ov2, "engine-freeze-confirmation-again.png");
    EXPECT_TRUE(WaitUntil([&] { return desk->Orders().size() == 1; }, 30s)) << ov2->Log();
    EXPECT_EQ(Sent("CSPAT00601"), 1);
    EXPECT_LT(probe->TakeLongest(), 4s);
    EXPECT_TRUE(ov2->Running());
}

// The pop-out chart's EXIT makes the engine read its settings again, and the keyring holding its
// passwords does not answer (stopped): each look-up waits out its time-out on the engine's thread,
// for half a minute. The user buys meanwhile. The window never waits on the engine; the order is
// told as unconfirmed; when the keyring answers again the engine ends its reading, then places the
// order, once.
TEST_F(EngineFreeze, AnEngineWaitingOnItsKeyringNeverStallsTheWindowAndPlacesTheOrderOnceFree)
{
    std::unique_ptr<Ov2> ov2;
    ASSERT_NO_FATAL_FAILURE(StartProbed(ov2, "engine-busy-main.png"));
    const std::vector<pid_t> keyrings = KeyringsOf(folder / "home");
    ASSERT_FALSE(keyrings.empty()) << "no keyring daemon of this run";

    // The chart button opens a pop-out chart.
    const QImage face =
        QImage(QString::fromStdString(
                   (fs::path(std::getenv("OV_SOURCE_DIR")) / "ui/app/resources/ochart-321.png").string()))
            .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(face.isNull());
    QPoint button;
    ASSERT_TRUE(WaitUntil([&] { return !(button = FindFace(Screen("engine-busy-view.png"), face)).isNull(); }, 30s))
        << "the O-chart button is not on the screen";
    ASSERT_TRUE(Xdo({"mousemove", QString::number(button.x()), QString::number(button.y()), "click", "1"}));
    QRect popout;
    ASSERT_TRUE(WaitUntil([&] { return !(popout = FindPopout(Screen("engine-busy-popout.png"))).isNull(); }, 30s))
        << "no pop-out chart\n"
        << ov2->Log();

    probe->TakeLongest();  // the pop-out's opening is not what is measured
    for (pid_t pid : keyrings) {
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        stoppedKeyrings.push_back(pid);
    }
    const std::size_t readsBefore = ov2->Count(kSettingsReadAgain);
    ASSERT_TRUE(Xdo({"mousemove", QString::number(popout.left() + popout.width() - 40 + 19),
                     QString::number(popout.top() + 12), "click", "1"}));
    ASSERT_TRUE(WaitUntil([&] { return FindPopout(Screen("engine-busy-closed.png")).isNull(); }, 10s))
        << "the pop-out stays";
    BuyAtBestAsk(*ov2, "engine-busy-confirmation.png");
    EXPECT_TRUE(ov2->WaitSaid(kUnconfirmed, 30s)) << ov2->Log();
    // The engine's thread still waits on the keyring: nothing placed, nothing read yet. The
    // longest the window went unpainted is a moment, never a send's time-out.
    EXPECT_TRUE(desk->Orders().empty());
    EXPECT_EQ(ov2->Count(kSettingsReadAgain), readsBefore);
    const auto longest = probe->TakeLongest();
    EXPECT_LT(longest, 2s) << longest.count() << " ms";

    Continue();
    EXPECT_TRUE(WaitUntil([&] { return desk->Orders().size() == 1; }, 60s)) << ov2->Log();
    EXPECT_TRUE(WaitUntil([&] { return ov2->Count(kSettingsReadAgain) == readsBefore + 1; }, 30s)) << ov2->Log();
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(desk->Orders().size(), 1u);
    EXPECT_EQ(Sent("CSPAT00601"), 1);
    EXPECT_FALSE(ov2->Said(kNotDelivered)) << ov2->Log();
    EXPECT_LT(probe->TakeLongest(), 2s);
    EXPECT_TRUE(ov2->Running());
}

}  // namespace
