// The main view's chart pane: which tab a click picks, the request each tab sends, answers from
// the view's worker routed by chart id to shown and hidden tabs alike, trades only to the tab on
// show (an equal price repaints nothing), the stock tile's record from the worker, repaints held to
// one a frame under a stream of trades, the O tab's typed and clicked lines, the layout after a
// resize, and a screenshot of each tab.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

#include "common/ui/tiles/TileModel.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/charts/CCTWnd.h"
#include "ui/charts/tests/ChartTestData.h"
#include "ui/charts/tests/ChartTestHost.h"

namespace ovui::charts {
namespace {

using namespace test;

struct PaneRig {
    test::ChartTestHost host;
    test::TileTestHub tileHub{host};
    ovp::test::Offscreen<CCTWnd> pane{host, new ov::tiles::CSTKItem(tileHub)};
    std::vector<int> pages;
    PaneRig()
    {
        host.tradingDate = 20240105;
        pane->resize(420, 360);
        pane->SetPageSink([this](int page) { pages.push_back(page); });
    }
    // Hands an answer over on a worker thread, as the view does, and waits for the tab's window.
    void Deliver(const ov::Packet& answer, const std::function<bool()>& shown)
    {
        std::thread worker([&] { pane->OnChartPacket(answer); });
        worker.join();
        ASSERT_TRUE(ovp::test::ServeUntil(shown));
    }
};

TEST(ChartPane, AClickPicksTheTabDrawnUnderIt)
{
    const struct {
        int x, width, tab;
    } cases[] = {
        {10, 420, 4},  {29, 420, 4},  {30, 420, 1},  {40, 420, 1}, {159, 420, 1}, {160, 420, 2},
        {289, 420, 2}, {290, 420, 3}, {419, 420, 3}, {35, 80, 1},  {47, 80, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCTWnd::TabAtX(c.x, c.width), c.tab) << c.x << " of " << c.width;
}

TEST(ChartPane, EachTabAsksForItsBarsOnceWhenPicked)
{
    PaneRig p;
    EXPECT_EQ(p.pages, std::vector<int>{4});
    EXPECT_FALSE(p.pane->tile->isHidden());
    EXPECT_EQ(p.pane->tile->geometry(), QRect(2, 27, 416, 331));
    // A click at x 40 in the strip is on the stock chart's tab.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(40, 10), p.pane->mapToGlobal(QPointF(40, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.pane.get(), &click);
    EXPECT_EQ(p.pane->CurrentTab(), 1);
    Settle();
    // The current tab again: no request, no repaint of the strip.
    const int paints = p.pane->stripPaints;
    EXPECT_GT(paints, 0);
    p.pane->SelectTab(1);
    Settle();
    EXPECT_EQ(p.pane->stripPaints, paints);
    p.pane->SelectTab(2);
    p.pane->SelectTab(3);
    p.pane->SelectTab(4);
    const auto sent = p.host.Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].GetText(),
              u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>D</TM><CHART_ID>1</CHART_ID><CNT>400</CNT></PKT>");
    EXPECT_EQ(sent[1].GetText(),
              u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>D</TM><CHART_ID>2</CHART_ID><CNT>400</CNT></PKT>");
    EXPECT_EQ(sent[2].GetText(), u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>PXR</TM><CHART_ID>7</CHART_ID></PKT>");
    EXPECT_EQ(p.pages, (std::vector<int>{4, 1, 2, 3, 4}));
    EXPECT_TRUE(p.pane->StockTab()->isHidden());
    EXPECT_TRUE(p.pane->ReverseTab()->isHidden());
    // A pane without a tile opens on the stock chart.
    test::ChartTestHost host;
    ovp::test::Offscreen<CCTWnd> bare(host);
    EXPECT_EQ(bare->CurrentTab(), 1);
    EXPECT_FALSE(bare->StockTab()->isHidden());
}

TEST(ChartPane, AnswersGoToTheTabOfTheirIdShownOrNot)
{
    PaneRig p;
    p.pane->SelectTab(1);
    // The O tab's answer while the stock chart is shown still loads the O tab.
    p.Deliver(Answer(2, Days(80)), [&] { return p.pane->OTab()->zoomSlider->maximum() == 80; });
    EXPECT_EQ(p.pane->OTab()->Model()->Code(), u"005930");
    EXPECT_EQ(p.pane->StockTab()->Model()->Series().GetTickCount(), 0);
    // The lines start on the recommended values; 30 days are shown.
    const ov::CChartSeries& o = p.pane->OTab()->Model()->Series();
    EXPECT_DOUBLE_EQ(p.pane->OTab()->oChart->targetPct, o.recTargetPct);
    EXPECT_EQ(o.viewEnd - o.viewStart, 30);
    p.Deliver(Answer(7, Days(50)), [&] { return p.pane->ReverseTab()->zoomSlider->maximum() == 50; });
    EXPECT_EQ(p.pane->ReverseTab()->lowerPane->kind, 4);
    // Another kind or an id of no tab changes nothing.
    p.pane->OnChartPacket(Answer(1, Days(10), u"005930", ov::kind::kChartDrawings));
    p.pane->OnChartPacket(Answer(9, Days(10)));
    p.pane->OnChartPacket(Answer(5, Days(10)));
    EXPECT_EQ(p.pane->StockTab()->Model()->Series().GetTickCount(), 0);
}

TEST(ChartPane, TradesReachOnlyTheTabOnShowAndAnEqualPriceRepaintsNothing)
{
    PaneRig p;
    p.pane->SelectTab(1);
    p.Deliver(Answer(1, Days(60)), [&] { return p.pane->StockTab()->zoomSlider->maximum() == 60; });
    p.Deliver(Answer(7, Days(60)), [&] { return p.pane->ReverseTab()->zoomSlider->maximum() == 60; });
    std::thread([&] { p.pane->OnQuote(Trade(50700)); }).join();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return p.pane->StockTab()->Model()->LastPrice() == 50700; }));
    Settle();
    const int paints = p.pane->StockTab()->candlePane->drawCount;
    // The same price again: the bar takes it, nothing is drawn again.
    std::thread([&] { p.pane->OnQuote(Trade(50700)); }).join();
    Settle();
    EXPECT_EQ(p.pane->StockTab()->candlePane->drawCount, paints);
    // The hidden reverse tab took none of it; once shown, its own last price lets it repaint.
    EXPECT_EQ(p.pane->ReverseTab()->Model()->LastPrice(), 50500);
    p.pane->SelectTab(3);
    std::thread([&] { p.pane->OnQuote(Trade(50700)); }).join();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return p.pane->ReverseTab()->Model()->LastPrice() == 50700; }));
    EXPECT_EQ(p.pane->StockTab()->Model()->Series().GetTickAt(0)->close, 50700);
    // The tile's page takes no trade into a chart.
    p.pane->SelectTab(4);
    std::thread([&] { p.pane->OnQuote(Trade(51000)); }).join();
    EXPECT_EQ(p.pane->ReverseTab()->Model()->LastPrice(), 50700);
}

