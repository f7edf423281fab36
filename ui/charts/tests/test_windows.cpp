// The chart windows: the request each control sends, a reply and quotes loaded on a worker thread
// and shown on the GUI thread, scrolling and zooming, the balance O chart's target and stop
// presses, and screenshots of each chart kind from fixture data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

#include "common/link/WindowMessages.h"
#include "common/ui/ControlMessages.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/testing/RecordingLogSink.h"
#include "ui/charts/CJANOVChart.h"
#include "ui/charts/COVChartPXR.h"
#include "ui/charts/COVChartWnd.h"
#include "ui/charts/CPXRChartSimpleV.h"
#include "ui/charts/ChartRequest.h"
#include "ui/charts/ChartTips.h"
#include "ui/charts/tests/ChartTestHost.h"

namespace ovui::charts {
namespace {

using test::U;

// `count` day bars newest first up to 2024-01-05 (dates step back one a bar), a seeded walk.
std::u16string DayBars(int count, int start = 52000)
{
    std::string text;
    int close = start;
    std::uint32_t seed = 7;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % 1000);
    };
    int date = MakeTime(20240105, 0) / 86400;
    for (int i = 0; i < count; ++i, --date) {
        const int open = close + (next() - 500) * close / 40000;
        const int high = std::max(open, close) + next() * close / 80000;
        const int low = std::min(open, close) - next() * close / 80000;
        // Days back to a date: the calendar of MakeTime, one day a bar.
        const std::int64_t days = date;
        const std::int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
        const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
        const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1), m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
        text += std::to_string(y * 10000 + m * 100 + d) + "|0|" + std::to_string(open) + "|" + std::to_string(high) +
                "|" + std::to_string(low) + "|" + std::to_string(close) + "|" + std::to_string(100000 + next() * 900) +
                "\n";
        close = open + (next() - 500) * open / 30000;
    }
    return U(text);
}

void SaveChart(const QImage& shot, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        shot.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

struct Window {
    test::ChartTestHost host;
    ovp::test::Offscreen<COVChartWnd> wnd{host, 5};
    Window()
    {
        wnd->resize(640, 420);
        wnd->SetCode(u"005930");
        wnd->SetPeriod("D");
    }
    // Loads a reply on a worker thread, as the main view's worker does, and waits for the window.
    void Load(const std::u16string& data,
              const std::u16string& quote = U("100000|2|500|1.0|52500||52000||53000||51500|+|10|1200000"),
              std::string_view period = {})
    {
        const int count = static_cast<int>(std::count(data.begin(), data.end(), u'\n'));
        std::thread worker([&] { wnd->Model()->SetChartData(data, quote, period); });
        worker.join();
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return wnd->zoomSlider->maximum() == count; }));
    }
};

TEST(ChartWindow, EachControlSendsItsRequest)
{
    Window w;
    w.wnd->OnCommand(kDayButton);
    w.wnd->OnCommand(kMonthButton);
    w.wnd->minuteCombo->setCurrentIndex(1);
    w.wnd->OnCommand(kMinuteCombo);
    const auto sent = w.host.Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].GetText(),
              u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>D</TM><CHART_ID>5</CHART_ID><CNT>1200</CNT></PKT>");
    EXPECT_EQ(sent[1].GetTag("TM"), u"M");
    EXPECT_EQ(sent[1].GetTagInt64("CNT", -1), -1);
    EXPECT_EQ(sent[2].GetTag("TM"), u"m3");
    EXPECT_EQ(sent[2].GetTagInt64("CNT", -1), -1);
    // The panes and the series follow the window's period; the minute button shows it.
    EXPECT_EQ(w.wnd->candlePane->period, "m3");
    EXPECT_EQ(w.wnd->lowerPane->period, "m3");
    EXPECT_EQ(w.wnd->Model()->Series().period, "m3");
    EXPECT_TRUE(w.wnd->periodButtons[3]->GetCheck());
    EXPECT_FALSE(w.wnd->periodButtons[0]->GetCheck());
}

