// The buy road with every real program, under Xvfb, driven as a user drives it (xdotool): once the
// engine has logged in, the order entry's default stock (삼성전자) is current and its book shows.
// The user clicks the best ask in the book, picks a quantity in the quantity picker, presses "매수"
// (or "신용매수" after choosing credit) and confirms with Enter. The engine sends the new order
// (CSPAT00601) to ovsim's broker with that price and quantity, the acceptance shows in the log
// strip, ovsim's desk fills the order and the holding shows in the buy panel. A credit buy first
// asks the broker what the credit buys (CSPAQ00600). With the broker refusing orders, the user is
// told its message. The market stands still for the test, so the book's best ask is known.
#include <gtest/gtest.h>

#include <QImage>

#include <optional>

#include "sim/broker/SimOrderDesk.h"
#include "sim/broker/SimOrderableQuantity.h"
#include "tests/e2e/LoggedInChain.h"

namespace {

using namespace e2e;

class BuyRoad : public LoggedInChain {
protected:
    void PrepareBroker() override
    {
        desk = std::make_unique<SimOrderDesk>(*script, *broker);
        desk->SetFillDelay(2000);
        desk->Hold("000000", 0, 0);  // the desk keeps the account's holdings: none yet
        orderable = std::make_unique<SimOrderableQuantity>(*script);
    }
    void TearDown() override
    {
        orderable.reset();
        desk.reset();
        LoggedInChain::TearDown();
    }

    std::optional<std::string> Xdo(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", display);
        p.setProcessEnvironment(e);
        p.start("xdotool", args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        return p.readAllStandardOutput().toStdString();
    }
    // The first visible window whose name is `name`; empty when none.
    QString WindowNamed(const QString& name)
    {
        const auto ids = Xdo({"search", "--onlyvisible", "--name", "^" + name + "$"});
        if (!ids)
            return {};
        const auto list = QString::fromStdString(*ids).split('\n', Qt::SkipEmptyParts);
        return list.empty() ? QString() : list.front();
    }
    QString MainWindow()
    {
        return WindowNamed(QString::fromUtf8(ov::link::kUiMainTitle.data(), qsizetype(ov::link::kUiMainTitle.size())));
    }
    // A modal popup of OV2 (the pickers, the confirmation, the message box).
    QString Popup() { return WindowNamed("OV-POPUP"); }

    // Points of the main window: the view stands in the frame's 4-pixel border; the book at (0, 62)
    // of the view, the order entry at (352, 62) with the buy panel below its 25-pixel tab strip.
    static QStringList View(int x, int y) { return {QString::number(4 + x), QString::number(4 + y)}; }
    static QStringList Panel(int x, int y) { return View(352 + x, 62 + 25 + y); }
    static QStringList Book(int x, int y) { return View(x, 62 + y); }
    bool Click(const QString& w, const QStringList& at)
    {
        return Xdo({"mousemove", "--window", w, at[0], at[1], "click", "1"}).has_value();
    }

    // A window's picture as the X server shows it; a null image when it cannot be taken.
    QImage Shot(const QString& w, const std::string& name)
    {
        const fs::path shot = ScreenshotFile(name);
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", display);
        p.setProcessEnvironment(e);
        p.start("import", {"-window", w, QString::fromStdString(shot.string())});
        if (!p.waitForFinished(30000))
            return {};
        return QImage(QString::fromStdString(shot.string()));
    }
    // Text pixels of the main window in [from, to): dark in one colour at least (black, the
    // asks' blue), where the panes' light backgrounds are light in every colour.
    int Ink(const QStringList& from, const QStringList& to)
    {
        const QImage image = Shot(window, "buy-road-main.png");
        if (image.isNull())
            return -1;
        int ink = 0;
        for (int y = from[1].toInt(); y < to[1].toInt(); ++y)
            for (int x = from[0].toInt(); x < to[0].toInt(); ++x) {
                const QColor c = image.pixelColor(x, y);
                ink += std::min({c.red(), c.green(), c.blue()}) < 110;
            }
        return ink;
    }
    // The buy panel's holding cell: "-" without a holding, "N주" with one.
    int HoldingInk() { return Ink(Panel(73, 230), Panel(133, 249)); }
    // The book's best ask (row 19 of 40, 20 pixels each, price column from 142 to 204).
    static constexpr int kAskRowY = 19 * 20 + 10;
    int BestAskInk() { return Ink(Book(142, kAskRowY - 9), Book(204, kAskRowY + 9)); }

    int Sent(const char* tr) const
    {
        int n = 0;
        for (const auto& m : broker->Messages())
            n += m.channel == 0 && m.type == 'E' && SimTrRequest::Parse(m.payload).code == tr;
        return n;
    }
    // The price the book's click gave the order entry, from OV2's trace; 0 when none.
    static int ClickedPrice(const std::string& log)
    {
        const std::string key = "order book price ";
        const auto at = log.rfind(key);
        return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + key.size());
    }

