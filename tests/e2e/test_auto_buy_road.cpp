// Automatic buys with every real program, under Xvfb, the market trading: the member's stored
// automatic trades (the relay's fixtures of the test's own) buy one share of 삼성전자, a stock of
// the signal list, and one of SK하이닉스, outside it, once each range holds the ask; the engine
// watches both stocks, so both act. Each buy is a market order that ovsim's exchange fills at the
// book's ask, never at 0 won. The holding each buy creates carries the automatic trade's sell
// rule: the relay numbers the new rule apart from the automatic trade, the engine links it to the
// holding and the buy panel shows it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "tests/e2e/Desktop.h"
#include "tests/e2e/LoggedInChain.h"

namespace {

using namespace e2e;

class AutoBuyRoad : public LoggedInChain {
protected:
    void SetUp() override
    {
        // The member's fixtures without sell rules and with two automatic trades of one share each,
        // ranges over the whole day's limits: 41 buys 삼성전자 (stop -3 %, target 5 %), 42 SK하이닉스 (stop -4 %,
        // target 6 %), each in four splits of 30 s, as a user registers them.
        relayData = fs::temp_directory_path() / ("auto-buy-relay-" + std::to_string(::getpid()));
        fs::remove_all(relayData);
        fs::copy(fs::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/relay", relayData, fs::copy_options::recursive);
        std::ofstream(relayData / "1234" / "STG.txt");  // no sell rule yet: each buy registers one
        std::ofstream(relayData / "1234" / "AUTO.txt") << autoTrades;
        LoggedInChain::SetUp();
    }
    void PrepareBroker() override
    {
        OpenDesk().SetFillDelay(300);
        orderable = std::make_unique<SimOrderableQuantity>(*script);
        orderable->FollowCash([this] { return desk->Buyable(); });
    }
    void TearDown() override
    {
        LoggedInChain::TearDown();
        fs::remove_all(relayData);
    }
    // The buy panel's strategy row of the book's stock (삼성전자): its holding's sell rule.
    int StrategyRowInk(const std::string& name)
    {
        return Desktop::Ink(desktop->Shot(window, ScreenshotFile(name)), Desktop::Panel(73, 262),
                            Desktop::Panel(339, 278));
    }
    // The packets of kind `gbn` with `tag` = `value` that the relay got.
    std::vector<std::string> RelayGot(const std::string& gbn, const std::string& tag, const std::string& value) const
    {
        std::vector<std::string> out;
        for (const auto& p : relay->Packets())
            if (RelayServer::Tag(p.text, "GBN") == gbn && RelayServer::Tag(p.text, tag) == value)
                out.push_back(p.text);
        return out;
    }

    // What the relay got from the engine about a stock's strategies, a line each.
    std::string RelayTrail(const std::string& code) const
    {
        std::string out;
        for (const auto& p : RelayGot("1006", "SHCODE", code))
            out += p + "\n";
        return out;
    }

    // OV2 on a display of the test's own, started and showing its main window (`window`).
    std::unique_ptr<Ov2> StartOnDisplay()
    {
        xvfb = std::make_unique<Xvfb>();
        EXPECT_TRUE(xvfb->Ready()) << "Xvfb did not start";
        desktop = std::make_unique<Desktop>(xvfb->Display());
        auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", xvfb->Display()}});
        EXPECT_TRUE(ov2->WaitSaid("log 2 오르반트레이더를 시작합니다.", 90s)) << ov2->Log();
        EXPECT_TRUE(WaitUntil([&] { return !(window = desktop->MainWindow()).isEmpty(); }, 30s));
        return ov2;
    }

    // The member's automatic trades, a relay line each.
    std::string autoTrades = "41|x|005930|00|50100|92900|1|1|1|1|0|-3|5|0|2|4|30|50\n"
                             "42|x|000660|00|87500|162500|1|1|1|1|0|-4|6|0|2|4|30|50\n";
    std::unique_ptr<Xvfb> xvfb;
    std::unique_ptr<Desktop> desktop;
    QString window;
};

TEST_F(AutoBuyRoad, BothStocksAreBoughtAtTheBooksPriceAndEachHoldingCarriesItsSellRule)
{
    auto ov2 = StartOnDisplay();
    ASSERT_FALSE(window.isEmpty()) << ov2->Log();

    // Both automatic trades buy: one market order each, SK하이닉스 too, though outside the list.
    const auto bought = [&](const std::string& code) {
        for (const auto& o : desk->Orders())
            if (o.code == code && o.side == '2')
                return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return bought("005930") && bought("000660"); }, 90s))
        << desk->Orders().size() << " orders\n"
        << ov2->Log();
    for (const auto& o : desk->Orders()) {
        EXPECT_EQ(o.hocode, "03") << o.code;
        EXPECT_EQ(o.qty, 1) << o.code;
    }

    // Each fills at a price the book offered: on the stock's tick, inside its limits, never 0.
    ASSERT_TRUE(WaitUntil([&] { return desk->Fills().size() == 2; }, 30s)) << ov2->Log();
    for (const auto& f : desk->Fills()) {
        const auto& orders = desk->Orders();
        const auto o =
            std::find_if(orders.begin(), orders.end(), [&](const auto& x) { return x.orderNo == f.orderNo; });
        ASSERT_NE(o, orders.end());
        const MarketStock& s = feed->Model().Stocks()[std::size_t(feed->Model().Find(o->code))];
        EXPECT_TRUE(s.OnTick(f.price)) << o->code << " filled at " << f.price;
        EXPECT_GE(f.price, s.lowerLimit) << o->code;
        EXPECT_LE(f.price, s.upperLimit) << o->code;
    }
    EXPECT_TRUE(ov2->WaitSaid("[매수체결] 삼성전자 , ", 30s)) << ov2->Log();
    EXPECT_FALSE(ov2->Said(" , 0원,")) << ov2->Log();

