// The engine frozen (stopped by a signal) while the user places an order under Xvfb: the main
// window goes on painting, the order is reported as not placed, and a new engine takes over.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "common/link/WindowNames.h"
#include "platform/ipc/CrossProcess.h"
#include "tests/e2e/ProbedDesk.h"

namespace {

using namespace e2e;

pid_t EnginePid()
{
    const auto engines = ovp::EnumPublishedWindows(ov::link::kEngineFrameClass, {});
    return engines.empty() ? 0 : static_cast<pid_t>(engines.front().hwnd.pid());
}

class EngineFreeze : public ProbedDesk {
protected:
    void TearDown() override
    {
        if (frozen > 0)
            ::kill(frozen, SIGCONT);
        ProbedDesk::TearDown();
    }

    pid_t frozen = 0;
};

constexpr const char* kStarted = "log 2 오르반트레이더를 시작합니다.";
constexpr const char* kNotDelivered = "log 1 주문이 증권사 접속 프로그램에 전달되지 않았습니다: 005930";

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
    // The longest the window went unpainted: the one-second wait for the stopped engine's answer
    // and the new engine's start (about 1.3 s here), never the time the engine stays stopped.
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

}  // namespace
