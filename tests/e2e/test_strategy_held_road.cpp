// The strategies of a held stock, with every real program under Xvfb: "매매전략" of the holding
// sends the stored strategy's change to the engine, and the book's menu sets the holding's stop
// line at a clicked price, whose command reaches the engine and whose marker the book draws at that
// row.
#include <gtest/gtest.h>

#include "tests/e2e/StrategyRoad.h"

namespace {

using namespace e2e;
using namespace e2e::strategy;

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
