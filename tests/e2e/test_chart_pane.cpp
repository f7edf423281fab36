// The main view's chart pane with every real program: once the order entry's default stock is
// current, the pane shows it on its stock tile; picking the stock chart's tab asks ovsim's relay
// for its day bars, the relay's answer comes back through the view's worker and the candles and
// volume bars are drawn, and they follow the market's trades; picking the O chart's tab asks for
// its bars and draws them. The chart button opens a pop-out O chart on the stock that follows
// the market; a line drawn there and saved by its EXIT comes back when the program started again
// opens a pop-out on the stock.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <thread>

#include "sim/relay/RelayDrawings.h"
#include "tests/e2e/ChartScreen.h"
#include "tests/e2e/LoggedInChain.h"

namespace {

using namespace e2e;

// The chart pane (280 x 200 in the view) on the screen, wherever the window manager put the
// frame: the tab strip's top line, the one 280-pixel run of its grey; empty when not on screen.
QRect FindPane(const QImage& screen)
{
    const QColor top(115, 115, 115);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0, run = 0; x < screen.width(); ++x) {
            run = screen.pixelColor(x, y) == top ? run + 1 : 0;
            if (run == 280 && (x + 1 == screen.width() || screen.pixelColor(x + 1, y) != top))
                return QRect(x + 1 - 280, y, 280, 200);
        }
    return {};
}

// The relay's notice comes a few seconds after the login in a modal box, which would take the
// clicks meant for the main window: closed with Escape, as a user closes it.
void CloseNotice(const Ov2& ov2, const Xvfb& x)
{
    EXPECT_TRUE(ov2.WaitSaid("notice shown: ", 60s)) << ov2.Log();
    QProcess xdotool;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.Display());
    xdotool.setProcessEnvironment(env);
    xdotool.start("xdotool", {"key", "Escape"});
    xdotool.waitForFinished(10000);
    std::this_thread::sleep_for(500ms);
}

// Pixels of the up and down colours in the pane below its tab strip.
int ChartInk(const QImage& screen, const QRect& pane)
{
    int n = 0;
    for (int y = pane.top() + 25; y <= std::min(pane.bottom(), screen.height() - 1); ++y)
        for (int x = pane.left(); x <= pane.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            n += c == QColor(231, 17, 14) || c == QColor(30, 40, 235);
        }
    return n;
}

TEST_F(LoggedInChain, TheChartPaneDrawsTheRelaysBarsAndFollowsTheMarket)
{
    Xvfb x;
    ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
    auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}});
    ASSERT_TRUE(WaitUiKind(3003, 1, 90s)) << ov2->Log();
    auto chartAsks = [&] {
        std::vector<std::string> asks;
        for (const auto& r : UiPackets())
            if (RelayServer::Kind(r.text) == 3011)
                asks.push_back(r.text);
        return asks;
    };
    const auto grab = [&](const std::string& name) {
        const fs::path file = ScreenshotFile(name);
        QProcess import;
        import.start("import", {"-display", x.Display(), "-window", "root", QString::fromStdString(file.string())});
        import.waitForFinished(20000);
        return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    };
    const auto click = [&](int atX, int atY) {
        QProcess xdotool;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.Display());
        xdotool.setProcessEnvironment(env);
        xdotool.start("xdotool", {"mousemove", QString::number(atX), QString::number(atY), "click", "1"});
        xdotool.waitForFinished(10000);
    };
    // The pane opens on the stock tile, which shows the snapshot's record: the snapshot asks the
    // relay for no bars.
    QRect pane;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QImage shot = grab("chart-pane-tile.png");
            pane = shot.isNull() ? QRect() : FindPane(shot);
            return !pane.isNull();
        },
        30s))
        << "no chart pane on the screen\n"
        << ov2->Log();
    EXPECT_TRUE(chartAsks().empty());
    CloseNotice(*ov2, x);
    // A click at x 40 of the strip is on the stock chart's tab (drawn from x 30).
    click(pane.left() + 40, pane.top() + 10);
    ASSERT_TRUE(WaitUntil([&] { return !chartAsks().empty(); }, 20s)) << ov2->Log();
    EXPECT_EQ(chartAsks().front(),
              "<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>D</TM><CHART_ID>1</CHART_ID><CNT>400</CNT></PKT>");
    QImage first;
    ASSERT_TRUE(WaitUntil(
        [&] {
            first = grab("chart-pane-1.png");
            return !first.isNull() && ChartInk(first, pane) > 200;
        },
        30s))
        << "no candles in the chart pane\n"
        << ov2->Log();
    // The market trades on: today's candle changes.
    ASSERT_TRUE(WaitUntil([&] { return grab("chart-pane-2.png").copy(pane) != first.copy(pane); }, 30s))
        << "the chart did not follow the market";

    // The O chart's tab, the middle third of the strip right of the tile's 30 px.
    click(pane.left() + 150, pane.top() + 10);
    ASSERT_TRUE(WaitUntil([&] { return chartAsks().size() >= 2; }, 20s)) << ov2->Log();
    EXPECT_EQ(chartAsks().back(),
              "<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>D</TM><CHART_ID>2</CHART_ID><CNT>400</CNT></PKT>");
    // The O chart's bars and cells in the up and down colours.
    ASSERT_TRUE(WaitUntil([&] { return ChartInk(grab("chart-pane-o.png"), pane) > 200; }, 30s)) << ov2->Log();
}

