// The strategy popups and the book's lines with every real program, under Xvfb, driven as a user
// drives them: the buy panel's "자동매수", "종가매매" and "매매전략" open the automatic-trading,
// close-price and holding-strategy popups for the book's stock; Escape closes them with nothing
// sent, OK hands the registration to the engine, which takes it over (ovsim's relay records the
// engine's command and pushes the change back to it) and the buy panel's rows show it; the engine
// buys at ovsim's broker once the price is in an automatic trade's range. The book's menu sets the
// holding's stop line at a clicked price: its command reaches the engine and the book draws the
// stop marker at that row.
#include <gtest/gtest.h>

#include <thread>

#include "tests/e2e/Desktop.h"
#include "tests/e2e/LoggedInChain.h"

namespace {

using namespace e2e;

// The tag names of a packet text in their order.
std::vector<std::string> TagNames(const std::string& text)
{
    std::vector<std::string> names;
    for (auto at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        const auto end = text.find('>', at);
        if (end == std::string::npos)
            break;
        const std::string name = text.substr(at + 1, end - at - 1);
        if (!name.empty() && name[0] != '/' && name != "PKT")
            names.push_back(name);
        at = end;
    }
    return names;
}

class StrategyRoad : public LoggedInChain {
protected:
    void PrepareBroker() override
    {
        OpenDesk();
        orderable = std::make_unique<SimOrderableQuantity>(*script);
        settings = " WON=1000000";
    }

    // OV2 on a display of the test's own, logged in, its book showing the default stock.
    std::unique_ptr<Ov2> Start()
    {
        xvfb = std::make_unique<Xvfb>();
        EXPECT_TRUE(xvfb->Ready()) << "Xvfb did not start";
        desktop = std::make_unique<Desktop>(xvfb->Display());
        auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", xvfb->Display()}});
        EXPECT_TRUE(ov2->WaitSaid("log 2 오르반트레이더를 시작합니다.", 90s)) << ov2->Log();
        EXPECT_TRUE(WaitUntil([&] { return !(window = desktop->MainWindow()).isEmpty(); }, 30s));
        // The relay's notice, in its modal box, closed with Escape as a user closes it.
        EXPECT_TRUE(ov2->WaitSaid("notice shown: ", 60s)) << ov2->Log();
        desktop->Xdo({"key", "Escape"});
        // The book's best ask (row 19 of 40, price column from 142 to 204) once the book shows.
        EXPECT_TRUE(WaitUntil([&] { return Ink(Desktop::Book(142, 371), Desktop::Book(204, 389)) > 20; }, 40s))
            << "the book shows no asks\n"
            << ov2->Log();
        return ov2;
    }
    int Ink(const QStringList& from, const QStringList& to)
    {
        return Desktop::Ink(desktop->Shot(window, ScreenshotFile("strategy-road-main.png")), from, to);
    }
    // The buy panel's automatic-trading row ("10,000 ~ 9,900", "0/100주"): empty until the list
    // has the book's stock.
    int AutoRowInk() { return Ink(Desktop::Panel(73, 320), Desktop::Panel(339, 336)); }

    // The buy panel's rows of the book's stock: holding, strategy, automatic and close-price trade.
    int HoldingInk() { return Ink(Desktop::Panel(73, 230), Desktop::Panel(133, 249)); }
    int StrategyRowInk() { return Ink(Desktop::Panel(73, 262), Desktop::Panel(339, 278)); }
    int CloseRowInk() { return Ink(Desktop::Panel(73, 348), Desktop::Panel(339, 364)); }

    // A button of the buy panel pressed ("자동매수" by default): the popup that opened, or empty.
    QString OpenPopup(const QStringList& button = Desktop::Panel(185, 207))
    {
        EXPECT_TRUE(desktop->Click(window, button));
        QString popup;
        if (!WaitUntil([&] { return !(popup = desktop->Popup()).isEmpty(); }, 40s)) {
            desktop->Shot("root", ScreenshotFile("strategy-road-no-popup.png"));
            ADD_FAILURE() << "no popup";
        }
        return popup;
    }
    // A button's popup cancelled with Escape, then opened again, pictured and confirmed with Return.
    void CancelThenConfirm(const QStringList& button, const std::string& picture)
    {
        Close(OpenPopup(button), "Escape");
        const QString popup = OpenPopup(button);
        desktop->Shot(popup, ScreenshotFile(picture));
        Close(popup, "Return");
    }
    // Closes the popup with a key: Escape cancels, Return confirms.
    void Close(const QString& popup, const char* key)
    {
        EXPECT_TRUE(desktop->Keys(popup, {key}));
        EXPECT_TRUE(WaitUntil([&] { return desktop->Popup().isEmpty(); }, 20s)) << "the popup stays";
        desktop->Shot("root", ScreenshotFile(std::string("strategy-road-after-") + key + ".png"));
    }