// Counts a widget's paints.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

// What the view copies of its current stock's record for the tile: 40 day bars, a quote, the strip.
std::shared_ptr<const ov::tiles::TileData> TileRecord(int price)
{
    auto d = std::make_shared<ov::tiles::TileData>();
    d->valid = 1;
    d->shcode = u"005930";
    d->hname = u"삼성전자";
    d->pxrYmd = u"120,80,200,40,255,10,90,160,30,220";
    d->prc = 50000;
    d->quote = Quote(100500, price, 50000, price + 100, 49500, 5, 1300000, 50000);
    const QStringList lines = QString::fromStdU16String(Days(40)).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList f = line.split(u'|');
        ov::TICK t;
        t.date = f[0].toInt();
        t.open = f[2].toInt();
        t.high = f[3].toInt();
        t.low = f[4].toInt();
        t.close = f[5].toInt();
        t.volume = f[6].toLongLong();
        d->bars.push_back(t);
        d->maxPrice = std::max(d->maxPrice, t.high);
        d->minPrice = d->minPrice ? std::min(d->minPrice, t.low) : t.low;
        d->maxVolume = std::max(d->maxVolume, t.volume);
    }
    d->barCount = static_cast<int>(d->bars.size());
    return d;
}

TEST(ChartPane, TheTileShowsTheRecordTheWorkerHandsOverOncePerFrame)
{
    PaneRig p;
    ASSERT_EQ(p.pane->CurrentTab(), 4);
    EXPECT_EQ(p.pane->tile->Data(), nullptr);
    std::thread([&] { p.pane->SetTileRecord(TileRecord(50500)); }).join();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return p.pane->tile->Data() != nullptr; }));
    EXPECT_EQ(p.pane->tile->Data()->shcode, u"005930");
    // A stream of trades, each a new record: the tile takes the newest, painting at most once a frame.
    Settle();
    PaintCounter counter(p.pane->tile);
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i) {
            p.pane->SetTileRecord(TileRecord(50500 + 10 * (i % 2 ? i : -i)));
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        p.pane->SetTileRecord(TileRecord(51234));
        done = true;
    });
    // The limit covers the feed itself: its 300 short sleeps take seconds on a loaded machine.
    ASSERT_TRUE(ovp::test::ServeUntil(
        [&] { return done && p.pane->tile->Data()->quote && p.pane->tile->Data()->quote->price == 51234; },
        std::chrono::seconds(60)));
    worker.join();
    ovp::test::ServeFor(std::chrono::milliseconds(40));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GT(counter.paints, 0);
    EXPECT_LE(counter.paints, ms.count() / 16 + 2) << "in " << ms.count() << " ms";
}