TEST(ChartWindow, AReplyFromTheWorkerSetsSliderAndScrollBar)
{
    Window w;
    w.Load(DayBars(100));
    const ov::CChartSeries& s = w.wnd->Model()->Series();
    EXPECT_EQ(s.viewEnd, 60);
    EXPECT_EQ(s.viewStart, 0);
    EXPECT_EQ(w.wnd->zoomSlider->value(), 60);
    // 40 bars outside the view, page 4: the thumb at its last position, the newest bars.
    EXPECT_EQ(w.wnd->scrollBar->pageStep(), 4);
    EXPECT_EQ(w.wnd->scrollBar->maximum(), 41);
    EXPECT_EQ(w.wnd->scrollBar->value(), 41);
    // Today's bar from the quote.
    EXPECT_EQ(s.GetTickAt(0)->close, 52500);
    // The thumb one to the left shows one bar older, the same width.
    w.wnd->scrollBar->setValue(40);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return s.viewStart == 1; }));
    EXPECT_EQ(s.viewEnd, 61);
    // A quote applied on the worker repaints through the window.
    std::thread worker([&] {
        w.wnd->Model()->OnQuote(test::Quote(100500, 60000, 52000, 60000, 51500, 5, 1300000, 52000));
        w.wnd->Model()->ApplyQuote(true);
    });
    worker.join();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return w.wnd->Model()->LastPrice() == 60000; }));
    EXPECT_GE(s.maxPrice, 60000);
}

TEST(ChartWindow, ZoomBySliderAndByDrag)
{
    Window w;
    w.Load(DayBars(100));
    const ov::CChartSeries& s = w.wnd->Model()->Series();
    // A slider at the start shows one bar.
    w.wnd->zoomSlider->setValue(1);
    w.wnd->Model()->viewStartSetting = 5;
    w.wnd->zoomSlider->setValue(3);
    EXPECT_EQ(s.viewEnd - s.viewStart, 1);
    w.wnd->zoomSlider->setValue(60);
    // A drag under 3 px changes nothing; right to left shows everything; left to right zooms in.
    const int left = w.wnd->candlePane->Layout().plot.left;
    w.wnd->dragStartX = left + 100;
    w.wnd->ZoomToDrag(left + 102);
    EXPECT_EQ(s.viewEnd - s.viewStart, 60);
    w.wnd->dragStartX = left + 300;
    w.wnd->ZoomToDrag(left + 100);
    EXPECT_EQ(s.viewEnd, 100);
    EXPECT_EQ(s.viewStart, 0);
    w.wnd->dragStartX = left + 10;
    w.wnd->ZoomToDrag(left + 200);
    EXPECT_LT(s.viewEnd - s.viewStart, 100);
    EXPECT_GT(s.viewEnd - s.viewStart, 10);
}

TEST(ChartWindow, AClosedWindowDropsALateReply)
{
    test::ChartTestHost host;
    std::shared_ptr<ChartModel> model;
    {
        ovp::test::Offscreen<COVChartWnd> wnd(host, 5);
        model = wnd->Model();
    }
    model->SetChartData(DayBars(10), U(""));
    ovp::test::ServeFor(std::chrono::milliseconds(20));
    EXPECT_EQ(model->Series().GetTickCount(), 10);
}

