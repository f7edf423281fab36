// The sell road with every real program, under Xvfb, driven as a user drives it (xdotool). ovsim's
// broker holds 삼성전자 in cash and on credit (a loan of 2026-12-01). The user clicks the cash
// holding's row in the balance pane: the sell panel shows it with its sellable quantity at the
// current price; "매도" and Enter on the confirmation send the sale (CSPAT00601) to the broker,
// whose desk fills it: the fill is told as "[매도체결]", the row leaves the balance pane and the
// summary strip changes. Then the credit holding's row: the sell panel preselects credit, the
// loan and "자기융자상환" (the engine reports every holding's credit code as "00"); the user sells
// at once, the broker receives the repayment code and the loan date, and the balance pane empties. With orders kept
// open at the broker, a sale stays in the open-order list: the user modifies it to the market and cancels the rest
// (CSPAT00700 / CSPAT00800, confirmed by SC2 / SC3) and the list empties. The market stands still for the test.
// The resting buys are in test_resting_buy_road.cpp.
#include <gtest/gtest.h>

#include "tests/e2e/SellRoad.h"

namespace {

using namespace e2e;
using namespace e2e::sell;

TEST_F(SellRoad, CashAndCreditHoldingsAreSoldFromTheBalancePaneFilledAndLeaveIt)
{
    auto ov2 = StartOnDisplay();
    WaitStarted(*ov2);
    ASSERT_TRUE(WaitUntil([&] { return BalanceRows("sell-road-balance.png") == 2; }, 60s))
        << "the balance pane does not list the two holdings: " << BalanceRows("sell-road-balance.png") << "\n"
        << ov2->Log();
    const QImage summaryBefore = Summary("sell-road-balance.png");
    const int price = feed->Model().Quote(feed->Model().Find("005930")).price;
    // The book the sales meet: its best bid at the current price, where the sell panel sells.
    desk->SendQuote({.code = "005930", .price = price, .ask = price + 100, .bid = price});

    // The cash holding: the first row (no loan date).
    ASSERT_TRUE(ClickBalanceRow());
    Shot(window, "sell-road-sell-panel-cash.png");
    Sell(*ov2, "sell-road-confirmation.png");
    ASSERT_TRUE(WaitUntil([&] { return desk->Orders().size() == 1; }, 30s)) << ov2->Log();
    const SimOrderDesk::Order cash = LastOrder();
    EXPECT_EQ(cash.code, "005930");
    EXPECT_EQ(cash.side, '1');
    EXPECT_EQ(cash.qty, 35);
    EXPECT_EQ(cash.price, price);
    EXPECT_EQ(cash.loanDate, 0);
    EXPECT_EQ(cash.credit.find_first_not_of("0 "), std::string::npos) << cash.credit;
    ASSERT_TRUE(WaitUntil([&] { return desk->Fills().size() == 1; }, 30s));
    EXPECT_TRUE(ov2->WaitSaid("[매도체결]", 30s)) << ov2->Log();
    EXPECT_TRUE(WaitUntil([&] { return BalanceRows("sell-road-after-cash.png") == 1; }, 30s))
        << "the sold holding stays in the balance pane\n"
        << ov2->Log();
    EXPECT_TRUE(WaitUntil([&] { return Summary("sell-road-after-cash.png") != summaryBefore; }, 30s))
        << "the summary strip does not change";

    // The loan: credit, its loan date and the repayment preselected.
    ASSERT_TRUE(ClickBalanceRow());
    Shot(window, "sell-road-sell-panel-credit.png");
    Sell(*ov2, "sell-road-credit-confirmation.png");
    ASSERT_TRUE(WaitUntil([&] { return desk->Orders().size() == 2; }, 30s)) << ov2->Log();
    const SimOrderDesk::Order credit = LastOrder();
    EXPECT_EQ(credit.side, '1');
    EXPECT_EQ(credit.qty, 20);
    EXPECT_EQ(credit.credit, "103");
    EXPECT_EQ(credit.loanDate, kLoanDate);
    ASSERT_TRUE(WaitUntil([&] { return desk->Fills().size() == 2; }, 30s));
    EXPECT_TRUE(WaitUntil([&] { return Told("[매도체결]", *ov2) >= 2; }, 30s)) << ov2->Log();
    EXPECT_TRUE(WaitUntil([&] { return BalanceRows("sell-road-after-credit.png") == 0; }, 30s))
        << "the repaid loan stays in the balance pane\n"
        << ov2->Log();
    EXPECT_EQ(Sent("CSPAT00601"), 2);
    EXPECT_FALSE(ov2->Said("exit popup")) << ov2->Log();
    EXPECT_TRUE(ov2->Running());
}

TEST_F(OpenSellRoad, AnOpenSaleIsModifiedToTheMarketThenCancelledAndTheOpenOrderListEmpties)
{
    auto ov2 = StartOnDisplay();
    WaitStarted(*ov2);
    ASSERT_TRUE(WaitUntil([&] { return BalanceRows("sell-road-balance.png") == 1; }, 60s)) << ov2->Log();
    ASSERT_TRUE(ClickBalanceRow());
    Sell(*ov2, "sell-road-confirmation.png");
    ASSERT_TRUE(WaitUntil([&] { return desk->Orders().size() == 1; }, 30s)) << ov2->Log();
    const int price = LastOrder().price;

    // "정정/취소": the sale in the list; chosen, "시장가", "정정" and Enter.
    EXPECT_TRUE(Click(window, View(352 + 233, 62 + 12)));
    ChooseOrder();
    EXPECT_TRUE(Click(window, Panel(204, 106)));  // "시장가"
    Shot(window, "sell-road-modify-panel.png");
    EXPECT_TRUE(Click(window, Panel(247, 162)));  // "정정"
    ConfirmWithEnter(*ov2, "sell-road-modify-confirmation.png");
    ASSERT_TRUE(WaitUntil([&] { return desk->Orders().size() == 2; }, 30s))
        << Sent("CSPAT00700") << " modifications: [" << LastRequest("CSPAT00700") << "]\n"
        << ov2->Log();
    {
        const auto orders = desk->Orders();
        EXPECT_EQ(orders[0].Open(), 0) << "the modification took the whole sale";
        EXPECT_EQ(orders[0].price, price);
        EXPECT_EQ(orders[1].hocode, "03");
        EXPECT_EQ(orders[1].price, 0);
        EXPECT_EQ(orders[1].qty, 35);
        EXPECT_EQ(orders[1].side, '1');
    }

    // The modification, confirmed, is the list's one order: chosen, "취소" and Enter. The list is
    // rebuilt once more after the confirmation, which clears a choice made before it.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string log = ov2->Log();
            const auto confirmed = log.find("[매도정정]");
            return confirmed != std::string::npos && log.find("list 104 changed", confirmed) != std::string::npos;
        },
        30s))
        << ov2->Log();
    ChooseOrder();
    EXPECT_TRUE(Click(window, Panel(185, 162)));  // "취소"
    ConfirmWithEnter(*ov2, "sell-road-cancel-confirmation.png");
    ASSERT_TRUE(WaitUntil([&] { return Sent("CSPAT00800") == 1; }, 30s)) << ov2->Log();
    EXPECT_TRUE(WaitUntil([&] { return desk->Orders().back().Open() == 0; }, 30s));
    EXPECT_TRUE(WaitUntil([&] { return Rows(OrderLines("sell-road-orders-after.png")) == 0; }, 30s))
        << "the cancelled order stays in the open-order list\n"
        << ov2->Log();
    EXPECT_EQ(Sent("CSPAT00700"), 1);
    EXPECT_EQ(Sent("CSPAT00601"), 1);
    EXPECT_TRUE(desk->Fills().empty());
    EXPECT_FALSE(ov2->Said("exit popup")) << ov2->Log();
    EXPECT_TRUE(ov2->Running());
}

}  // namespace