    // Each buy registered its holding's sell rule with the buy's settings; the relay numbered it
    // apart from the automatic trade, and the engine linked it to the new holding (its quantity
    // follows the holding's).
    for (const auto& [code, cut, autoSeq] :
         {std::tuple<std::string, std::string, std::string>{"005930", "-3.00", "41"}, {"000660", "-4.00", "42"}}) {
        SCOPED_TRACE(code);
        std::string seq;
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (const auto& p : RelayGot("1006", "SHCODE", code))
                    if (RelayServer::Tag(p, "IDX") == "5" && RelayServer::Tag(p, "PROC") == "1")
                        return RelayServer::Tag(p, "CUT") == cut;
                return false;
            },
            30s))
            << ov2->Log();
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (const auto& p : RelayGot("1006", "SHCODE", code))
                    if (RelayServer::Tag(p, "IDX") == "5" && RelayServer::Tag(p, "PROC") == "6" &&
                        RelayServer::Tag(p, "QTY") == "1")
                        seq = RelayServer::Tag(p, "SEQNO").value_or("");
                return !seq.empty();
            },
            60s))
            << "the engine did not link the new holding to its rule\n"
            << RelayTrail(code) << ov2->Log();
        EXPECT_NE(seq, autoSeq) << "the rule has a number of its own";
        EXPECT_GE(std::atoi(seq.c_str()), 1001);
    }

    // On screen: the buy panel's strategy row of 삼성전자 shows the holding's rule.
    EXPECT_TRUE(WaitUntil([&] { return StrategyRowInk("auto-buy-holding-rule.png") > 40; }, 30s))
        << "no sell rule in the buy panel: " << StrategyRowInk("auto-buy-holding-rule.png") << "\n"
        << ov2->Log();
    EXPECT_FALSE(ov2->Said("exit popup")) << ov2->Log();
}

// One automatic trade of ten 삼성전자 shares in two buys of five, the second far off (999 s): the
// buy panel's counter ("0/10주") reads "5/10주" as soon as the first five are bought, whatever list
// the balance pane shows, not when a list answer happens to come (it stood at "0/10주" for 17 s
// while 보유정보 showed 5주).
class AutoBuyCounter : public AutoBuyRoad {
protected:
    AutoBuyCounter() { autoTrades = "51|x|005930|00|50100|60000|2|999|10|5|0|-3|5|0|2|4|30|50\n"; }
    // The counter's cell of the buy panel's automatic-trading row, to the panel's right edge.
    QImage Counter(const std::string& name)
    {
        const QImage shot = desktop->Shot(window, ScreenshotFile(name));
        const QStringList from = Desktop::Panel(211, 320), to = Desktop::Panel(272, 336);
        return shot.isNull() ? shot
                             : shot.copy(QRect(QPoint(from[0].toInt(), from[1].toInt()),
                                               QPoint(to[0].toInt() - 1, to[1].toInt() - 1)));
    }
    static int CounterInk(const QImage& cell)
    {
        return cell.isNull() ? -1 : Desktop::Ink(cell, {"0", "0"}, {"61", "16"});
    }
};

TEST_F(AutoBuyCounter, TheBuyPanelCountsEachBuyAsItIsMade)
{
    // 삼성전자 stands at 70,000, its ask above the range's top: nothing is bought yet.
    feed->Hold("005930", true);
    ASSERT_TRUE(feed->Place("005930", 70000, 70100, 70000, 0, 0));
    auto ov2 = StartOnDisplay();
    ASSERT_FALSE(window.isEmpty()) << ov2->Log();
    ASSERT_TRUE(ov2->WaitSaid("notice shown: ", 60s)) << ov2->Log();
    desktop->Xdo({"key", "Escape"});
    // The balance pane's 자동매매 tab reads the automatic trades; the buy panel's row shows
    // "0/10주". Then the pane goes back to 계좌잔고.
    ASSERT_TRUE(desktop->Click(window, Desktop::View(744, 497)));
    QImage none;
    ASSERT_TRUE(WaitUntil([&] { return CounterInk(none = Counter("auto-buy-counter-none.png")) > 20; }, 40s))
        << "no automatic-trading row for 삼성전자\n"
        << ov2->Log();
    ASSERT_TRUE(desktop->Click(window, Desktop::View(668, 497)));
    std::this_thread::sleep_for(1500ms);  // the panel draws its rows anew every second
    none = Counter("auto-buy-counter-none.png");
    ASSERT_GT(CounterInk(none), 20);
    ASSERT_TRUE(desk->Orders().empty());

    // The ask comes into the range: the engine buys five at the market.
    ASSERT_TRUE(feed->Place("005930", 59900, 60000, 59900, 0, 0));
    ASSERT_TRUE(WaitUntil([&] { return desk->Fills().size() == 1; }, 60s)) << ov2->Log();
    ASSERT_EQ(desk->Orders().size(), 1u);
    EXPECT_EQ(desk->Orders().front().qty, 5);
    QImage five;
    EXPECT_TRUE(
        WaitUntil([&] { return (five = Counter("auto-buy-counter-five.png")) != none && CounterInk(five) > 20; }, 5s))
        << "the counter stays as before the buy\n"
        << ov2->Log();
    EXPECT_EQ(desk->Orders().size(), 1u) << "the second buy waits its interval";
}

}  // namespace