    // Logged in with the default stock's book shown: the best ask clicked, 10 shares picked (the
    // picker's first preset), credit chosen when asked, the order button pressed; then Enter on
    // the confirmation. Returns the price the click gave.
    int Buy(Ov2& ov2, bool credit)
    {
        EXPECT_TRUE(ov2.WaitSaid("log 2 오르반트레이더를 시작합니다.", 90s)) << ov2.Log();
        EXPECT_TRUE(WaitUntil([&] { return !(window = MainWindow()).isEmpty(); }, 30s));
        EXPECT_TRUE(WaitUntil([&] { return BestAskInk() > 20; }, 40s)) << "the book shows no asks\n" << ov2.Log();
        holdingInkBefore = HoldingInk();  // "-": no holding yet

        EXPECT_TRUE(Click(window, Book(173, kAskRowY)));
        EXPECT_TRUE(ov2.WaitSaid("order book price ", 10s)) << ov2.Log();
        const int price = ClickedPrice(ov2.Log());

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
        // The confirmation shows with 매수 as its default button: Enter, typed into it, confirms.
        QString confirmation;
        EXPECT_TRUE(WaitUntil([&] { return !(confirmation = Popup()).isEmpty(); }, 20s)) << "no confirmation\n"
                                                                                         << ov2.Log();
        Shot(confirmation, credit ? "buy-road-credit-confirmation.png" : "buy-road-confirmation.png");
        EXPECT_TRUE(Xdo({"windowfocus", "--sync", confirmation}));
        EXPECT_TRUE(Xdo({"key", "Return"}));
        EXPECT_TRUE(WaitUntil([&] { return Popup() != confirmation; }, 10s)) << "the confirmation stays";
        // The user's next Enter on the main window presses nothing behind the closed confirmation
        // (the exit button, for one).
        EXPECT_TRUE(Xdo({"windowfocus", "--sync", window}));
        EXPECT_TRUE(Xdo({"key", "Return"}));
        return price;
    }
    static std::string Accepted(int price)
    {
        std::string digits = std::to_string(price), commas;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0)
                commas += ',';
            commas += digits[i];
        }
        return "log 3 [매수주문] 삼성전자 를 10 주 (지정가) 주문가격 " + commas;
    }
    std::unique_ptr<Ov2> StartOnDisplay()
    {
        xvfb = std::make_unique<Xvfb>();
        EXPECT_TRUE(xvfb->Ready()) << "Xvfb did not start";
        display = xvfb->Display();
        feed->Stop();  // the market stands still: the book's best ask is the order's price
        return StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}});
    }

    int holdingInkBefore = -1;
    std::unique_ptr<SimOrderDesk> desk;
    std::unique_ptr<SimOrderableQuantity> orderable;
    std::unique_ptr<Xvfb> xvfb;
    QString display, window;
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
    EXPECT_FALSE(ov2->Said("exit popup")) << ov2->Log();
}

}  // namespace