void Press(QWidget* target, QPoint at, QEvent::Type type = QEvent::MouseButtonPress)
{
    QMouseEvent e(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

TEST(BalanceOChart, PressesSetTheTargetAndStopAndStartDragsBelowOnly)
{
    test::ChartTestHost host;
    ovp::test::Offscreen<CJANOVChart> wnd(host);
    wnd->resize(600, 500);
    wnd->SetCode(u"005930");
    std::thread worker([&] { wnd->Model()->SetChartData(DayBars(80), U("")); });
    worker.join();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return wnd->zoomSlider->maximum() == 80; }));
    COVChartOV* o = wnd->OChart();
    const Box plot = o->Layout().plot;
    // Half the height each until the splitter is dragged.
    EXPECT_NEAR(wnd->splitY, 250, 1);
    // A press in the candle plot: no drag.
    Press(wnd->candlePane, QPoint(100, 100));
    EXPECT_FALSE(wnd->dragging);
    // A quarter down the O plot is +3.5 %: the target moves there and the trial starts.
    const int quarter = plot.top + plot.Height() / 4;
    Press(o, QPoint(100, quarter));
    EXPECT_NEAR(o->targetPct, 3.5, 0.1);
    EXPECT_EQ(wnd->targetTrial, 1);
    EXPECT_TRUE(wnd->dragging);
    Press(o, QPoint(100, quarter), QEvent::MouseButtonRelease);
    EXPECT_FALSE(wnd->dragging);
    // While the trial is on, moving recounts without moving the line; the trial survives a reload.
    const double target = o->targetPct;
    QMouseEvent move(QEvent::MouseMove, QPointF(120, plot.top + 2), o->mapToGlobal(QPointF(120, plot.top + 2)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(o, &move);
    EXPECT_DOUBLE_EQ(o->targetPct, target);
    wnd->Model()->SetChartData(DayBars(80), U(""));
    EXPECT_EQ(wnd->targetTrial, 1);
    // Three quarters down is -3.5 %: the stop.
    Press(o, QPoint(100, plot.top + plot.Height() * 3 / 4));
    EXPECT_NEAR(o->stopPct, -3.5, 0.1);
    EXPECT_EQ(wnd->stopTrial, 1);
}

TEST(ChartTips, DateAndBarTexts)
{
    ov::TICK bar;
    bar.date = 20240105;
    bar.time = 93000;
    bar.open = 50000, bar.high = 51500, bar.low = 49000, bar.close = 51000, bar.prevClose = 50000;
    bar.volume = 1234567;
    const struct {
        const char* period;
        int time;
        const char16_t* date;
    } dates[] = {
        {"D", 93000, u"2024/01/05"},     {"M", 0, u"2024/01"}, {"J", 202401, u"2024/01"}, {"m5", 93000, u"01/05 09:30"},
        {"m60", 150000, u"01/05 15:00"},
    };
    for (const auto& c : dates) {
        bar.time = c.time;
        EXPECT_EQ(DateTipText(bar, c.period), QString::fromStdU16String(c.date)) << c.period;
    }
    bar.time = 93000;
    EXPECT_EQ(BarTipText(bar, "D"),
              QStringLiteral("날짜 : 2024/01/05\n시가 : 50,000 (0.00%)\n고가 : 51,500 (3.00%)\n"
                             "저가 : 49,000 (-2.00%)\n종가 : 51,000 (2.00%)\n거래량 : 1,234,567\n"));
    EXPECT_TRUE(BarTipText(bar, "m1").startsWith(QStringLiteral("날짜 : 2024/01/05 09:30\n")));
    // No previous close: no percentage from 0.
    bar.prevClose = 0;
    EXPECT_TRUE(BarTipText(bar, "D").contains(QStringLiteral("종가 : 51,000 (0.00%)")));
    // On the bar: between the low and the high, a hair beyond each.
    EXPECT_TRUE(PriceOnBar(bar, 49000 * (1 - 0.000009)));
    EXPECT_FALSE(PriceOnBar(bar, 48990));
    EXPECT_FALSE(PriceOnBar(bar, 51510));
}

TEST(ChartWindow, LeavingThePlotEndsTheZoomDragWhereTheMouseLeft)
{
    Window w;
    w.Load(DayBars(100));
    const ov::CChartSeries& s = w.wnd->Model()->Series();
    COVChartCandle* candle = w.wnd->candlePane;
    const Box plot = candle->Layout().plot;
    const int y = plot.top + plot.Height() / 2;
    auto at = [&](int x, int dy) { return candle->mapTo(w.wnd.get(), QPoint(x, y + dy)); };
    const int shown = s.viewEnd - s.viewStart;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(plot.left + 20, y),
                      candle->mapToGlobal(QPointF(plot.left + 20, y)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(candle, &press);
    ASSERT_TRUE(w.wnd->dragging);
    // Inside the plot, and a little above it, the drag goes on.
    w.wnd->TrackCursor(at(plot.left + 150, 0));
    w.wnd->TrackCursor(at(plot.left + 150, -(y - plot.top) - 10));
    EXPECT_TRUE(w.wnd->dragging);
    EXPECT_EQ(s.viewEnd - s.viewStart, shown);
    // Out of it at the top: the drag ends there and zooms to the bars dragged over.
    w.wnd->TrackCursor(at(plot.left + 150, -(y - plot.top) - 40));
    EXPECT_FALSE(w.wnd->dragging);
    EXPECT_TRUE(w.wnd->zoomZone->isHidden());
    EXPECT_LT(s.viewEnd - s.viewStart, shown);
}

TEST(ChartWindow, TheCursorMovesTheGuidesAndTips)
{
    Window w;
    w.Load(DayBars(100));
    w.wnd.Grab();
    const ov::CChartSeries& s = w.wnd->Model()->Series();
    EXPECT_EQ(w.wnd->candlePane->controlId, COVChartWnd::kCandleId);
    EXPECT_EQ(w.wnd->lowerPane->controlId, COVChartWnd::kLowerId);
    EXPECT_EQ(w.wnd->minuteCombo->frameColor, QColor(131, 131, 131));
    COVChartCandle* candle = w.wnd->candlePane;
    const PaneLayout& l = candle->Layout();
    // The newest bar's centre, at its close.
    const ov::TICK& newest = *s.GetTickAt(0);
    const int x = static_cast<int>(l.BarX(s.viewEnd - s.viewStart - 1) + l.pitch / 2);
    const QPoint onClose = candle->mapTo(w.wnd.get(), QPoint(x, candle->ValueToY(newest.close)));
    // A first visit: both guides at the cursor, the date under it and the price beside the axis.
    w.wnd->TrackCursor(onClose);
    EXPECT_FALSE(w.wnd->crossV->isHidden());
    EXPECT_EQ(w.wnd->crossV->geometry().left(), onClose.x());
    EXPECT_EQ(w.wnd->crossH->geometry().top(), onClose.y());
    EXPECT_EQ(w.wnd->dateTip->Text(), DateTipText(newest, "D"));
    const QPoint local = candle->mapFrom(w.wnd.get(), onClose);
    EXPECT_EQ(w.wnd->valueTip->Text(), Commas(candle->ValueAtPoint(local.x(), local.y())));
    EXPECT_EQ(w.wnd->valueTip->geometry().left(), l.valueAxis.left + 2);
    EXPECT_TRUE(w.wnd->barTip->isHidden());
    // Resting there on the candle: the bar tooltip beside the cursor.
    w.wnd->TrackCursor(onClose);
    EXPECT_EQ(w.wnd->barTip->Text(), BarTipText(newest, "D"));
    EXPECT_EQ(w.wnd->barTip->geometry().size(), QSize(150, 90));
    EXPECT_LT(w.wnd->barTip->geometry().left(), onClose.x());  // no room on the right
    // Moving on clears it; over the volume pane the tip shows the volume under the cursor.
    COVBaseChart* volume = w.wnd->lowerPane;
    const QPoint overVolume = volume->mapTo(w.wnd.get(), QPoint(x, volume->Layout().plot.bottom - 2));
    w.wnd->TrackCursor(overVolume);
    EXPECT_TRUE(w.wnd->barTip->isHidden());
    const QPoint inVolume = volume->mapFrom(w.wnd.get(), overVolume);
    EXPECT_EQ(w.wnd->valueTip->Text(), Commas(volume->ValueAtPoint(inVolume.x(), inVolume.y())));
    EXPECT_EQ(w.wnd->crossH->geometry().top(), overVolume.y());
    // Over the value axis both guides and the tips go; during a drag both guides go.
    w.wnd->TrackCursor(QPoint(l.valueAxis.left + 10, onClose.y()));
    EXPECT_TRUE(w.wnd->crossH->isHidden());
    EXPECT_TRUE(w.wnd->crossV->isHidden());
    EXPECT_TRUE(w.wnd->valueTip->isHidden());
    w.wnd->dragging = true;
    w.wnd->TrackCursor(onClose);
    EXPECT_TRUE(w.wnd->crossV->isHidden());
    w.wnd->dragging = false;
}

// Damaged rows of a chart answer are left out and reported under the stock's own code, to the
// program's log the user reads as well as to the diagnostics.
TEST(ChartWindow, DamagedRowsAreReportedWithTheStocksCodeToTheUsersLog)
{
    ovp::test::RecordingLogSink diagnostics;
    Window w;
    w.wnd->SetCode(u"005930");
    w.wnd->Model()->SetChartData(DayBars(4) + U("2024xx|garbage|||||||||\n20240101|0|5|4|3|2|x\n"), {});
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return w.wnd->zoomSlider->maximum() == 4; }));
    EXPECT_EQ(w.wnd->Model()->Series().droppedRows, 2);
    const auto logged = w.host.Logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], u"[차트오류] 삼성전자(005930) 차트 자료 중 손상된 2줄은 빼고 그렸습니다.");
    bool named = false;
    for (const auto& e : diagnostics.entries())
        named = named || e.text.find("chart 005930: 2 damaged rows") != std::string::npos;
    EXPECT_TRUE(named);
}