TEST(ChartPane, AStreamOfTradesRepaintsTheTabAtMostOnceAFrame)
{
    PaneRig p;
    p.pane->SelectTab(1);
    p.Deliver(Answer(1, Days(60)), [&] { return p.pane->StockTab()->zoomSlider->maximum() == 60; });
    p.pane->SelectTab(2);
    p.Deliver(Answer(2, Days(60)), [&] { return p.pane->OTab()->zoomSlider->maximum() == 60; });
    for (int tab : {1, 2}) {
        p.pane->SelectTab(tab);
        Settle();
        COVBaseChart* chart =
            tab == 1 ? static_cast<COVBaseChart*>(p.pane->StockTab()->candlePane) : p.pane->OTab()->oChart;
        const int before = chart->drawCount;
        const auto start = std::chrono::steady_clock::now();
        std::atomic<bool> done{false};
        // 1,000 trades a second for a third of a second, every one a new price.
        std::thread worker([&] {
            for (int i = 0; i < 300; ++i) {
                p.pane->OnQuote(Trade(50000 + (i % 2 ? 100 : 200) + i));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            done = true;
        });
        const std::shared_ptr<ChartModel>& model = tab == 1 ? p.pane->StockTab()->Model() : p.pane->OTab()->Model();
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return done.load() && model->LastPrice() == 50000 + 100 + 299; },
                                          std::chrono::seconds(60)));
        worker.join();
        ovp::test::ServeFor(std::chrono::milliseconds(40));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const int draws = chart->drawCount - before;
        EXPECT_GT(draws, 1) << "tab " << tab;
        EXPECT_LE(draws, ms.count() / 16 + 2) << "tab " << tab << " in " << ms.count() << " ms";
        // The last trade is on screen.
        std::scoped_lock hold(model->Series());
        EXPECT_EQ(model->Series().GetTickAt(0)->close, 50000 + 100 + 299);
    }
}

TEST(ChartPane, TheShownTabFollowsTheResizedPane)
{
    PaneRig p;
    p.pane->SelectTab(2);
    p.pane->resize(600, 500);
    EXPECT_EQ(p.pane->OTab()->geometry(), QRect(0, 25, 600, 475));
    EXPECT_EQ(p.pane->OTab()->oChart->geometry(), QRect(0, 40, 580, 415));
    EXPECT_EQ(p.pane->OTab()->rangeSlider->geometry().left(), 580);
    p.pane->SelectTab(1);
    p.pane->resize(500, 400);
    EXPECT_EQ(p.pane->StockTab()->geometry(), QRect(0, 25, 500, 375));
    EXPECT_EQ(p.pane->StockTab()->scrollBar->geometry().bottom(), 374);
}

