// Buys refused, with every real program under Xvfb, driven as a user drives them: with the broker
// refusing orders the user is told its message, and a price off the stock's tick is refused on
// screen before anything reaches the broker. The market stands still for the test.
#include <gtest/gtest.h>

#include "tests/e2e/BuyRoad.h"

namespace {

using namespace e2e;
using namespace e2e::buy;

TEST_F(BuyRoad, ARefusedBuyIsToldWithTheBrokersMessage)
{
    desk->RefuseNewOrders("02714 주문가능수량을 초과하였습니다.");
    auto ov2 = StartOnDisplay();
    Buy(*ov2, false);
    ASSERT_TRUE(WaitUntil([&] { return Sent("CSPAT00601") == 1; }, 30s)) << ov2->Log();
    EXPECT_TRUE(ov2->WaitSaid("주문가능수량을 초과하였습니다.", 30s)) << ov2->Log();
    EXPECT_TRUE(desk->Orders().empty());
    EXPECT_FALSE(ov2->Said("주문이 완료되었습니다.")) << ov2->Log();
    // The refusal's answer is told as a refusal, not with the line of a placed order.
    EXPECT_TRUE(ov2->WaitSaid("log 1 [매수주문거부] 삼성전자 , ", 30s)) << ov2->Log();
    EXPECT_FALSE(ov2->Said("[매수주문] 삼성전자 를 ")) << ov2->Log();
    EXPECT_FALSE(ov2->Said("exit popup")) << ov2->Log();
}

// A price off the stock's tick, typed into the price field, is refused on screen before anything
// is sent: the message box tells the user in Korean, and no order reaches the broker.
TEST_F(BuyRoad, AnOffTickPriceIsRefusedOnScreenAndNothingReachesTheBroker)
{
    // The message box shows as the user sees it: its answer is not taken from a list.
    xvfb = std::make_unique<Xvfb>();
    ASSERT_TRUE(xvfb->Ready()) << "Xvfb did not start";
    display = xvfb->Display();
    feed->Stop();
    auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}, {"OV2_TEST_ANSWERS", QString()}});
    WaitStarted(*ov2, Notice::Shown);
    ASSERT_TRUE(WaitUntil([&] { return BestAskInk("buy-road-main.png") > 20; }, 40s)) << "the book shows no asks\n"
                                                                                      << ov2->Log();
    EXPECT_TRUE(Click(window, Book(173, kBestAskY)));
    EXPECT_TRUE(ov2->WaitSaid("order book price ", 10s)) << ov2->Log();
    const int ask = ClickedPrice(ov2->Log());
    ASSERT_GT(ask, 0);
    // 삼성전자 is a KOSPI stock: half its tick above the ask is no price the exchange takes.
    const int offTick = ask + ov::GetTickSize(ask, 1) / 2;
    ASSERT_NE(ov::RoundToTick(offTick, 1, 0), offTick);
    EXPECT_TRUE(Click(window, Panel(113, 106)));  // the price field
    EXPECT_TRUE(Hands().Keys(window, {"ctrl+a"}));
    EXPECT_TRUE(Hands().Type(window, QString::number(offTick)));
    EXPECT_TRUE(Click(window, Panel(247, 207)));  // "매수"
    QString box;
    ASSERT_TRUE(WaitUntil([&] { return !(box = Popup()).isEmpty(); }, 20s)) << "no message\n" << ov2->Log();
    EXPECT_TRUE(ov2->WaitSaid("message popup: 호가단위에 맞지 않는 가격입니다.", 10s)) << ov2->Log();
    Shot(box, "buy-road-off-tick-refused.png");
    Hands().Shot("root", ScreenshotFile("buy-road-off-tick-refused-screen.png"));
    EXPECT_TRUE(Hands().Keys(box, {"Escape"}));  // read and closed
    EXPECT_TRUE(WaitUntil([&] { return Popup().isEmpty(); }, 10s)) << "the message stays";
    EXPECT_EQ(Sent("CSPAT00601"), 0);
    EXPECT_TRUE(desk->Orders().empty());
    EXPECT_FALSE(ov2->Said("[매수주문]")) << ov2->Log();
    EXPECT_TRUE(ov2->Running());
}

}  // namespace