// Whatever makes the guides read something that no longer holds takes them away with every tip:
// another period (its bars on another scale), a new size (the guides at old pixels), the pointer
// leaving the plots or the window.
TEST(ChartWindow, TheCrossHairGoesWithAPeriodChangeAResizeAndThePointerLeaving)
{
    const std::pair<const char*, std::function<void(Window&, QPoint)>> cases[] = {
        {"minute button", [](Window& w, QPoint) { w.wnd->OnCommand(kMinuteButton); }},
        {"a minute reply", [](Window& w, QPoint) { w.Load(DayBars(80), {}, "m1"); }},
        {"resize", [](Window& w, QPoint) { w.wnd->resize(700, 460); }},
        {"above the plots", [](Window& w, QPoint at) { w.wnd->TrackCursor(QPoint(at.x(), 5)); }},
        {"leaving the window",
         [](Window& w, QPoint) {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(w.wnd.get(), &leave);
         }},
    };
    for (const auto& [name, act] : cases) {
        Window w;
        w.Load(DayBars(100));
        const ov::CChartSeries& s = w.wnd->Model()->Series();
        COVChartCandle* candle = w.wnd->candlePane;
        const PaneLayout& l = candle->Layout();
        const int x = static_cast<int>(l.BarX(s.viewEnd - s.viewStart - 1) + l.pitch / 2);
        const QPoint onClose = candle->mapTo(w.wnd.get(), QPoint(x, candle->ValueToY(s.GetTickAt(0)->close)));
        w.wnd->TrackCursor(onClose);
        w.wnd->TrackCursor(onClose);
        ASSERT_TRUE(!w.wnd->crossV->isHidden() && !w.wnd->dateTip->isHidden() && !w.wnd->barTip->isHidden()) << name;
        act(w, onClose);
        for (QWidget* shown : std::initializer_list<QWidget*>{w.wnd->crossV, w.wnd->crossH, w.wnd->dateTip,
                                                              w.wnd->valueTip, w.wnd->barTip})
            EXPECT_TRUE(shown->isHidden()) << name;
    }
}

