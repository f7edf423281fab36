// The buy road with every real program, under Xvfb, driven as a user drives it (xdotool): once the
// engine has logged in, the order entry's default stock (삼성전자) is current and its book shows.
// The user clicks the best ask in the book, picks a quantity in the quantity picker, presses "매수"
// (or "신용매수" after choosing credit) and confirms with Enter. The engine sends the new order
// (CSPAT00601) to ovsim's broker with that price and quantity, the acceptance shows in the log
// strip, ovsim's desk fills the order and the holding shows in the buy panel. A credit buy first
// asks the broker what the credit buys (CSPAQ00600). The market stands still for the test, so the
// book's best ask is known. The refused buys are in test_buy_refused_road.cpp.
#include <gtest/gtest.h>

#include "tests/e2e/BuyRoad.h"

namespace {

using namespace e2e;
using namespace e2e::buy;

TEST_F(BuyRoad, TheBooksAskAndAPickedQuantityReachTheBrokerAreAcceptedFilledAndHeld)
{
    auto ov2 = StartOnDisplay();
    const int price = Buy(*ov2, false);
    const MarketQuote q = feed->Model().Quote(feed->Model().Find("005930"));
    EXPECT_EQ(price, q.ask);

    ASSERT_TRUE(WaitUntil([&] { return !desk->Orders().empty(); }, 30s)) << ov2->Log();
    const SimOrderDesk::Order order = desk->Orders().front();
    EXPECT_EQ(order.code, "005930");
    EXPECT_EQ(order.qty, 10);
    EXPECT_EQ(order.price, price);
    EXPECT_EQ(order.side, '2');
    EXPECT_EQ(order.credit, "000");
    // The acceptance in the log strip; then the fill, and the holding in the panel.
    EXPECT_TRUE(ov2->WaitSaid(Accepted(price), 30s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil([&] { return !desk->Fills().empty(); }, 30s));
    EXPECT_TRUE(ov2->WaitSaid("[매수체결]", 30s)) << ov2->Log();
    ASSERT_GE(holdingInkBefore, 0);
    EXPECT_TRUE(WaitUntil([&] { return HoldingInk() > holdingInkBefore + 15; }, 30s))
        << "no holding in the buy panel: " << holdingInkBefore << " -> " << HoldingInk() << "\n"
        << ov2->Log();
    EXPECT_EQ(Sent("CSPAT00601"), 1);
    EXPECT_EQ(Sent("CSPAQ00600"), 0);
    EXPECT_FALSE(ov2->Said("exit popup")) << ov2->Log();
    EXPECT_TRUE(ov2->Running());
}

// 최유리지정가 and 최우선지정가 go out without a price: the exchange prices them from the book. A
// 최유리 buy takes the best ask, fills there and is held.
TEST_F(BuyRoad, ABestPriceBuyGoesOutWithoutAPriceAndFillsAtTheBestAsk)
{
    auto ov2 = StartOnDisplay();
    Buy(*ov2, false, 3);  // 최유리지정가
    const MarketQuote q = feed->Model().Quote(feed->Model().Find("005930"));
    ASSERT_TRUE(WaitUntil([&] { return !desk->Orders().empty(); }, 30s)) << ov2->Log();
    const SimOrderDesk::Order order = desk->Orders().front();
    EXPECT_EQ(order.hocode, "06");
    EXPECT_EQ(order.price, q.ask);
    EXPECT_TRUE(ov2->WaitSaid("log 3 [매수주문] 삼성전자 를 10 주 (최유리지정가) 주문가격 0", 30s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil([&] { return !desk->Fills().empty(); }, 30s)) << ov2->Log();
    EXPECT_EQ(desk->Fills().front().price, q.ask);
    EXPECT_TRUE(ov2->WaitSaid("[매수체결]", 30s)) << ov2->Log();
    EXPECT_TRUE(WaitUntil([&] { return HoldingInk() > holdingInkBefore + 15; }, 30s)) << "no holding in the buy panel\n"
                                                                                      << ov2->Log();
    Hands().Shot("root", ScreenshotFile("buy-road-best-price-filled.png"));
    EXPECT_FALSE(ov2->Said("주문가격이 호가단위에 맞지 않습니다.")) << ov2->Log();
    EXPECT_FALSE(ov2->Said("exit popup")) << ov2->Log();
}

TEST_F(BuyRoad, ACreditBuyAsksWhatTheCreditBuysThenOrdersOnCredit)
{
    auto ov2 = StartOnDisplay();
    const int price = Buy(*ov2, true);
    ASSERT_TRUE(WaitUntil([&] { return !desk->Orders().empty(); }, 30s)) << ov2->Log();
    EXPECT_EQ(Sent("CSPAQ00600"), 1);
    const SimOrderDesk::Order order = desk->Orders().front();
    EXPECT_EQ(order.code, "005930");
    EXPECT_EQ(order.qty, 10);
    EXPECT_EQ(order.price, price);
    EXPECT_EQ(order.credit, "003");
    EXPECT_TRUE(ov2->WaitSaid(Accepted(price), 30s)) << ov2->Log();
    EXPECT_EQ(Sent("CSPAT00601"), 1);
    EXPECT_FALSE(ov2->Said("exit popup")) << ov2->Log();
}

}  // namespace
