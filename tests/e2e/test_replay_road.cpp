// The replay player with every real program under Xvfb, driven as a user drives it: with the
// order book's stock (005930) current, the main view's player button (호가플레이어) opens the
// player "역상플레이", which asks ovsim's relay for the stock's information (3001) and its day and
// minute charts (3011, ids 3 and 4, 1200 bars each), downloads the day's replay page from ovsim's
// web server and plays it in its book. A stock typed into the player's code picker while the
// server fails leaves the player able to load the next one; a stock switched while another's day
// is still downloading never shows the older day.
#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "sim/relay/RelayReplay.h"
#include "sim/web/ReplayPages.h"
#include "sim/web/WebServer.h"
#include "tests/e2e/DesktopChain.h"

namespace {

using namespace e2e;

class ReplayRoad : public DesktopChain {
protected:
    void SetUp() override
    {
        DesktopChain::SetUp();
        if (HasFatalFailure())
            return;
        // ovsim's web server with the replay pages, named in the settings as the replay server;
        // the relay answers the player's stock information.
        fs::create_directories(folder / "web");
        web = std::make_unique<WebServer>(WebOptions{.port = 0, .dataFolder = folder / "web"});
        MarketConfig market;
        market.rate = 50;
        ReplayPages::Install(*web, market);
        std::ofstream(folder / "ovtrader.ini", std::ios::app) << "[web]\nReplayUrl=" << web->Origin() << "/\n";
        replay = std::make_unique<RelayReplay>(*relay, market);
    }
    void TearDown() override
    {
        replay.reset();
        DesktopChain::TearDown();
        web.reset();
    }

    // The packets of `kind` the user interface sent; with a tag, only those that carry it.
    std::vector<std::string> Sent(int kind, const char* tag = nullptr, const char* value = nullptr) const
    {
        std::vector<std::string> out;
        for (const auto& r : UiPackets())
            if (RelayServer::Kind(r.text) == kind && (!tag || RelayServer::Tag(r.text, tag) == value))
                out.push_back(r.text);
        return out;
    }
    std::vector<std::string> ReplayTargets() const
    {
        std::vector<std::string> out;
        for (const auto& r : web->Requests())
            if (r.path == ReplayPages::kPath)
                out.push_back(r.target);
        return out;
    }
    QImage Screen(const std::string& name)
    {
        const fs::path file = ScreenshotFile(name);
        QProcess import;
        import.start("import", {"-display", display, "-window", "root", QString::fromStdString(file.string())});
        import.waitForFinished(20000);
        return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    }
    // Text pixels in the price cells of the best ask and the best bid (the frame's picture: its
    // 4-pixel border, the 22-pixel title bar, the player's 30-pixel header above the book). An
    // empty level draws none.
    static int BestLevelInk(const QImage& frame)
    {
        constexpr int top = 4 + 22 + 30, left = 4;
        int ink = 0;
        const std::pair<int, QColor> cells[] = {{18 * 19 + 1, QColor(215, 235, 246)},
                                                {18 * 20 + 2, QColor(253, 216, 207)}};
        for (const auto& [y0, ground] : cells)
            for (int y = top + y0 + 2; y < top + y0 + 16 && y < frame.height(); ++y)
                for (int x = left + 243; x < left + 338 && x < frame.width(); ++x) {
                    const QColor c = frame.pixelColor(x, y);
                    ink += std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                               std::abs(c.blue() - ground.blue()) >
                           120;
                }
        return ink;
    }
    // Types a code into the player's code picker (a whole code chooses the stock).
    bool TypeCode(const QString& player, const QString& code)
    {
        // The click gives the picker the focus and selects its whole text, which the typed code
        // replaces. The picker also selects its text 200 ms after a choice: the typing waits a
        // second, or a loaded program could take that selection amid the typed code.
        return Xdo({"windowfocus", "--sync", player}) && Click(player, {"30", "39"}) && Xdo({"sleep", "1.0"}) &&
               Xdo({"type", "--delay", "40", code});
    }