    std::unique_ptr<Xvfb> xvfb;
    std::unique_ptr<Desktop> desktop;
    QString window;
};

// 10,000 typed in the buy panel's price, WON 1,000,000 saved: Escape first sends nothing; OK
// sends exactly one registration, with the popup's values in their order, and the row shows it.
TEST_F(StrategyRoad, AnAutomaticTradeFromTheBuyPanelReachesTheEngineAndTheList)
{
    feed->Stop();  // the market stands still: the range stays away from the price
    auto ov2 = Start();
    const int rowBefore = AutoRowInk();
    ASSERT_GE(rowBefore, 0);
    // No quantity of the panel's own (the popup then buys for the saved amount) and 10,000 as its
    // price.
    for (const auto& [field, text] : {std::pair{Desktop::Panel(110, 77), "0"}, {Desktop::Panel(110, 106), "10000"}}) {
        ASSERT_TRUE(desktop->Click(window, field));
        ASSERT_TRUE(desktop->Keys(window, {"ctrl+a"}));
        ASSERT_TRUE(desktop->Type(window, text));
    }

    CancelThenConfirm(Desktop::Panel(185, 207), "strategy-road-auto-popup.png");

    ASSERT_TRUE(WaitUntil([&] { return !EngineRules(6).empty(); }, 30s)) << ov2->Log();
    const auto sent = EngineRules(6);
    ASSERT_EQ(sent.size(), 1u);
    const std::string& p = sent.front();
    EXPECT_EQ(RelayServer::Tag(p, "PROC"), "1") << p;
    EXPECT_EQ(RelayServer::Tag(p, "SHCODE"), "005930") << p;
    EXPECT_EQ(RelayServer::Tag(p, "QTY"), "100") << p;
    EXPECT_EQ(RelayServer::Tag(p, "BPRC"), "10000") << p;
    EXPECT_EQ(RelayServer::Tag(p, "APRC"), "9900") << p;
    EXPECT_EQ(RelayServer::Tag(p, "SINCODE_S"), "00") << p;
    const auto names = TagNames(p);
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("IDX"), at("PROC")) << p;
    EXPECT_LT(at("QTY"), at("BPRC")) << p;
    EXPECT_LT(at("BPRC"), at("APRC")) << p;
    EXPECT_LT(at("APRC"), at("SINCODE_S")) << p;
    EXPECT_LT(at("SINCODE_S"), static_cast<std::ptrdiff_t>(names.size())) << p;

    EXPECT_TRUE(WaitUntil([&] { return AutoRowInk() > rowBefore + 40; }, 30s))
        << "the automatic-trading row stays empty\n"
        << ov2->Log();
    EXPECT_TRUE(desk->Orders().empty());  // 9,900 ~ 10,000 is far below the market
    EXPECT_EQ(EngineRules(6).size(), 1u);
}

