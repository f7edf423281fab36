// The buy road with every real program, under Xvfb, driven as a user drives it (xdotool): once the
// engine has logged in, the order entry's default stock (삼성전자) is current; the user types the
// best ask of ovsim's market as the price and a quantity into the buy panel, presses "매수" and
// confirms with Enter. The engine sends the new order (CSPAT00601) to ovsim's broker with that
// price and quantity, the acceptance shows in the log strip, ovsim's desk fills the order and the
// holding shows in the buy panel. With the broker refusing orders, the user is told its message.
#include <gtest/gtest.h>

#include <cmath>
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
    // OV2's main window (the one of the main title).
    QString MainWindow()
    {
        const auto ids =
            Xdo({"search", "--onlyvisible", "--name",
                 QString::fromUtf8(ov::link::kUiMainTitle.data(), qsizetype(ov::link::kUiMainTitle.size()))});
        if (!ids)
            return {};
        const auto list = QString::fromStdString(*ids).split('\n', Qt::SkipEmptyParts);
        return list.empty() ? QString() : list.front();
    }
    QString FocusedWindow()
    {
        const auto id = Xdo({"getwindowfocus"});
        return id ? QString::fromStdString(*id).trimmed() : QString();
    }
    // A point of the buy panel, in the main window: the panel stands below the order entry's tab
    // strip (25 pixels), the order entry at (352, 62) of the view, the view in the frame's border.
    static QStringList At(int x, int y) { return {QString::number(4 + 352 + x), QString::number(4 + 62 + 25 + y)}; }
    bool Click(int x, int y)
    {
        const QStringList at = At(x, y);
        return Xdo({"windowfocus", window}) && Xdo({"mousemove", "--window", window, at[0], at[1], "click", "1"});
    }
    bool TypeInto(int x, int y, const QString& text)
    {
        return Click(x, y) && Xdo({"key", "ctrl+a"}) && Xdo({"type", "--delay", "30", text});
    }
    // Dark (text) pixels of the buy panel's holding cell: "-" without a holding, "N주" with one.
    int HoldingInk()
    {
        const fs::path shot = ScreenshotFile("buy-road-panel.png");
        fs::remove(shot);
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", display);
        p.setProcessEnvironment(e);
        p.start("import", {"-window", window, QString::fromStdString(shot.string())});
        if (!p.waitForFinished(30000))
            return -1;
        importError = p.readAllStandardError().toStdString();
        const QImage image(QString::fromStdString(shot.string()));
        if (image.isNull())
            return -1;
        int ink = 0;
        const QStringList from = At(73, 230), to = At(133, 249);
        for (int y = from[1].toInt(); y < to[1].toInt(); ++y)
            for (int x = from[0].toInt(); x < to[0].toInt(); ++x)
                ink += image.pixelColor(x, y).lightness() < 110;
        return ink;
    }
    // The best ask of 삼성전자 in ovsim's market: the price a click on the book's ask row gives.
    int BestAsk() const
    {
        const MarketQuote q = feed->Model().Quote(feed->Model().Find("005930"));
        return q.ask > 0 ? q.ask : q.price;
    }
    int NewOrders() const
    {
        int n = 0;
        for (const auto& m : broker->Messages())
            n += m.channel == 0 && m.type == 'E' && SimTrRequest::Parse(m.payload).code == "CSPAT00601";
        return n;
    }

    // Logged in, the default stock current, the main window found; then the price, the quantity,
    // "매수" and Enter on the confirmation. The price typed.
    int Buy(Ov2& ov2, int qty)
    {
        EXPECT_TRUE(ov2.WaitSaid("log 2 오르반트레이더를 시작합니다.", 90s)) << ov2.Log();
        EXPECT_TRUE(WaitUiKind(3011)) << ov2.Log();  // the default stock's snapshot answered
        EXPECT_TRUE(WaitUntil([&] { return !(window = MainWindow()).isEmpty(); }, 30s));
        holdingInkBefore = HoldingInk();  // "-": no holding yet
        const int price = BestAsk();
        EXPECT_TRUE(TypeInto(113, 106, QString::number(price)));
        EXPECT_TRUE(TypeInto(113, 77, QString::number(qty)));
        EXPECT_TRUE(Click(247, 207));
        // The confirmation shows with 매수 as its default button: Enter confirms.
        EXPECT_TRUE(WaitUntil([&] { return FocusedWindow() != window; }, 10s)) << "no confirmation";
        Xdo({"key", "Return"});
        return price;
    }

    std::string importError;
    int holdingInkBefore = -1;
    std::unique_ptr<SimOrderDesk> desk;
    std::unique_ptr<SimOrderableQuantity> orderable;
    std::unique_ptr<Xvfb> xvfb;
    QString display, window;
};

TEST_F(BuyRoad, ABuyTypedIntoThePanelReachesTheBrokerIsAcceptedFilledAndHeld)
{
    xvfb = std::make_unique<Xvfb>();
    ASSERT_TRUE(xvfb->Ready()) << "Xvfb did not start";
    display = xvfb->Display();
    auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}});
    const int price = Buy(*ov2, 7);
    const int before = holdingInkBefore;

    ASSERT_TRUE(WaitUntil([&] { return !desk->Orders().empty(); }, 30s)) << ov2->Log();
    const SimOrderDesk::Order order = desk->Orders().front();
    EXPECT_EQ(order.code, "005930");
    EXPECT_EQ(order.qty, 7);
    EXPECT_EQ(order.price, price);
    EXPECT_EQ(order.side, '2');
    // The acceptance in the log strip; then the fill, and the holding in the panel.
    EXPECT_TRUE(ov2->WaitSaid("log 3 [매수주문] 삼성전자 를 7 주 (지정가)", 30s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil([&] { return !desk->Fills().empty(); }, 30s));
    EXPECT_TRUE(ov2->WaitSaid("[매수체결]", 30s)) << ov2->Log();
    ASSERT_GE(before, 0);
    EXPECT_TRUE(WaitUntil([&] { return HoldingInk() > before + 15; }, 30s))
        << "no holding in the buy panel: " << before << " -> " << HoldingInk() << " " << importError << "\n"
        << ov2->Log();
    EXPECT_EQ(NewOrders(), 1);
}

TEST_F(BuyRoad, ARefusedBuyIsToldWithTheBrokersMessage)
{
    xvfb = std::make_unique<Xvfb>();
    ASSERT_TRUE(xvfb->Ready()) << "Xvfb did not start";
    display = xvfb->Display();
    desk->RefuseNewOrders("02714 주문가능수량을 초과하였습니다.");
    auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}});
    Buy(*ov2, 7);
    ASSERT_TRUE(WaitUntil([&] { return NewOrders() == 1; }, 30s)) << ov2->Log();
    EXPECT_TRUE(ov2->WaitSaid("주문가능수량을 초과하였습니다.", 30s)) << ov2->Log();
    EXPECT_TRUE(desk->Orders().empty());
    EXPECT_FALSE(ov2->Said("주문이 완료되었습니다.")) << ov2->Log();
}

}  // namespace
