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
#include <gtest/gtest.h>

#include "tests/e2e/DesktopChain.h"

namespace {

using namespace e2e;

constexpr int kLoanDate = 20261201;

class SellRoad : public DesktopChain {
protected:
    // With the market standing still, the broker's keep-alive records keep the real-time link from
    // falling silent while the user works.
    SellRoad() { brokerOptions.keepAliveMs = 5000; }
    void PrepareBroker() override
    {
        OpenDesk().SetFillDelay(fillMs);
        desk->Hold("005930", 35, 72000);
        if (withLoan)
            desk->Hold("005930", 20, 70000, kLoanDate);
    }
    // The balance pane at the view's right (x 635), below the stock list at its first place (485
    // in the view 920 high); its tab bar (24), the summary strip (51) on the balance tab, then the
    // grid: its header, then rows of 20.
    static constexpr int kPaneX = 635, kPaneY = 485, kGridY = kPaneY + 75;
    static QStringList Pane(int x, int y) { return View(kPaneX + x, kPaneY + y); }

    // The text lines of a grid whose top left is `at` in the view, `w` x `h`, from the main
    // window's picture: the header first, then one a row (the y of each line's middle, in the
    // window).
    std::vector<int> GridLines(const std::string& name, QPoint at = {kPaneX, kGridY}, int w = 600, int h = 280)
    {
        const QImage image = Shot(window, name);
        std::vector<int> lines;
        if (image.isNull())
            return lines;
        const int top = 4 + at.y(), bottom = std::min(image.height(), 4 + at.y() + h);
        int from = -1;
        for (int y = top; y < bottom; ++y) {
            int ink = 0;
            for (int x = 4 + at.x() + 2; x < std::min(image.width(), 4 + at.x() + w); ++x) {
                const QColor c = image.pixelColor(x, y);
                ink += std::min({c.red(), c.green(), c.blue()}) < 110;
            }
            if (ink > 3 && from < 0)
                from = y;
            if (ink <= 3 && from >= 0) {
                lines.push_back((from + y) / 2);
                from = -1;
            }
        }
        return lines;
    }
    static int Rows(const std::vector<int>& lines) { return lines.empty() ? -1 : int(lines.size()) - 1; }
    int BalanceRows(const std::string& name) { return Rows(GridLines(name)); }
    // The modify panel's open-order list: below its fields, at (5, 185) of the panel.
    static constexpr QPoint kOrderList{352 + 5, 62 + 25 + 185};
    std::vector<int> OrderLines(const std::string& name) { return GridLines(name, kOrderList, 260, 200); }
    // The summary strip's picture.
    QImage Summary(const std::string& name)
    {
        const QImage image = Shot(window, name);
        return image.isNull() ? image : image.copy(4 + kPaneX, 4 + kPaneY + 24, 600, 51);
    }
    // Clicks the first row under the header of a grid's `lines` at x `x` of the view.
    bool ClickFirstRow(const std::vector<int>& lines, int x)
    {
        return lines.size() >= 2 && Click(window, {QString::number(4 + x), QString::number(lines[1])});
    }
    bool ClickBalanceRow() { return ClickFirstRow(GridLines("sell-road-rows.png"), kPaneX + 60); }

    // Sells what the sell panel shows: "매도" and Enter on the confirmation.
    void Sell(Ov2& ov2, const std::string& shot)
    {
        EXPECT_TRUE(Click(window, Panel(247, 207)));  // "매도" / "신용매도"
        ConfirmWithEnter(ov2, shot);
    }
    // The order the desk took last; a default one when none.
    SimOrderDesk::Order LastOrder() const
    {
        const auto orders = desk->Orders();
        return orders.empty() ? SimOrderDesk::Order{} : orders.back();
    }
    int Told(const std::string& text, const Ov2& ov2) const
    {
        int n = 0;
        const std::string log = ov2.Log();
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    int fillMs = 1500;
    bool withLoan = true;
};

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

// Orders stay open at the broker: the sale waits in the modify panel's list.
class OpenSellRoad : public SellRoad {
protected:
    OpenSellRoad()
    {
        fillMs = 0;
        withLoan = false;
    }
    // Clicks the order in the modify panel's list: the panel shows it (its number, unfilled
    // quantity and price).
    void ChooseOrder()
    {
        std::vector<int> lines;
        ASSERT_TRUE(WaitUntil([&] { return Rows(lines = OrderLines("sell-road-orders.png")) == 1; }, 30s))
            << "the open-order list shows " << Rows(lines) << " rows";
        ASSERT_TRUE(ClickFirstRow(lines, kOrderList.x() + 40));
    }
};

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

// The exchange with orders trading: a buy at the book's second bid, under the market, rests at
// the broker and waits in the open-order list; "정정" moves it a tick lower, "취소" cancels it,
// each confirmed in the log strip and in the list, and nothing ever trades.
class RestingBuyRoad : public OpenSellRoad {
protected:
    RestingBuyRoad() { fillMs = 300; }
    static constexpr int kBidRowY = 21 * 20 + 10;  // the second bid: row 21 of 40

    // Once OV2 has started: the book's second bid clicked into the buy panel and 10 shares bought
    // there, under the market; `price` is the order's.
    void PlaceRestingBuy(Ov2& ov2, int& price);
};

void RestingBuyRoad::PlaceRestingBuy(Ov2& ov2, int& price)
{
    WaitStarted(ov2);
    ASSERT_TRUE(
        WaitUntil([&] { return Ink(Book(142, kBidRowY - 9), Book(204, kBidRowY + 9), "resting-book.png") > 20; }, 40s))
        << "the book shows no bids\n"
        << ov2.Log();
    const MarketQuote q = feed->Model().Quote(feed->Model().Find("005930"));

    // The second bid clicked into the buy panel, 10 shares, "매수" and Enter.
    EXPECT_TRUE(Click(window, Book(173, kBidRowY)));
    EXPECT_TRUE(ov2.WaitSaid("order book price ", 10s)) << ov2.Log();
    price = ClickedPrice(ov2.Log());
    ASSERT_GT(price, 0);
    ASSERT_LT(price, q.ask) << "the order is meant to be under the market";
    EXPECT_TRUE(Click(window, Panel(193, 77)));  // "주"
    QString picker;
    EXPECT_TRUE(WaitUntil([&] { return !(picker = Popup()).isEmpty(); }, 10s)) << "no quantity picker";
    EXPECT_TRUE(Click(picker, {"128", "42"}));  // 10 shares
    EXPECT_TRUE(WaitUntil([&] { return Popup().isEmpty(); }, 10s)) << "the quantity picker stays";
    EXPECT_TRUE(Click(window, Panel(247, 207)));  // "매수"
    ConfirmWithEnter(ov2, "resting-buy-confirmation.png");
    ASSERT_TRUE(WaitUntil([&] { return desk->Orders().size() == 1; }, 30s)) << ov2.Log();
    EXPECT_EQ(LastOrder().price, price);
    EXPECT_EQ(LastOrder().side, '2');
    EXPECT_TRUE(ov2.WaitSaid("[매수주문] 삼성전자 를 10 주 (지정가) 주문가격 " + Commas(price), 30s)) << ov2.Log();
}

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