TEST(OChartTab, TypedAndClickedLines)
{
    PaneRig p;
    p.pane->SelectTab(2);
    CCTOChart* o = p.pane->OTab();
    p.Deliver(Answer(2, Days(80)), [&] { return o->zoomSlider->maximum() == 80; });
    // Typed values, committed by the edit they were typed in.
    const struct {
        bool target;
        const char* text;
        double line;
        const char* shown;
    } typed[] = {
        {true, "45", 30.0, "30.00"},   {true, "2.5", 2.5, "2.50"},   {true, "-4", 0.0, "0.00"},
        {true, "abc", 0.0, "0.00"},    {false, "2.5", -2.5, "2.50"}, {false, "-2.5", -2.5, "2.50"},
        {false, "45", -30.0, "30.00"}, {false, "x", 0.0, "0.00"},
    };
    for (const auto& c : typed) {
        ov::COVEdit* edit = c.target ? o->targetEdit : o->stopEdit;
        edit->setText(QString::fromUtf8(c.text));
        emit edit->editingFinished();
        EXPECT_DOUBLE_EQ(c.target ? o->oChart->targetPct : o->oChart->stopPct, c.line) << c.text;
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown)) << c.text;
    }
    // A click on 0 % changes nothing; above it places the target and starts the trial.
    p.pane.Grab();
    const QRect plot(o->oChart->x() + o->oChart->Layout().plot.left, o->oChart->y() + o->oChart->Layout().plot.top,
                     o->oChart->Layout().plot.Width(), o->oChart->Layout().plot.Height());
    o->oChart->targetPct = 3.0;
    o->PressAt(QPoint(plot.left() + 50, plot.top() - 5));
    EXPECT_EQ(o->targetTrial, 0);
    o->PressAt(QPoint(plot.left() + 50, plot.top() + plot.height() / 4));
    EXPECT_NEAR(o->oChart->targetPct, 3.5, 0.1);
    EXPECT_EQ(o->targetTrial, 1);
    // In the trial, the mouse writes its percentage into the edit; the line stays.
    const double line = o->oChart->targetPct;
    o->TrackCursor(QPoint(plot.left() + 60, plot.top() + 2));
    EXPECT_GT(o->targetEdit->text().toDouble(), 6.5);
    EXPECT_DOUBLE_EQ(o->oChart->targetPct, line);
    EXPECT_FALSE(o->crossV->isHidden());
    EXPECT_TRUE(o->percentTip->Text().endsWith(QStringLiteral("％")));
    // A typed value ends the trial.
    o->targetEdit->setText(QStringLiteral("4"));
    emit o->targetEdit->editingFinished();
    EXPECT_EQ(o->targetTrial, 0);
    EXPECT_DOUBLE_EQ(o->oChart->targetPct, 4.0);
    // The range slider sets the O chart's axis.
    o->rangeSlider->setValue(12);
    EXPECT_EQ(o->oChart->pctRange, 12);
}

TEST(ChartPane, AnotherStocksBarsClearTheCrossHairAndTipsOfEachTab)
{
    // The cursor left the pane at rest over a bar: its guides and tips stay. Another stock's bars
    // take them away: they read the last stock's prices, on another scale.
    for (const int tab : {1, 2, 3}) {
        SCOPED_TRACE(tab);
        PaneRig p;
        const QPoint off = p.pane->mapToGlobal(QPoint(-300, -300));
        QCursor::setPos(off);
        if (QCursor::pos() != off)
            GTEST_SKIP() << "this platform does not move the cursor";
        p.pane->SelectTab(tab);
        const int id = tab == 3 ? CCTRChart::kChartId : tab;
        COVChartWnd* chart = tab == 1 ? static_cast<COVChartWnd*>(p.pane->StockTab()) : p.pane->ReverseTab();
        CCTOChart* o = p.pane->OTab();
        QSlider* zoom = tab == 2 ? o->zoomSlider : chart->zoomSlider;
        // Both guides and both tips on show.
        const auto marks = [&] {
            if (tab == 2)
                return std::tuple{!o->crossV->isHidden(), !o->crossH->isHidden(), !o->dateTip->isHidden(),
                                  !o->percentTip->isHidden()};
            return std::tuple{!chart->crossV->isHidden(), !chart->crossH->isHidden(), !chart->dateTip->isHidden(),
                              !chart->valueTip->isHidden()};
        };
        p.Deliver(Answer(id, Days(80)), [&] { return zoom->maximum() == 80; });
        p.pane.Grab();
        COVBaseChart* pane = tab == 2 ? static_cast<COVBaseChart*>(o->oChart) : chart->candlePane;
        const Box plot = pane->Layout().plot;
        const QPoint at = pane->mapTo(pane->parentWidget(), QPoint(plot.left + plot.Width() / 2, plot.top + 10));
        if (tab == 2)
            o->TrackCursor(at);
        else
            chart->TrackCursor(at);
        ASSERT_EQ(marks(), std::tuple(true, true, true, true));
        p.Deliver(Answer(id, Days(90, 120000), u"000660"), [&] { return zoom->maximum() == 90; });
        EXPECT_EQ(marks(), std::tuple(false, false, false, false));
    }
}