// A stop typed without its sign and confirmed with Enter in "자동매매설정": the engine is given the
// stop below the price (the sign rule runs on OK, not only when the edit loses the focus), and the
// popup opened again on the registration shows the same.
TEST_F(StrategyRoad, EnterConfirmsAStopWithItsSignAndTheReopenedPopupShowsIt)
{
    feed->Stop();
    auto ov2 = Start();
    const int rowBefore = AutoRowInk();
    const QString popup = OpenPopup();
    ASSERT_FALSE(popup.isEmpty());
    ASSERT_TRUE(desktop->Click(popup, {"170", "289"}));  // the stop edit
    ASSERT_TRUE(desktop->Keys(popup, {"ctrl+a"}));
    ASSERT_TRUE(desktop->Type(popup, "2.5"));
    desktop->Shot(popup, ScreenshotFile("strategy-road-stop-typed.png"));
    Close(popup, "Return");
    ASSERT_TRUE(WaitUntil([&] { return !EngineRules(6).empty(); }, 30s)) << ov2->Log();
    const std::string sent = EngineRules(6).front();
    EXPECT_EQ(RelayServer::Tag(sent, "CUT"), "-2.50") << sent;
    EXPECT_EQ(RelayServer::Tag(sent, "TARGET"), "3.00") << sent;
    ASSERT_TRUE(WaitUntil([&] { return AutoRowInk() > rowBefore + 40; }, 30s)) << ov2->Log();
    const QString again = OpenPopup();
    ASSERT_FALSE(again.isEmpty());
    desktop->Shot(again, ScreenshotFile("strategy-road-auto-reopened.png"));
    Close(again, "Escape");
    EXPECT_EQ(EngineRules(6).size(), 1u);
}

