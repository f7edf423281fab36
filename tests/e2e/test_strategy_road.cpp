// The buy panel's automatic trade with every real program, under Xvfb, driven as a user drives
// it: "자동매수" opens the automatic-trading popup for the book's stock; Escape closes it with
// nothing sent, OK hands the registration to the engine, which takes it over (ovsim's relay records
// the engine's command and pushes the change back to it) and the buy panel's row shows it; the
// engine buys at ovsim's broker once the price is in the range. The other strategies' roads are in
// test_strategy_market_road.cpp and test_strategy_held_road.cpp.
#include <gtest/gtest.h>

#include "tests/e2e/StrategyRoad.h"

namespace {

using namespace e2e;
using namespace e2e::strategy;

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

}  // namespace
