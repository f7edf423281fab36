// Automatic buys with every real program, under Xvfb, the market trading: the member's stored
// automatic trades (the relay's fixtures of the test's own) buy one share of 삼성전자, a stock of
// the signal list, and one of SK하이닉스, outside it, once each range holds the ask; the engine
// watches both stocks, so both act. Each buy is a market order that ovsim's exchange fills at the
// book's ask, never at 0 won. The holding each buy creates carries the automatic trade's sell
// rule: the relay numbers the new rule apart from the automatic trade, the engine links it to the
// holding and the buy panel shows it.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/e2e/Desktop.h"
#include "tests/e2e/LoggedInChain.h"

namespace {

using namespace e2e;

class AutoBuyRoad : public LoggedInChain {
protected:
    void SetUp() override
    {
        // The member's fixtures without sell rules and with two automatic trades of one share each,
        // ranges over the whole day's limits: 41 buys 삼성전자 (stop -3 %, target 5 %), 42 SK하이닉스 (stop -4 %, target
        // 6 %), each in four splits of 30 s, as a user registers them.
        relayData = fs::temp_directory_path() / ("auto-buy-relay-" + std::to_string(::getpid()));
        fs::remove_all(relayData);
        fs::copy(fs::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/relay", relayData, fs::copy_options::recursive);
        std::ofstream(relayData / "1234" / "STG.txt");  // no sell rule yet: each buy registers one
        std::ofstream(relayData / "1234" / "AUTO.txt") << "41|x|005930|00|50100|92900|1|1|1|1|0|-3|5|0|2|4|30|50\n"
                                                          "42|x|000660|00|87500|162500|1|1|1|1|0|-4|6|0|2|4|30|50\n";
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

    std::unique_ptr<Xvfb> xvfb;
    std::unique_ptr<Desktop> desktop;
    QString window;
};

TEST_F(AutoBuyRoad, BothStocksAreBoughtAtTheBooksPriceAndEachHoldingCarriesItsSellRule)
{
    xvfb = std::make_unique<Xvfb>();
    ASSERT_TRUE(xvfb->Ready()) << "Xvfb did not start";
    desktop = std::make_unique<Desktop>(xvfb->Display());
    auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", xvfb->Display()}});
    ASSERT_TRUE(ov2->WaitSaid("log 2 오르반트레이더를 시작합니다.", 90s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil([&] { return !(window = desktop->MainWindow()).isEmpty(); }, 30s));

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
        const auto o = std::find_if(orders.begin(), orders.end(), [&](const auto& x) { return x.orderNo == f.orderNo; });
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
    for (const auto& [code, cut, autoSeq] : {std::tuple<std::string, std::string, std::string>{"005930", "-3.00", "41"},
                                             {"000660", "-4.00", "42"}}) {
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

}  // namespace