// A range at the market's price: once a trade at the range's top reaches the engine through the
// broker's feed, the engine asks what the money buys and buys at ovsim's broker.
TEST_F(StrategyRoad, TheEngineBuysOnceThePriceIsInTheRange)
{
    // The market stands still and the trade comes from the test: the market's walk would reach
    // the range, or fall below it (which drops the trade), at a time that depends on how long the
    // login took.
    feed->Stop();
    auto ov2 = Start();
    Close(OpenPopup(), "Return");
    ASSERT_TRUE(WaitUntil([&] { return !EngineRules(6).empty(); }, 30s)) << ov2->Log();
    const std::string p = EngineRules(6).front();
    const int high = std::atoi(RelayServer::Tag(p, "BPRC").value_or("0").c_str());
    const int low = std::atoi(RelayServer::Tag(p, "APRC").value_or("0").c_str());
    ASSERT_GT(high, 0) << p;
    ASSERT_GE(high, low) << p;
    // The trade goes out once the engine watches the stock's feed at the broker.
    ASSERT_TRUE(WaitUntil([&] { return desk->SendQuote({.code = "005930", .price = high}); }, 30s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil([&] { return !desk->Orders().empty(); }, 90s)) << p << "\n" << ov2->Log();
    const SimOrderDesk::Order order = desk->Orders().front();
    EXPECT_EQ(order.code, "005930");
    EXPECT_EQ(order.side, '2');
    EXPECT_LE(order.price, high);
    EXPECT_GT(order.qty, 0);
}

// 10 shares in two splits ("횟수 2", "1회 약 5주" in the popup): the relay stores the unit the popup
// shows, so the engine buys two market orders of 5, a second apart, once the price is in range.
TEST_F(StrategyRoad, ATenShareBuyInTwoSplitsPlacesTwoOrdersOfFive)
{
    feed->Stop();  // the trade comes from the test, as above
    settings += " CNT=2 SEC=1";
    auto ov2 = Start();
    ASSERT_TRUE(desktop->Click(window, Desktop::Panel(110, 77)));  // the panel's quantity
    ASSERT_TRUE(desktop->Keys(window, {"ctrl+a"}));
    ASSERT_TRUE(desktop->Type(window, "10"));
    const QString popup = OpenPopup();
    ASSERT_FALSE(popup.isEmpty());
    desktop->Shot(popup, ScreenshotFile("strategy-road-two-splits.png"));
    Close(popup, "Return");
    ASSERT_TRUE(WaitUntil([&] { return !EngineRules(6).empty(); }, 30s)) << ov2->Log();
    const std::string p = EngineRules(6).front();
    ASSERT_EQ(RelayServer::Tag(p, "QTY"), "10") << p;
    ASSERT_EQ(RelayServer::Tag(p, "CNT"), "2") << p;
    const int high = std::atoi(RelayServer::Tag(p, "BPRC").value_or("0").c_str());
    ASSERT_GT(high, 0) << p;
    ASSERT_TRUE(WaitUntil([&] { return desk->SendQuote({.code = "005930", .price = high}); }, 30s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil([&] { return desk->Orders().size() >= 2; }, 90s)) << desk->Orders().size() << " orders\n"
                                                                            << ov2->Log();
    std::this_thread::sleep_for(3s);  // nothing more comes
    const auto orders = desk->Orders();
    ASSERT_EQ(orders.size(), 2u);
    for (const auto& o : orders) {
        EXPECT_EQ(o.code, "005930");
        EXPECT_EQ(o.side, '2');
        EXPECT_EQ(o.qty, 5);
    }
}

// "종가매매" for the book's stock: one close-price registration at the engine, and its row fills.
TEST_F(StrategyRoad, AClosePriceTradeReachesTheEngineAndTheList)
{
    auto ov2 = Start();
    const int rowBefore = CloseRowInk();
    ASSERT_GE(rowBefore, 0);
    CancelThenConfirm(Desktop::Panel(39, 355), "strategy-road-close-popup.png");
    ASSERT_TRUE(WaitUntil([&] { return !EngineRules(7).empty(); }, 30s)) << ov2->Log();
    const auto sent = EngineRules(7);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(RelayServer::Tag(sent.front(), "PROC"), "1") << sent.front();
    EXPECT_EQ(RelayServer::Tag(sent.front(), "SHCODE"), "005930") << sent.front();
    EXPECT_GT(std::atoi(RelayServer::Tag(sent.front(), "QTY").value_or("0").c_str()), 0) << sent.front();
    EXPECT_TRUE(WaitUntil([&] { return CloseRowInk() > rowBefore + 40; }, 30s)) << "the close-price row stays empty\n"
                                                                                << ov2->Log();
    EXPECT_EQ(EngineRules(7).size(), 1u);
}

// The book's menu without a holding offers only "알람가설정" and "매매전략" is greyed: the alarm at
// the best bid reaches ovsim's relay as 3010, and once ovsim's market trades at that price the
// view announces it (the log line, its 3022 and the frame's alarm, IDX 3010).
TEST_F(StrategyRoad, AnAlarmFromTheBooksMenuIsRaisedWhenTheMarketTradesAtIt)
{
    // The market is stepped by the test from where it stood at the start, so the walk reaches the
    // clicked bid within a few minutes of market time however long the login took (running on
    // its own clock, it may have left that price for good by the time of the click).
    feed->Stop();
    auto ov2 = Start();
    ASSERT_FALSE(desktop->OpenMenu(window, Desktop::Book(173, 20 * 20 + 10), "3").isEmpty()) << "no menu";
    ASSERT_TRUE(desktop->Xdo({"key", "Down", "Return"}));
    ASSERT_TRUE(WaitUiKind(3010, 1, 30s)) << ov2->Log();
    const auto sent = UiPackets();
    const std::string alarm = sent[Find(sent, 3010)].text;
    EXPECT_EQ(RelayServer::Tag(alarm, "SHCODE"), "005930") << alarm;
    const std::string price = RelayServer::Tag(alarm, "VV").value_or("");
    ASSERT_GT(std::atoi(price.c_str()), 0) << alarm;
    EXPECT_TRUE(ov2->WaitSaid("알람가 ", 10s)) << ov2->Log();

    // Ten times the market's pace: a market minute in some six seconds.
    EXPECT_TRUE(WaitUntil(
        [&] {
            feed->Advance(10);
            return ov2->Said("alarm 3010");
        },
        120s))
        << "the market never traded at " << price << "\n"
        << ov2->Log();
    EXPECT_TRUE(ov2->Said("[알람도착] 삼성전자 알람가 : ")) << ov2->Log();
    EXPECT_TRUE(WaitUiKind(3022, 1, 10s)) << ov2->Log();
}

// The demo's holding of the book's stock, with its stored sell strategy (target 3 %, stop -3 %).
class HeldStrategyRoad : public StrategyRoad {
protected:
    void PrepareBroker() override
    {
        StrategyRoad::PrepareBroker();
        desk->Hold("005930", 35, 72000);
    }
    // OV2 with the holding shown in the buy panel.
    std::unique_ptr<Ov2> StartHeld()
    {
        auto ov2 = Start();
        EXPECT_TRUE(WaitUntil([&] { return HoldingInk() > 15; }, 40s)) << "no holding in the buy panel\n" << ov2->Log();
        EXPECT_TRUE(WaitUntil([&] { return StrategyRowInk() > 15; }, 20s)) << "no strategy row\n" << ov2->Log();
        return ov2;
    }
};

// "매매전략" of the holding: Escape sends nothing, OK sends the stored strategy's change. (The
// balance grid's menu on the holding's row is pictured on the way.)
TEST_F(HeldStrategyRoad, TheHoldingsStrategyReachesTheEngine)
{
    // The market stands still: its walk passes the holding's stop line (-3 %) two minutes after
    // the start, and on a slow machine the engine's sale would take the holding away mid-test.
    feed->Stop();
    auto ov2 = StartHeld();
    // The balance grid's first row.
    if (const QString menu = desktop->OpenMenu(window, {"721", "594"}, "3"); !menu.isEmpty()) {
        desktop->Shot("root", ScreenshotFile("grid-menu.png"));
        ASSERT_TRUE(desktop->Xdo({"key", "Escape"}));
        ASSERT_TRUE(WaitUntil([&] { return !desktop->Shows(menu); }, 20s)) << "the menu stays";
    } else {
        ADD_FAILURE() << "no menu on the balance grid";
    }
    CancelThenConfirm(Desktop::Panel(39, 269), "strategy-road-holding-popup.png");
    ASSERT_TRUE(WaitUntil([&] { return !EngineRules(5).empty(); }, 30s)) << ov2->Log();
    const auto sent = EngineRules(5);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(RelayServer::Tag(sent.front(), "PROC"), "2") << sent.front();
    EXPECT_EQ(RelayServer::Tag(sent.front(), "SEQNO"), "7") << sent.front();
    EXPECT_EQ(RelayServer::Tag(sent.front(), "SHCODE"), "005930") << sent.front();
    EXPECT_EQ(RelayServer::Tag(sent.front(), "TARGET"), "3.00") << sent.front();
    EXPECT_EQ(RelayServer::Tag(sent.front(), "CUT"), "-3.00") << sent.front();
}

// The book's menu on a bid row below the price: "손절가설정" (the menu's third enabled entry, after
// "알람가설정" and "보유가설정") sends the stop line as the percent from the holding's price, and
// the book draws the stop marker among the bids, where none was.
TEST_F(HeldStrategyRoad, AStopLineFromTheBooksMenuReachesTheEngineAndTheBook)
{
    feed->Stop();  // the market stands still: the book's rows keep their prices
    auto ov2 = StartHeld();
    const QImage before = desktop->Shot(window, ScreenshotFile("book-line-before.png"));
    const MarketQuote q = feed->Model().Quote(feed->Model().Find("005930"));
    constexpr int row = 25;  // the sixth bid
    ASSERT_FALSE(desktop->OpenMenu(window, Desktop::Book(173, row * 20 + 10), "3").isEmpty()) << "no menu";
    desktop->Shot("root", ScreenshotFile("book-menu.png"));
    ASSERT_TRUE(desktop->Xdo({"key", "Down", "Down", "Down", "Return"}));
    ASSERT_TRUE(WaitUntil([&] { return !EngineRules(5).empty(); }, 30s)) << ov2->Log();
    const std::string p = EngineRules(5).front();
    const int clicked = q.bidPrices[row - 20];
    char cut[32];
    std::snprintf(cut, sizeof cut, "%.2f", double(clicked - 72000) * 100.0 / 72000.0);
    EXPECT_EQ(RelayServer::Tag(p, "PROC"), "2") << p;
    EXPECT_EQ(RelayServer::Tag(p, "SEQNO"), "7") << p;
    EXPECT_EQ(RelayServer::Tag(p, "CUT"), cut) << p;
    EXPECT_EQ(RelayServer::Tag(p, "TARGET"), "3.00") << p;
    // The stop marker among the bids (x from 200 to 250 of the book), where none was before.
    const auto markerChange = [&] {
        const QImage now = desktop->Shot(window, ScreenshotFile("book-line-after.png"));
        int changed = 0;
        for (int y = 20 * 20; y < 40 * 20; ++y)
            for (int x = 200; x < 250; ++x) {
                const QStringList at = Desktop::Book(x, y);
                changed += now.pixel(at[0].toInt(), at[1].toInt()) != before.pixel(at[0].toInt(), at[1].toInt());
            }
        return changed;
    };
    EXPECT_TRUE(WaitUntil([&] { return markerChange() > 30; }, 30s)) << "no stop marker\n" << ov2->Log();
    EXPECT_EQ(EngineRules(5).size(), 1u);
}

}  // namespace