TEST(OChartTab, TheCursorTimerRunsOnlyWhileTheCursorIsOverTheTab)
{
    PaneRig p;
    p.pane->SelectTab(2);
    CCTOChart* o = p.pane->OTab();
    p.Deliver(Answer(2, Days(80)), [&] { return o->zoomSlider->maximum() == 80; });
    const QPoint off = o->mapToGlobal(QPoint(-200, -200));
    QCursor::setPos(off);
    if (QCursor::pos() != off)
        GTEST_SKIP() << "this platform does not move the cursor";
    // Shown with the cursor elsewhere: one look, then no wake-ups.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !o->Tracking(); }));
    ovp::test::ServeFor(std::chrono::milliseconds(30));
    EXPECT_FALSE(o->Tracking());
    // The mouse on the O chart starts it; with the cursor over the tab it keeps running.
    const Box plot = o->oChart->Layout().plot;
    const QPoint inPlot(plot.left + 40, plot.top + plot.Height() / 2);
    QCursor::setPos(o->oChart->mapToGlobal(inPlot));
    QMouseEvent move(QEvent::MouseMove, QPointF(inPlot), QPointF(o->oChart->mapToGlobal(inPlot)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(o->oChart, &move);
    EXPECT_TRUE(o->Tracking());
    ovp::test::ServeFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(o->Tracking());
    // Off the tab, or the tab put away, it stops.
    QCursor::setPos(off);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !o->Tracking(); }));
    QCursor::setPos(o->oChart->mapToGlobal(inPlot));
    QApplication::sendEvent(o->oChart, &move);
    p.pane->SelectTab(1);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return !o->Tracking(); }));
}

void Save(const QImage& shot, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        shot.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

TEST(ChartPaneScreens, EachTab)
{
    PaneRig p;
    p.pane->resize(420, 420);
    p.pane->SetTileRecord(TileRecord(50700));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return p.pane->tile->Data() != nullptr; }));
    const QImage tile = p.pane.Grab();
    Save(tile, "pane_tile");
    EXPECT_EQ(tile.pixelColor(5, 12), QColor(255, 248, 222));   // the tile's tab, current
    EXPECT_EQ(tile.pixelColor(50, 12), QColor(239, 230, 214));  // the chart tabs behind it
    EXPECT_EQ(tile.pixelColor(400, 12), QColor(239, 230, 214));
    p.pane->SelectTab(1);
    p.Deliver(Answer(1, Days(120)), [&] { return p.pane->StockTab()->zoomSlider->maximum() == 120; });
    const QImage stock = p.pane.Grab();
    Save(stock, "pane_stock_chart");
    EXPECT_EQ(stock.pixelColor(50, 12), QColor(255, 248, 222));  // the current tab
    EXPECT_EQ(stock.pixelColor(10, 20), QColor(239, 230, 214));  // the tile's tab behind it
    p.pane->SelectTab(2);
    p.Deliver(Answer(2, Days(120)), [&] { return p.pane->OTab()->zoomSlider->maximum() == 120; });
    Save(p.pane.Grab(), "pane_o_chart");
    p.pane->SelectTab(3);
    p.Deliver(Answer(7, Days(120)), [&] { return p.pane->ReverseTab()->zoomSlider->maximum() == 120; });
    Save(p.pane.Grab(), "pane_reverse_chart");
}

}  // namespace
}  // namespace ovui::charts