// The horizontal-line tool's guide on the screen: at row y of the pop-out a blue line across most
// of its width and the yellow price label beside the value axis.
bool GuideAt(const QImage& screen, const QRect& popout, int y)
{
    if (y < 0 || y >= screen.height())
        return false;
    int line = 0, label = 0;
    for (int x = std::max(0, popout.left()); x <= std::min(popout.right(), screen.width() - 1); ++x) {
        const QColor c = screen.pixelColor(x, y);
        line += c == QColor(0, 0, 184);
        label += x > popout.right() - 100 && c == QColor(255, 223, 114);
    }
    return line > popout.width() / 2 && label > 10;
}

TEST_F(LoggedInChain, TheChartButtonOpensAPopOutThatFollowsTheMarketAndItsLinesOutliveARestart)
{
    Xvfb x;
    ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
    RelayDrawings drawings(*relay, folder / "relay-data");
    const QImage face =
        QImage(QString::fromStdString(
                   (fs::path(std::getenv("OV_SOURCE_DIR")) / "ui/app/resources/ochart-321.png").string()))
            .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(face.isNull());
    const auto grab = [&](const std::string& name) {
        const fs::path file = ScreenshotFile(name);
        QProcess import;
        import.start("import", {"-display", x.Display(), "-window", "root", QString::fromStdString(file.string())});
        import.waitForFinished(20000);
        return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    };
    const auto click = [&](QPoint at) {
        QProcess xdotool;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.Display());
        xdotool.setProcessEnvironment(env);
        xdotool.start("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        xdotool.waitForFinished(10000);
    };
    const auto key = [&](const char* name) {
        QProcess xdotool;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.Display());
        xdotool.setProcessEnvironment(env);
        xdotool.start("xdotool", {"key", name});
        xdotool.waitForFinished(10000);
    };
    const auto moveTo = [&](QPoint at) {
        QProcess xdotool;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.Display());
        xdotool.setProcessEnvironment(env);
        xdotool.start("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
        xdotool.waitForFinished(10000);
    };
    const auto packetsOf = [&](int kind) {
        std::vector<std::string> out;
        for (const auto& r : UiPackets())
            if (RelayServer::Kind(r.text) == kind)
                out.push_back(r.text);
        return out;
    };
    // The program on the default stock; the chart button opens a pop-out on it, which asks for its
    // bars and the member's lines. Returns the pop-out's rectangle on the screen.
    const auto openPopout = [&](const std::string& shot, std::size_t asksBefore) {
        QPoint button;
        EXPECT_TRUE(WaitUntil([&] { return !(button = FindFace(grab(shot + "-view.png"), face)).isNull(); }, 30s))
            << "the O-chart button is not on the screen";
        click(button);
        EXPECT_TRUE(WaitUntil([&] { return packetsOf(3011).size() > asksBefore; }, 20s));
        QRect popout;
        EXPECT_TRUE(WaitUntil(
            [&] {
                const QImage screen = grab(shot + ".png");
                popout = FindPopout(screen);
                return !popout.isNull() && ChartInk(screen, popout.adjusted(0, 77, 0, -20)) > 200;
            },
            30s))
            << "no candles in a pop-out";
        // The dark sizing frame's 3 visible pixels on either side of the client.
        const QImage screen = grab(shot + "-frame.png");
        for (int d = 1; d <= 3 && !popout.isNull(); ++d)
            for (const int x : {popout.left() - d, popout.right() + d})
                EXPECT_EQ(screen.pixelColor(x, popout.center().y()), QColor(64, 64, 64)) << x;
        return popout;
    };

    QRect popout;
    {
        auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}});
        ASSERT_TRUE(ov2->WaitSaid("stock 005930 current", 90s)) << ov2->Log();
        CloseNotice(*ov2, x);
        popout = openPopout("popout-1", 0);
        const std::string ask = packetsOf(3011).back();
        EXPECT_EQ(RelayServer::Tag(ask, "STKCD"), "005930");
        EXPECT_EQ(RelayServer::Tag(ask, "CHART_ID"), "10");
        EXPECT_EQ(RelayServer::Tag(ask, "MBRDATA"), "1");
        EXPECT_EQ(RelayServer::Tag(ask, "CNT"), "1200");
        // It follows the market: its candles change.
        const QImage before = grab("popout-1-before.png").copy(popout);
        EXPECT_TRUE(WaitUntil([&] { return grab("popout-1-after.png").copy(popout) != before; }, 30s))
            << "the pop-out did not follow the market";
        // The horizontal-line tool: its guide and price label follow the mouse over the candle
        // plot; a click there draws the line; a second one below it goes again with Delete (the
        // click took the keys to the window); EXIT.
        click(popout.topLeft() + QPoint(5 + 446 + 12, 25 + 3 + 11));
        const QPoint onPlot = popout.topLeft() + QPoint(popout.width() / 3, 77 + 120);
        moveTo(onPlot);
        EXPECT_TRUE(WaitUntil([&] { return GuideAt(grab("popout-1-guide.png"), popout, onPlot.y()); }, 10s))
            << "no guide of the horizontal-line tool under the mouse";
        click(onPlot);
        click(onPlot + QPoint(0, 60));
        grab("popout-1-lines.png");
        key("Delete");
        grab("popout-1-line.png");
        // EXIT writes config.dat and the real engine reads it again, once.
        static constexpr const char* kEngineRead = "OVE1: settings read again from config.dat";
        const std::size_t readsBefore = ov2->Count(kEngineRead);
        click(popout.topLeft() + QPoint(popout.width() - 40 + 19, 12));
        ASSERT_TRUE(WaitUntil([&] { return !packetsOf(8102).empty(); }, 20s)) << ov2->Log();
        EXPECT_TRUE(WaitUntil([&] { return ov2->Count(kEngineRead) > readsBefore; }, 20s))
            << "the engine did not read its settings again after EXIT\n"
            << ov2->Log();
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(ov2->Count(kEngineRead), readsBefore + 1) << ov2->Log();
        const std::string saved = packetsOf(8102).back();
        EXPECT_EQ(RelayServer::Tag(saved, "SHCODE"), "005930");
        const std::string candle = RelayServer::Tag(saved, "CAN").value_or("");
        EXPECT_EQ(candle.rfind("H|D|", 0), 0u) << saved;
        EXPECT_EQ(std::count(candle.begin(), candle.end(), '$'), 1) << saved;
        ASSERT_TRUE(WaitUntil([&] { return drawings.Stored(kMember, "005930").has_value(); }, 10s));
    }
    EndStartedEngines();
    // The program again: a pop-out on the stock gets the line back, and its EXIT saves it again as
    // it came.
    const std::string first = *RelayServer::Tag(packetsOf(8102).back(), "CAN");
    // (The packets counted from here on are the new session's.)
    auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}});
    ASSERT_TRUE(ov2->WaitSaid("stock 005930 current", 90s)) << ov2->Log();
    CloseNotice(*ov2, x);
    popout = openPopout("popout-2", 0);
    grab("popout-2-line.png");
    click(popout.topLeft() + QPoint(popout.width() - 40 + 19, 12));
    ASSERT_TRUE(WaitUntil([&] { return !packetsOf(8102).empty(); }, 20s)) << ov2->Log();
    EXPECT_EQ(RelayServer::Tag(packetsOf(8102).back(), "CAN"), first);
}

}  // namespace
