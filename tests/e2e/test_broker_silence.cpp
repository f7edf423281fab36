// ovsim's broker takes a buy order under Xvfb and answers nothing: the main window goes on
// painting, and once the engine gives up waiting the user is told the broker has not answered,
// never that the order was placed. When the broker answers again, the next order is placed.
#include <gtest/gtest.h>

#include <atomic>

#include "tests/e2e/ProbedDesk.h"

namespace {

using namespace e2e;

class BrokerSilence : public ProbedDesk {
protected:
    void PrepareBroker() override
    {
        ProbedDesk::PrepareBroker();
        // The desk's new orders, or none at all while the broker is silent.
        script->onNewOrder = [this, take = script->onNewOrder](const SimTrRequest& r, std::string& message,
                                                               std::string& data) {
            return !silent.load() && take(r, message, data);
        };
    }
    std::atomic<bool> silent{true};
};

constexpr const char* kPlaced = "[매수주문] 삼성전자 를 ";
constexpr const char* kUnanswered = "log 1 [매수주문] 삼성전자 주문에 증권사 응답이 없습니다. 주문내역을 확인하세요.";

TEST_F(BrokerSilence, AnUnansweredOrderIsToldAsUnansweredNeverAsPlaced)
{
    std::unique_ptr<Ov2> ov2;
    ASSERT_NO_FATAL_FAILURE(StartProbed(ov2, "broker-silence-main.png"));

    BuyAtBestAsk(*ov2, "broker-silence-confirmation.png");
    ASSERT_TRUE(WaitUntil([&] { return Sent("CSPAT00601") == 1; }, 30s)) << ov2->Log();
    // The engine waits half a minute for the broker's answer.
    EXPECT_TRUE(ov2->WaitSaid(kUnanswered, 60s)) << ov2->Log();
    Shot(window, "broker-silence-told.png");
    EXPECT_FALSE(ov2->Said(kPlaced)) << ov2->Log();
    EXPECT_TRUE(desk->Orders().empty());
    const auto longest = probe->TakeLongest();
    EXPECT_LT(longest, 3s) << longest.count() << " ms";

    silent = false;
    BuyAtBestAsk(*ov2, "broker-silence-confirmation-again.png");
    EXPECT_TRUE(WaitUntil([&] { return desk->Orders().size() == 1; }, 30s)) << ov2->Log();
    EXPECT_TRUE(ov2->WaitSaid(kPlaced, 30s)) << ov2->Log();
    EXPECT_EQ(ov2->Count(kUnanswered), 1u);
    EXPECT_TRUE(ov2->Running());
}

}  // namespace