TEST(ChartWindow, TheCursorTimerRunsOnlyWhileTheCursorIsOverTheWindowOrADragLasts)
{
    Window w;
    w.Load(DayBars(100));
    const QPoint off = w.wnd->mapToGlobal(QPoint(-200, -200));
    QCursor::setPos(off);
    if (QCursor::pos() != off)
        GTEST_SKIP() << "this platform does not move the cursor";
    // Shown, loaded, the cursor elsewhere: one look, then no wake-ups.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !w.wnd->Tracking(); }));
    ovp::test::ServeFor(std::chrono::milliseconds(30));
    EXPECT_FALSE(w.wnd->Tracking());
    // New bars with the cursor elsewhere do not wake it either.
    ovp::SendMessage(w.wnd->handle(), ov::link::UM_PACKET, 2002, 0);
    ovp::test::ServeFor(std::chrono::milliseconds(30));
    EXPECT_FALSE(w.wnd->Tracking());
    // The mouse on a pane starts it; off the window again it stops after one tick.
    COVChartCandle* candle = w.wnd->candlePane;
    const Box plot = candle->Layout().plot;
    const QPoint inPlot(plot.left + 40, plot.top + plot.Height() / 2);
    QMouseEvent move(QEvent::MouseMove, QPointF(inPlot), QPointF(candle->mapToGlobal(inPlot)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(candle, &move);
    EXPECT_TRUE(w.wnd->Tracking());
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !w.wnd->Tracking(); }));
    // The cursor over the window: it keeps running.
    QCursor::setPos(candle->mapToGlobal(inPlot));
    QEnterEvent enter{QPointF(inPlot), QPointF(inPlot), QPointF(candle->mapToGlobal(inPlot))};
    QApplication::sendEvent(w.wnd.get(), &enter);
    ovp::test::ServeFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(w.wnd->Tracking());
    // A drag the cursor takes off the window ends at the next tick, and the timer with it.
    w.wnd->dragging = true;
    QCursor::setPos(off);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !w.wnd->Tracking(); }));
    EXPECT_FALSE(w.wnd->dragging);
}