    std::unique_ptr<WebServer> web;
    std::unique_ptr<RelayReplay> replay;
};

TEST_F(ReplayRoad, ThePlayerButtonPlaysTheBooksStockAndTheCodePickerSwitchesSafely)
{
    xvfb = std::make_unique<Xvfb>();
    ASSERT_TRUE(xvfb->Ready()) << "Xvfb did not start";
    display = xvfb->Display();
    auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}});
    WaitStarted(*ov2);
    // The book's stock is current.
    ASSERT_TRUE(ov2->WaitSaid("stock 005930 current, chart page ", 60s)) << ov2->Log();

    QPoint button;
    ASSERT_TRUE(WaitUntil([&] { return !(button = FindPlayerButton(Screen("replay-main.png"))).isNull(); }, 30s))
        << "the player button is not on the screen";
    ASSERT_TRUE(Xdo({"mousemove", QString::number(button.x()), QString::number(button.y()), "click", "1"}));
    QString player;
    ASSERT_TRUE(WaitUntil([&] { return !(player = WindowNamed(QStringLiteral("역상플레이"))).isEmpty(); }, 30s))
        << ov2->Log();

    // The stock's information and the days before the replayed one from the relay, the replayed
    // day from the web server: its minutes are the day's own, never the live market's today.
    ASSERT_TRUE(WaitUntil([&] { return !Sent(3001, "SOC", "1").empty() && !Sent(3011, "CHART_ID", "3").empty(); }, 30s))
        << ov2->Log();
    const std::string info = Sent(3001, "SOC", "1").front();
    EXPECT_EQ(RelayServer::Tag(info, "SHCODE"), "005930") << info;
    EXPECT_EQ(RelayServer::Tag(info, "MARKET"), "1") << info;
    EXPECT_EQ(RelayServer::Tag(info, "SOC"), "1") << info;
    EXPECT_EQ(RelayServer::Tag(info, "NODATA"), "1") << info;
    const std::string ymd = RelayServer::Tag(info, "YMD").value_or("");
    ASSERT_EQ(ymd.size(), 8u) << info;
    EXPECT_EQ(Sent(3011, "CHART_ID", "3"),
              std::vector<std::string>{
                  "<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>D</TM><CHART_ID>3</CHART_ID><CNT>1200</CNT></PKT>"});
    EXPECT_TRUE(Sent(3011, "CHART_ID", "4").empty());
    ASSERT_TRUE(ov2->WaitSaid("replay day of 005930: ", 30s)) << ov2->Log();
    ASSERT_EQ(ReplayTargets().size(), 1u);
    EXPECT_EQ(ReplayTargets()[0], "/hoga_data.aspx?shcode=005930&market=1&ymd=" + ymd + "&htime=080000");

    // The first tick stands in the book; at 128x (FF seven times) the day plays on.
    QImage first;
    ASSERT_TRUE(WaitUntil([&] { return BestLevelInk(first = Shot(player, "replay-first-tick.png")) > 40; }, 20s))
        << "the book shows no level\n"
        << ov2->Log();
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(Click(player, {"709", "752"}));
    const QRect book(4, 56, 580, 756);
    EXPECT_TRUE(WaitUntil([&] { return Shot(player, "replay-playing.png").copy(book) != first.copy(book); }, 30s))
        << "the book does not play";

    // The server fails the next day: the player says so, hides its loader and loads the next.
    web->SetFaults(WebFaults{.status = 500, .pathPrefix = ReplayPages::kPath});
    ASSERT_TRUE(TypeCode(player, "000660"));
    ASSERT_TRUE(ov2->WaitSaid("not loaded: status 500", 30s)) << ov2->Log();
    web->SetFaults({});
    ASSERT_TRUE(TypeCode(player, "035720"));
    ASSERT_TRUE(ov2->WaitSaid("replay day of 035720: ", 30s)) << ov2->Log();
    EXPECT_TRUE(WaitUntil([&] { return BestLevelInk(Shot(player, "replay-after-failure.png")) > 40; }, 20s))
        << "the book shows no level of the next stock";

    // A switch while a day downloads: the first stock's day, answered only after the second
    // stock's request has come (however slowly the typing goes), is never shown.
    auto switched = std::make_shared<std::atomic<bool>>(false);
    web->AddRoute(ReplayPages::kPath, [switched](const WebServer::Request& r) {
        if (r.Query("shcode") != "000660")
            *switched = true;
        for (int i = 0; i < 600 && !*switched; ++i)
            std::this_thread::sleep_for(50ms);
        return WebServer::Reply{404, "", "text/plain"};  // the replay pages answer
    });
    const std::size_t asked = ReplayTargets().size();
    const std::size_t shown = ov2->Count("replay day of 000660: ");
    ASSERT_TRUE(TypeCode(player, "000660"));
    ASSERT_TRUE(WaitUntil([&] { return ReplayTargets().size() > asked; }, 10s));
    ASSERT_TRUE(TypeCode(player, "005930"));
    ASSERT_TRUE(ov2->WaitSaid("superseded", 30s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil([&] { return ov2->Count("replay day of 005930: ") == 2; }, 30s)) << ov2->Log();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(ov2->Count("replay day of 000660: "), shown) << ov2->Log();
    EXPECT_TRUE(WaitUntil([&] { return BestLevelInk(Shot(player, "replay-switched.png")) > 40; }, 20s));

    // A click in the day plot at about 10:00 jumps there: the trade list fills with the trades
    // before it (the list at the book's lower left, under its header row).
    ASSERT_TRUE(Click(player, {"875", "782"}));
    const auto tradeInk = [](const QImage& frame) {
        int n = 0;
        for (int y = 56 + 362 + 18; y < 56 + 542 && y < frame.height(); ++y)
            for (int x = 4; x < 4 + 240 && x < frame.width(); ++x) {
                const QColor c = frame.pixelColor(x, y);
                n += (c.red() > 150 && c.green() < 110 && c.blue() < 110) ||
                     (c.blue() > 150 && c.red() < 110 && c.green() < 130);
            }
        return n;
    };
    EXPECT_TRUE(WaitUntil([&] { return tradeInk(Shot(player, "replay-player.png")) > 100; }, 20s))
        << "no trades after the jump\n"
        << ov2->Log();
    EXPECT_TRUE(ov2->Running());
}

}  // namespace
