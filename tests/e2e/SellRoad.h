#pragma once
// The sell roads' fixtures: the desktop chain whose broker holds 삼성전자 in cash and on credit (a
// loan of 2026-12-01) with the market standing still; the same with orders kept open at the broker;
// and the exchange with orders trading, where a buy under the market rests.
#include <gtest/gtest.h>

#include "tests/e2e/DesktopChain.h"

namespace e2e::sell {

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

inline void RestingBuyRoad::PlaceRestingBuy(Ov2& ov2, int& price)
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

}  // namespace e2e::sell
