// ovsim's broker frozen whole (no answers, no keep-alive, its connections left open) while the user
// buys under Xvfb: OV2's main window and the engine's login window go on painting, the order is
// told as unanswered and never as placed, the engine gives the silent connection up and logs in
// again by itself once the broker is back, its feeds registered anew, and the next order is placed
// once.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <optional>

#include "common/link/WindowNames.h"
#include "tests/e2e/ProbedDesk.h"

namespace {

using namespace e2e;

class BrokerFreeze : public ProbedDesk {
protected:
    // OV2, its engines and their broker library run their waits (the library's silence limit and
    // login step, the engine's order time-out, the engines' restarts) four times faster, and the
    // broker sends its keep-alive as often again: the road keeps the order of its events in a
    // fraction of their minutes.
    BrokerFreeze() { timeScale = 4; }
    void TearDown() override
    {
        broker->Thaw();
        ProbedDesk::TearDown();
    }
};

constexpr const char* kFreezeStarted = "log 2 오르반트레이더를 시작합니다.";
constexpr const char* kFreezePlaced = "[매수주문] 삼성전자 를 ";
constexpr const char* kFreezeUnanswered =
    "log 1 [매수주문] 삼성전자 주문에 증권사 응답이 없습니다. 주문내역을 확인하세요.";
constexpr const char* kFreezeEngineUp = "OVE1: running as member 1234";
constexpr const char* kFreezeLoginUnanswered = "OVE1: the broker's server never answered the login";
constexpr const char* kFreezeLoginFailed = "로그인 실패";
constexpr const char* kFreezeLost = "증권사와의 연결이 끊겼습니다.! 잠시후 재접속 시도 합니다.";

// The broker freezes just before the user confirms a buy. The order is told as unanswered after
// the engine's half minute (at the road's pace, as every wait below), never as placed; a minute
// without the keep-alive after the freeze the library gives the connection up, and the engine
// started in its place finds the broker still frozen: its login goes unanswered, which costs it
// neither the saved login nor a "로그인 실패" box waiting for the user, and it makes way for the
// next engine. Thawed, the broker reads what had queued for it
// (the frozen order among it, which it places late, as a server does: hence "check the orders");
// an engine logs in by itself, sends nothing of the old one's again, and the next order is placed
// once. OV2's main window paints throughout.
TEST_F(BrokerFreeze, AnOrderIntoAFrozenBrokerIsToldUnansweredAndTheEngineComesBack)
{
    ov2Clock = DaytimeClock();
    std::unique_ptr<Ov2> ov2;
    ASSERT_NO_FATAL_FAILURE(StartProbed(ov2, "broker-freeze-main.png"));

    // The connections that were open when the broker froze: the feeds must come back on a new one.
    int lastBefore = 0;
    for (const auto& f : broker->Frames())
        lastBefore = std::max(lastBefore, f.connection);
    BuyAtBestAsk(*ov2, "broker-freeze-confirmation.png", [&] { broker->Freeze(); });
    EXPECT_TRUE(ov2->WaitSaid(kFreezeUnanswered, 60s)) << ov2->Log();
    EXPECT_FALSE(ov2->Said(kFreezeLost)) << "the connection was given up before the order was told\n" << ov2->Log();
    Shot(window, "broker-freeze-told.png");
    // The library's silence limit (a minute from the last keep-alive), then the next engine's
    // unanswered login (half a minute).
    const auto enginesBefore = ov2->Count(kFreezeEngineUp);
    EXPECT_TRUE(ov2->WaitSaid(kFreezeLost, 60s)) << ov2->Log();
    // An engine started in its place logs in at the frozen broker ("자동로그인 중..." in its login
    // window, which goes on painting), and the step goes unanswered.
    EXPECT_TRUE(WaitUntil([&] { return ov2->Count(kFreezeEngineUp) > enginesBefore; }, 30s)) << ov2->Log();
    const QString engineTitle = QRegularExpression::escape(QString::fromStdString(ov::link::EngineFrameTitle(kMember)));
    QString engineWindow;
    EXPECT_TRUE(WaitUntil([&] { return !(engineWindow = WindowNamed(engineTitle)).isEmpty(); }, 20s));
    std::optional<GuiProbe> engineProbe;
    if (!engineWindow.isEmpty())
        engineProbe.emplace(display, engineWindow);
    EXPECT_TRUE(WaitUntil([&] { return ov2->Said(kFreezeLoginUnanswered) || ov2->Said(kFreezeLoginFailed); }, 90s))
        << ov2->Log();
    if (engineProbe) {
        EXPECT_GT(engineProbe->Answered(), 20);
        const auto engineLongest = engineProbe->TakeLongest();
        EXPECT_LT(engineLongest, 3s) << engineLongest.count() << " ms";
        engineProbe.reset();
    }
    EXPECT_FALSE(ov2->Said(kFreezeLoginFailed)) << ov2->Log();
    const auto engines = ov2->Count(kFreezeEngineUp);
    EXPECT_TRUE(WaitUntil([&] { return ov2->Count(kFreezeEngineUp) > engines; }, 30s))
        << "the engine whose login went unanswered is not replaced\n"
        << ov2->Log();
    Shot(window, "broker-freeze-still-frozen.png");
    EXPECT_FALSE(ov2->Said(kFreezePlaced)) << ov2->Log();
    EXPECT_EQ(Sent("CSPAT00601"), 0);
    const auto longest = probe->TakeLongest();
    EXPECT_LT(longest, 3s) << longest.count() << " ms";

    broker->Thaw();
    EXPECT_TRUE(WaitUntil([&] { return ov2->Count(kFreezeStarted) >= 2; }, 120s)) << ov2->Log();
    EXPECT_EQ(Sent("CSPAT00601"), 1) << "the frozen order is read once, and never sent again";
    EXPECT_EQ(desk->Orders().size(), 1u);
    EXPECT_EQ(ov2->Count(kFreezeUnanswered), 1u);
    // The engine's order feed is registered again on a real-time connection of its own.
    EXPECT_TRUE(broker->WaitFor(
        [&](const std::vector<SimFrame>& frames) {
            return std::any_of(frames.begin(), frames.end(), [&](const SimFrame& f) {
                return f.connection > lastBefore && f.channel == 1 && f.type == 'A' && f.payload == "SC1|;";
            });
        },
        30s));

    BuyAtBestAsk(*ov2, "broker-freeze-confirmation-again.png");
    EXPECT_TRUE(ov2->WaitSaid(kFreezePlaced, 30s)) << ov2->Log();
    EXPECT_EQ(ov2->Count(kFreezePlaced), 1u);
    EXPECT_EQ(Sent("CSPAT00601"), 2);
    EXPECT_EQ(desk->Orders().size(), 2u);
    Shot(window, "broker-freeze-placed.png");
    EXPECT_LT(probe->TakeLongest(), 3s);
    EXPECT_TRUE(ov2->Running());
}

}  // namespace
