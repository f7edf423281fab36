// A buy resting at the broker, with every real program under Xvfb and the exchange trading: a
// limit buy under the market rests, is modified a tick lower and cancelled, and never trades; one
// that the market comes through fills at its own price.
#include <gtest/gtest.h>

#include "tests/e2e/SellRoad.h"

namespace {

using namespace e2e;
using namespace e2e::sell;

TEST_F(RestingBuyRoad, ALimitBuyUnderTheMarketRestsIsModifiedThenCancelledAndNeverTrades)
{
    auto ov2 = StartOnDisplay();
    int price = 0;
    ASSERT_NO_FATAL_FAILURE(PlaceRestingBuy(*ov2, price));

    // "정정/취소": the resting buy in the list; chosen, a tick lower, "정정" and Enter.
    EXPECT_TRUE(Click(window, View(352 + 233, 62 + 12)));
    ChooseOrder();
    Shot(window, "resting-order-in-list.png");
    EXPECT_TRUE(Click(window, Panel(160, 112)));  // the price's down arrow
    EXPECT_TRUE(Click(window, Panel(247, 162)));  // "정정"
    ConfirmWithEnter(*ov2, "resting-modify-confirmation.png");
    ASSERT_TRUE(WaitUntil([&] { return desk->Orders().size() == 2; }, 30s))
        << Sent("CSPAT00700") << " modifications: [" << LastRequest("CSPAT00700") << "]\n"
        << ov2->Log();
    const int moved = price - 100;  // 005930's tick at 70,000
    {
        const auto orders = desk->Orders();
        EXPECT_EQ(orders[0].Open(), 0) << "the modification took the whole order";
        EXPECT_EQ(orders[1].hocode, "00");
        EXPECT_EQ(orders[1].price, moved);
        EXPECT_EQ(orders[1].qty, 10);
        EXPECT_EQ(orders[1].Open(), 10) << "the moved order rests";
    }
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string log = ov2->Log();
            const auto confirmed = log.find("[매수정정] 삼성전자 , " + Commas(moved) + "원,10주");
            return confirmed != std::string::npos && log.find("list 104 changed", confirmed) != std::string::npos;
        },
        30s))
        << ov2->Log();
    ChooseOrder();
    Shot(window, "resting-order-moved.png");

    // "취소" and Enter: confirmed, and the list empties.
    EXPECT_TRUE(Click(window, Panel(185, 162)));  // "취소"
    ConfirmWithEnter(*ov2, "resting-cancel-confirmation.png");
    ASSERT_TRUE(WaitUntil([&] { return Sent("CSPAT00800") == 1; }, 30s)) << ov2->Log();
    EXPECT_TRUE(WaitUntil([&] { return desk->Orders().back().Open() == 0; }, 30s));
    EXPECT_TRUE(ov2->WaitSaid("[매수취소] 삼성전자 , ", 30s)) << ov2->Log();
    EXPECT_TRUE(WaitUntil([&] { return Rows(OrderLines("resting-orders-after.png")) == 0; }, 30s))
        << "the cancelled order stays in the open-order list\n"
        << ov2->Log();
    EXPECT_TRUE(desk->Fills().empty()) << "an order under the market never trades";
    EXPECT_FALSE(ov2->Said("[매수체결]")) << ov2->Log();
    EXPECT_FALSE(ov2->Said("exit popup")) << ov2->Log();
    EXPECT_TRUE(ov2->Running());
}

// A resting buy that the market comes through fills at its own price, as an exchange fills the
// order first in line there, not at the price the market came down to, and leaves the open-order
// list.
TEST_F(RestingBuyRoad, AMarketComingThroughARestingBuyFillsItAtItsOwnPrice)
{
    auto ov2 = StartOnDisplay();
    int price = 0;
    ASSERT_NO_FATAL_FAILURE(PlaceRestingBuy(*ov2, price));
    EXPECT_TRUE(Click(window, View(352 + 233, 62 + 12)));  // "정정/취소": the order waits in the list
    ChooseOrder();

    // The market trades three ticks under the buy (005930's tick at 70,000 is 100).
    ASSERT_TRUE(WaitUntil([&] { return desk->LastPrice("005930") > 0; }, 10s));
    desk->SendQuote({.code = "005930", .price = price - 300, .ask = price - 200, .bid = price - 300});
    ASSERT_TRUE(WaitUntil([&] { return !desk->Fills().empty(); }, 30s)) << ov2->Log();
    for (const auto& fill : desk->Fills())
        EXPECT_EQ(fill.price, price) << "the resting buy fills at its own price";
    EXPECT_TRUE(ov2->WaitSaid("[매수체결] 삼성전자 , " + Commas(price) + "원,10주", 30s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil([&] { return Rows(OrderLines("filled-orders-after.png")) == 0; }, 30s))
        << "the filled order stays in the open-order list\n"
        << ov2->Log();
    EXPECT_EQ(desk->Orders().size(), 1u);
    EXPECT_TRUE(ov2->Running());
}

}  // namespace
