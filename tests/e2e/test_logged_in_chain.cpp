// The logged-in start chain with every real program: OV2 starts the real OVE1, which logs in at
// ovsim's broker by itself with a saved login (its passwords in a keyring of the run's own D-Bus
// session, the demo user's certificate issued by the simulated broker), while ovsim's relay
// server and broker play the market. At the relay, the user interface's session then carries the
// requests of the engine's login in their order: the index subscription, the category request,
// the consent query, and the notice request 3 s later; again after the relay drops the session.
// The index pane shows the market's indexes once the engine has logged in; the order entry's
// default stock becomes current through the market's snapshot and fills the order book, which
// follows the market's levels and hands a clicked price to the order entry.
#include <gtest/gtest.h>

#include <QImage>

#include "tests/e2e/LoggedInChain.h"

namespace {

using namespace e2e;

TEST_F(LoggedInChain, TheRealEngineLogsInAndTheRequestsFollowInOrder)
{
    auto ov2 = StartOv2();
    ASSERT_TRUE(WaitUiKind(4000, 1, 90s)) << ov2->Log();
    // The engine logged in at the broker with the user's certificate, and on at the relay.
    EXPECT_TRUE(login->SignatureVerified());
    const auto all = relay->Packets();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const Received& r) {
        return RelayServer::Kind(r.text) == 5001 && RelayServer::Tag(r.text, "SF") == "OVE1";
    }));
    // OV2 asked the engine (1001) until it answered that it is logged in; that answer started
    // the engine-ready step once.
    EXPECT_TRUE(ov2->Said("1001 sent to the engine"));
    EXPECT_EQ(ov2->Count("log 2 오르반트레이더를 시작합니다."), 1u) << ov2->Log();

    const auto packets = UiPackets();
    auto at = [&](int kind, std::size_t from = 0) { return Find(packets, kind, from); };
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(RelayServer::Kind(packets.front().text), 1);
    const std::size_t index = at(3021);
    ASSERT_LT(index, packets.size()) << ov2->Log();
    EXPECT_EQ(RelayServer::Tag(packets[index].text, "UPCODES"), "001|301");
    const std::size_t category = at(3014, index);
    const std::size_t consent = at(8007, category);
    const std::size_t notice = at(4000, consent);
    ASSERT_LT(notice, packets.size()) << ov2->Log();
    EXPECT_EQ(RelayServer::Tag(packets[category].text, "IDX"), "3009");
    EXPECT_GE(packets[notice].atMs - packets[index].atMs, 3800);  // 4 s, timers up to 5 % early
    // The step ran once, though the engine reported its verified account on its own and again in
    // answer to a hello sent while it was logging in. (8007 also goes out on the frame's consent
    // timer, so only the index subscription is counted.)
    const auto kinds = UiKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 3021), 1);

    // The order entry chose its default stock: the snapshot request, whose answer from the
    // market makes 삼성전자 current; the chart pane opens on its stock tile, which asks for no bars.
    ASSERT_TRUE(ov2->WaitSaid("stock 005930 current, chart page 4")) << ov2->Log();
    const auto later = UiPackets();
    const std::size_t snapshot = Find(later, 3003);
    ASSERT_LT(snapshot, later.size());
    const std::string& request = later[snapshot].text;
    EXPECT_EQ(request, "<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE></P_SHOCODE><MARKET>1</MARKET>"
                       "<SOC>1</SOC><PXR>1</PXR></PKT>");
    EXPECT_EQ(Find(later, 3011, snapshot), later.size());

    // The relay server drops the sessions: OV2 logs in again, attaches the engine again, and the
    // engine's answer to the new hello renews the subscriptions in the new session.
    // The step's packets are waited for in the new session: the frame's consent timer sends 8007
    // on its own minute, which can fall before the step.
    const int first = packets.front().session;
    relay->CloseSessions();
    ASSERT_TRUE(WaitUntil([&] { return UiPackets().front().session != first; }, 40s)) << ov2->Log();
    const auto renewed = [&] {
        const auto again = UiKinds();
        const auto index2 = std::find(again.begin(), again.end(), 3021);
        const auto category2 = std::find(index2, again.end(), 3014);
        return category2 != again.end() && std::find(category2, again.end(), 8007) != again.end();
    };
    ASSERT_TRUE(WaitUntil(renewed, 40s)) << "no 3021, 3014 and 8007 in the new session\n" << ov2->Log();
    EXPECT_EQ(ov2->Count("log 2 오르반트레이더를 시작합니다."), 2u) << ov2->Log();
}

