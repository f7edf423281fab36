// The main view's chart pane with every real program: once the order entry's default stock is
// current, the pane's stock chart asks ovsim's relay for its day bars, the relay's answer comes
// back through the view's worker and the candles and volume bars are drawn, and they follow the
// market's trades; picking the O chart's tab asks for its bars and draws them.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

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
    ASSERT_TRUE(WaitUiKind(3011, 1, 30s)) << ov2->Log();
    auto chartAsks = [&] {
        std::vector<std::string> asks;
        for (const auto& r : UiPackets())
            if (RelayServer::Kind(r.text) == 3011)
                asks.push_back(r.text);
        return asks;
    };
    EXPECT_EQ(chartAsks().front(),
              "<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>D</TM><CHART_ID>1</CHART_ID><CNT>400</CNT></PKT>");
    const auto grab = [&](const std::string& name) {
        const fs::path file = ScreenshotFile(name);
        QProcess import;
        import.start("import", {"-display", x.Display(), "-window", "root", QString::fromStdString(file.string())});
        import.waitForFinished(20000);
        return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    };
    QImage first;
    QRect pane;
    ASSERT_TRUE(WaitUntil(
        [&] {
            first = grab("chart-pane-1.png");
            pane = first.isNull() ? QRect() : FindPane(first);
            return !pane.isNull() && ChartInk(first, pane) > 200;
        },
        30s))
        << "no candles in the chart pane\n"
        << ov2->Log();
    // The market trades on: today's candle changes.
    ASSERT_TRUE(WaitUntil([&] { return grab("chart-pane-2.png").copy(pane) != first.copy(pane); }, 30s))
        << "the chart did not follow the market";

    // The O chart's tab, the middle third of the strip right of the tile's 30 px.
    QProcess click;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.Display());
    click.setProcessEnvironment(env);
    click.start("xdotool",
                {"mousemove", QString::number(pane.left() + 150), QString::number(pane.top() + 10), "click", "1"});
    click.waitForFinished(10000);
    ASSERT_TRUE(WaitUntil([&] { return chartAsks().size() >= 2; }, 20s)) << ov2->Log();
    EXPECT_EQ(chartAsks().back(),
              "<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>D</TM><CHART_ID>2</CHART_ID><CNT>400</CNT></PKT>");
    // The O chart's bars and cells in the up and down colours.
    ASSERT_TRUE(WaitUntil([&] { return ChartInk(grab("chart-pane-o.png"), pane) > 200; }, 30s)) << ov2->Log();
}

}  // namespace