TEST(BalanceOChart, TheCursorOverTheOChartShowsItsPercentage)
{
    test::ChartTestHost host;
    ovp::test::Offscreen<CJANOVChart> wnd(host);
    wnd->resize(600, 500);
    wnd->Model()->SetChartData(DayBars(80), U(""));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return wnd->zoomSlider->maximum() == 80; }));
    wnd.Grab();
    COVChartOV* o = wnd->OChart();
    const Box plot = o->Layout().plot;
    const QPoint at = o->mapTo(wnd.get(), QPoint(plot.left + 50, plot.top + plot.Height() / 4));
    const int vertical = wnd->crossV->geometry().left();
    wnd->TrackCursor(at);
    EXPECT_FALSE(wnd->crossH->isHidden());
    EXPECT_EQ(wnd->crossH->geometry().top(), at.y());
    EXPECT_EQ(wnd->crossV->geometry().left(), vertical);
    EXPECT_EQ(wnd->valueTip->Text(), QStringLiteral("3.5％"));
    EXPECT_EQ(wnd->valueTip->geometry().topLeft(), QPoint(plot.right + 2, at.y() - 7));
}

// Records the commands a window hears.
class CommandLog : public ovp::WidgetWindow {
public:
    std::vector<int> ids;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override
    {
        if (msg == ov::WM_COMMAND)
            ids.push_back(static_cast<int>(wParam));
        return ovp::WidgetWindow::WindowProc(msg, wParam, lParam);
    }
};