// Under Xvfb: once the engine has logged in, the index pane at the left of the status band draws
// the market's index (its value, change and rate in the sign's colour, then the field with
// separators), not only its empty field.
TEST_F(LoggedInChain, TheIndexPaneShowsTheMarketsIndexAfterTheEnginesLogin)
{
    Xvfb x;
    ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
    const fs::path shot = ScreenshotFile("ov2-logged-in.png");
    // The pane steps every 5 s: 7 s after the subscription it has drawn an index quote.
    auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"},
                         {"DISPLAY", x.Display()},
                         {"OV2_SCREENSHOT", QString::fromStdString(shot.string())},
                         {"OV2_SCREENSHOT_MS", "7000"}});
    ASSERT_TRUE(ov2->WaitSaid("screenshot saved", 90s)) << ov2->Log();
    const QImage image = ViewOf(QImage(QString::fromStdString(shot.string())));
    ASSERT_FALSE(image.isNull());
    const int ink = IndexPaneInk(image);
    EXPECT_GT(ink, 150) << "the index pane drew no text";
    // The default stock is current: the band's header shows its name, code and price (text
    // darker than the band's beige, left of x 486).
    int header = 0;
    for (int y = 33; y < 55; ++y)
        for (int x = 10; x < 486; ++x)
            header += image.pixelColor(x, y).lightness() < 110;
    EXPECT_GT(header, 150) << "no stock header";
}

// Under Xvfb: the default stock is asked for once with the tags the relay expects; its snapshot
// fills the book with the market's ladder (prices drawn in both halves of the price column), the
// book follows the market's level updates (the ladder's pixels change), and a click on the best
// ask hands a price on the stock's ticks to the order entry.
TEST_F(LoggedInChain, TheDefaultStockFillsTheBookWhichFollowsTheMarketAndHandsAClickedPriceOn)
{
    Xvfb x;
    ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
    auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}});
    ASSERT_TRUE(WaitUiKind(3003, 1, 90s)) << ov2->Log();
    // The book's price column (x 142-204 of the view, the frame's border of 4 around it) in the
    // ask half and in the bid half: ink of the prices' colours.
    const auto grab = [&](const std::string& name) {
        const fs::path file = ScreenshotFile(name);
        QProcess import;
        import.start("import", {"-display", x.Display(), "-window", "root", QString::fromStdString(file.string())});
        import.waitForFinished(20000);
        return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    };
    const auto ink = [](const QImage& screen, int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 4 + 150; x < 4 + 202; ++x) {
                const QColor c = screen.pixelColor(x, y);
                n += (c.red() > 150 && c.green() < 100 && c.blue() < 100) ||
                     (c.blue() > 150 && c.red() < 100 && c.green() < 100);
            }
        return n;
    };
    QImage first;
    ASSERT_TRUE(WaitUntil(
        [&] {
            first = grab("book-1.png");
            return !first.isNull() && ink(first, 4 + 62, 4 + 62 + 400) > 100 && ink(first, 4 + 462, 4 + 62 + 800) > 100;
        },
        30s))
        << ov2->Log();
    const QRect ladder(4, 4 + 62, 349, 800);
    ASSERT_TRUE(WaitUntil([&] { return grab("book-2.png").copy(ladder) != first.copy(ladder); }, 30s))
        << "the book did not follow the market";

    const auto sent = UiPackets();
    std::vector<std::string> asks;
    for (const auto& r : sent)
        if (RelayServer::Kind(r.text) == 3003)
            asks.push_back(r.text);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0], "<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE></P_SHOCODE><MARKET>1</MARKET>"
                       "<SOC>1</SOC><PXR>1</PXR></PKT>");

    // The best ask is display row 19 of the book, the frame at the screen's origin.
    QProcess click;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.Display());
    click.setProcessEnvironment(env);
    click.start("xdotool",
                {"mousemove", QString::number(4 + 170), QString::number(4 + 62 + 19 * 20 + 10), "click", "1"});
    click.waitForFinished(10000);
    ASSERT_TRUE(ov2->WaitSaid("order book price ", 20s)) << ov2->Log();
    const std::string log = ov2->Log();
    const std::size_t at = log.find("order book price ") + std::string("order book price ").size();
    const int price = std::atoi(log.c_str() + at);
    const MarketStock& samsung = feed->Model().Stocks()[std::size_t(feed->Model().Find("005930"))];
    EXPECT_TRUE(samsung.OnTick(price)) << price;
    EXPECT_GE(price, samsung.lowerLimit);
    EXPECT_LE(price, samsung.upperLimit);
}

}  // namespace
