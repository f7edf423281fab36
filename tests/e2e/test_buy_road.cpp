// The buy road with every real program, under Xvfb, driven as a user drives it (xdotool): once the
// engine has logged in, the order entry's default stock (삼성전자) is current and its book shows.
// The user clicks the best ask in the book, picks a quantity in the quantity picker, presses "매수"
// (or "신용매수" after choosing credit) and confirms with Enter. The engine sends the new order
// (CSPAT00601) to ovsim's broker with that price and quantity, the acceptance shows in the log
// strip, ovsim's desk fills the order and the holding shows in the buy panel. A credit buy first
// asks the broker what the credit buys (CSPAQ00600). With the broker refusing orders, the user is
// told its message. The market stands still for the test, so the book's best ask is known.
#include <gtest/gtest.h>

#include <thread>

#include "common/numbers/TickSize.h"
#include "tests/e2e/DesktopChain.h"

namespace {

using namespace e2e;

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
