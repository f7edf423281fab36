// The strategies the market sets off, with every real program under Xvfb: an automatic trade in
// two splits buys twice once the price is in its range, a close-price trade reaches the engine and
// the buy panel's list, and an alarm set from the book's menu is raised when the market trades at
// it.
#include <gtest/gtest.h>

#include <thread>

#include "tests/e2e/StrategyRoad.h"

namespace {

using namespace e2e;
using namespace e2e::strategy;

// 10 shares in two splits ("횟수 2", "1회 약 5주" in the popup): the relay stores the unit the popup
// shows, so the engine buys two market orders of 5, a second apart, once the price is in range.
TEST_F(StrategyRoad, ATenShareBuyInTwoSplitsPlacesTwoOrdersOfFive)
{
    feed->Stop();  // the trade comes from the test, as above
    settings += " CNT=2 SEC=1";
    auto ov2 = Start();
    ASSERT_TRUE(desktop->Click(window, Desktop::Panel(110, 77)));  // the panel's quantity
    ASSERT_TRUE(desktop->Keys(window, {"ctrl+a"}));
    ASSERT_TRUE(desktop->Type(window, "10"));
    const QString popup = OpenPopup();
    ASSERT_FALSE(popup.isEmpty());
    desktop->Shot(popup, ScreenshotFile("strategy-road-two-splits.png"));
    Close(popup, "Return");
    ASSERT_TRUE(WaitUntil([&] { return !EngineRules(6).empty(); }, 30s)) << ov2->Log();
    const std::string p = EngineRules(6).front();
    ASSERT_EQ(RelayServer::Tag(p, "QTY"), "10") << p;
    ASSERT_EQ(RelayServer::Tag(p, "CNT"), "2") << p;
    const int high = std::atoi(RelayServer::Tag(p, "BPRC").value_or("0").c_str());
    ASSERT_GT(high, 0) << p;
    ASSERT_TRUE(WaitUntil([&] { return desk->SendQuote({.code = "005930", .price = high}); }, 30s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil([&] { return desk->Orders().size() >= 2; }, 90s)) << desk->Orders().size() << " orders\n"
                                                                            << ov2->Log();
    std::this_thread::sleep_for(3s);  // nothing more comes
    const auto orders = desk->Orders();
    ASSERT_EQ(orders.size(), 2u);
    for (const auto& o : orders) {
        EXPECT_EQ(o.code, "005930");
        EXPECT_EQ(o.side, '2');
        EXPECT_EQ(o.qty, 5);
    }
}

// "종가매매" for the book's stock: one close-price registration at the engine, and its row fills.
TEST_F(StrategyRoad, AClosePriceTradeReachesTheEngineAndTheList)
{
    auto ov2 = Start();
    const int rowBefore = CloseRowInk();
    ASSERT_GE(rowBefore, 0);
    CancelThenConfirm(Desktop::Panel(39, 355), "strategy-road-close-popup.png");
    ASSERT_TRUE(WaitUntil([&] { return !EngineRules(7).empty(); }, 30s)) << ov2->Log();
    const auto sent = EngineRules(7);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(RelayServer::Tag(sent.front(), "PROC"), "1") << sent.front();
    EXPECT_EQ(RelayServer::Tag(sent.front(), "SHCODE"), "005930") << sent.front();
    EXPECT_GT(std::atoi(RelayServer::Tag(sent.front(), "QTY").value_or("0").c_str()), 0) << sent.front();
    EXPECT_TRUE(WaitUntil([&] { return CloseRowInk() > rowBefore + 40; }, 30s)) << "the close-price row stays empty\n"
                                                                                << ov2->Log();
    EXPECT_EQ(EngineRules(7).size(), 1u);
}

// The book's menu without a holding offers only "알람가설정" and "매매전략" is greyed: the alarm at
// the best bid reaches ovsim's relay as 3010, and once ovsim's market trades at that price the
// view announces it (the log line, its 3022 and the frame's alarm, IDX 3010).
TEST_F(StrategyRoad, AnAlarmFromTheBooksMenuIsRaisedWhenTheMarketTradesAtIt)
{
    // The market is stepped by the test from where it stood at the start, so the walk reaches the
    // clicked bid within a few minutes of market time however long the login took (running on
    // its own clock, it may have left that price for good by the time of the click).
    feed->Stop();
    auto ov2 = Start();
    ASSERT_FALSE(desktop->OpenMenu(window, Desktop::Book(173, 20 * 20 + 10), "3").isEmpty()) << "no menu";
    ASSERT_TRUE(desktop->Xdo({"key", "Down", "Return"}));
    ASSERT_TRUE(WaitUiKind(3010, 1, 30s)) << ov2->Log();
    const auto sent = UiPackets();
    const std::string alarm = sent[Find(sent, 3010)].text;
    EXPECT_EQ(RelayServer::Tag(alarm, "SHCODE"), "005930") << alarm;
    const std::string price = RelayServer::Tag(alarm, "VV").value_or("");
    ASSERT_GT(std::atoi(price.c_str()), 0) << alarm;
    EXPECT_TRUE(ov2->WaitSaid("알람가 ", 10s)) << ov2->Log();

    // Ten times the market's pace: a market minute in some six seconds.
    EXPECT_TRUE(WaitUntil(
        [&] {
            feed->Advance(10);
            return ov2->Said("alarm 3010");
        },
        120s))
        << "the market never traded at " << price << "\n"
        << ov2->Log();
    EXPECT_TRUE(ov2->Said("[알람도착] 삼성전자 알람가 : ")) << ov2->Log();
    EXPECT_TRUE(WaitUiKind(3022, 1, 10s)) << ov2->Log();
}

}  // namespace
