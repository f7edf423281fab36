#pragma once
// The buy roads' fixture: the desktop chain whose broker trades (ovsim's order desk, the account
// holding nothing) with the market standing still, so the book's best ask is known, and the steps
// of a buy from the book's ask to its confirmation.
#include <gtest/gtest.h>

#include <thread>

#include "common/numbers/TickSize.h"
#include "tests/e2e/DesktopChain.h"

namespace e2e::buy {

class BuyRoad : public DesktopChain {
protected:
    void PrepareBroker() override
    {
        OpenDesk().SetFillDelay(2000);
        orderable = std::make_unique<SimOrderableQuantity>(*script);
    }

    // The buy panel's holding cell: "-" without a holding, "N주" with one.
    int HoldingInk() { return Ink(Panel(73, 230), Panel(133, 249), "buy-road-main.png"); }

    // Logged in with the default stock's book shown: the best ask clicked, 10 shares picked (the
    // picker's first preset), credit chosen when asked, the order button pressed; then Enter on
    // the confirmation. Returns the price the click gave.
    int Buy(Ov2& ov2, bool credit, int priceTypeRow = 0)
    {
        WaitStarted(ov2);
        EXPECT_TRUE(WaitUntil([&] { return BestAskInk("buy-road-main.png") > 20; }, 40s)) << "the book shows no asks\n"
                                                                                          << ov2.Log();
        holdingInkBefore = HoldingInk();  // "-": no holding yet

        EXPECT_TRUE(Click(window, Book(173, kBestAskY)));
        EXPECT_TRUE(ov2.WaitSaid("order book price ", 10s)) << ov2.Log();
        const int price = ClickedPrice(ov2.Log());
        if (priceTypeRow > 0) {
            // The price-type list opened, the row chosen with the keys as a user may (the open
            // list holds the keyboard).
            EXPECT_TRUE(Click(window, Panel(113, 48)));
            std::this_thread::sleep_for(1s);
            QStringList keys(priceTypeRow, "Down");
            EXPECT_TRUE(Xdo(QStringList{"key"} + keys << "Return"));
            Shot(window, "buy-road-price-type.png");
        }

        EXPECT_TRUE(Click(window, Panel(193, 77)));  // "주"
        QString picker;
        EXPECT_TRUE(WaitUntil([&] { return !(picker = Popup()).isEmpty(); }, 10s)) << "no quantity picker";
        Shot(picker, "buy-road-quantity-picker.png");
        EXPECT_TRUE(Click(picker, {"128", "42"}));  // the first preset: 10 shares
        EXPECT_TRUE(WaitUntil([&] { return Popup().isEmpty(); }, 10s)) << "the quantity picker stays";

        if (credit) {
            EXPECT_TRUE(Click(window, Panel(232, 48)));  // "신용"
        }
        EXPECT_TRUE(Click(window, Panel(247, 207)));  // "매수" / "신용매수"
        // The confirmation shows with 매수 as its default button: Enter, typed into it, confirms;
        // the user's next Enter on the main window presses nothing behind the closed confirmation
        // (the exit button, for one).
        ConfirmWithEnter(ov2, credit ? "buy-road-credit-confirmation.png" : "buy-road-confirmation.png");
        return price;
    }
    static std::string Accepted(int price)
    {
        return "log 3 [매수주문] 삼성전자 를 10 주 (지정가) 주문가격 " + Commas(price);
    }

    int holdingInkBefore = -1;
};

}  // namespace e2e::buy