TEST(OChartPane, FinishingAnEditTellsTheOwnerItsId)
{
    ovp::test::Offscreen<COVChartOV> o;
    CommandLog owner;
    o->owner = owner.handle();
    o->headerHeight = 25;
    o->resize(500, 200);
    o->SetLineEdits(0);
    EXPECT_EQ(o->targetEdit->text(), QStringLiteral("3.00"));
    EXPECT_EQ(o->stopEdit->text(), QStringLiteral("3.00"));
    for (ov::COVEdit* edit : {o->targetEdit, o->stopEdit}) {
        edit->setText(QStringLiteral("2.5"));
        emit edit->editingFinished();
    }
    EXPECT_EQ(owner.ids, (std::vector<int>{COVChartOV::kTargetEditId, COVChartOV::kStopEditId}));
    EXPECT_EQ(COVChartOV::kTargetEditId, 101);
    EXPECT_EQ(COVChartOV::kStopEditId, 102);
}

TEST(ChartScreens, EachKindFromFixtureData)
{
    {
        Window w;
        w.wnd->SetHeaderVisible(true);
        for (int i : {1, 3})
            w.wnd->maButtons[i]->SetCheck(true), w.wnd->OnCommand(106 + i);
        w.Load(DayBars(120));
        const QImage shot = w.wnd.Grab();
        SaveChart(shot, "chart_candle_volume");
        // The header's background and a candle colour are on screen.
        EXPECT_EQ(shot.pixelColor(5, 5), colors::kAxis);
    }
    {
        // The first bar of a 3-minute chart: one candle of normal width at the right.
        Window w;
        w.wnd->SetHeaderVisible(true);
        w.wnd->SetPeriod("m3");
        w.Load(U("20240105|091500|52000|52600|51800|52500|12000\n"),
               U("091600|2|500|1.0|52500||52000||52600||51800|+|10|12000"));
        SaveChart(w.wnd.Grab(), "chart_one_3_minute_bar");
    }
    {
        test::ChartTestHost host;
        ovp::test::Offscreen<CJANOVChart> wnd(host);
        wnd->resize(640, 480);
        wnd->SetCode(u"005930");
        wnd->SetHeaderVisible(true);
        wnd->Model()->SetChartData(DayBars(60), U("100000|2|500|1.0|52500||52000||53000||51500|+|10|1200000"));
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return wnd->zoomSlider->maximum() == 60; }));
        SaveChart(wnd.Grab(), "chart_o_chart");
    }
    {
        ov::CChartSeries series(u"005930");
        std::string text;
        for (int i = 0; i < 60; ++i)
            text += std::to_string(20240105 - i) + "|" +
                    std::to_string(185 + static_cast<int>(150 * std::sin(i / 5.0))) + "|0|0|0|0|0\n";
        series.ParseChartData(U(text));
        series.SetViewRange(60, 0);
        ovp::test::Offscreen<COVChartPXR> pane;
        pane->resize(420, 200);
        pane->series = &series;
        pane->timeAxisHeight = 20;
        SaveChart(pane.Grab(), "chart_reverse");
    }
    {
        ovp::test::Offscreen<CPXRChartSimpleV> mini(QSize(130, 200), [] { return 20240105; });
        std::u16string data;
        for (int t = 90000, i = 0; t < 153000; t += 500, ++i) {
            const int hh = 9 + i * 5 / 60, mm = i * 5 % 60;
            const std::string line = "20240105" + std::to_string(hh * 10000 + mm * 100 + 100000000).substr(3) + "|" +
                                     std::to_string(1000 + (i * 37) % 900) + "|" +
                                     std::to_string(1200 + (i * 53) % 700) + "\n";
            data += U(line);
            if (hh >= 15 && mm >= 30)
                break;
        }
        ov::Packet reply(ov::kind::kMiniChart);
        reply.AddTag("DATA", data);
        mini->OnPxrPacket(reply);
        ASSERT_GT(mini->Samples().size(), 10u);
        SaveChart(mini.Grab(), "chart_mini");
    }
}

}  // namespace
}  // namespace ovui::charts
