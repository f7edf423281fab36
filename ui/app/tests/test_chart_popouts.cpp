// The main view's pop-out O charts in this process (offscreen): the chart button opens one each
// time with chart ids from 10, each in the view's pop-out list while it exists; chart answers
// reach only the window of their id, trades every window on their stock, a new current stock
// every window (bringing them to the front while the stock list shows tiles); an answer for a
// window closed meanwhile reaches nobody.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include "common/ui/CBitButton.h"
#include "common/ui/ControlMessages.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/tests/AppInProcess.h"
#include "ui/charts/CPopOVChart.h"
#include "ui/core/hub/CDataHub.h"

namespace ovui {
namespace {

charts::CPopOVChart* PopoutOf(int chartId)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* popout = dynamic_cast<charts::CPopOVChart*>(w); popout && popout->ChartId() == chartId)
            return popout;
    return nullptr;
}

ov::Packet Answer(int chartId, const std::string& bars)
{
    ov::Packet p(ov::kind::kChartData);
    p.AddTagInt64("CHART_ID", chartId);
    p.AddTag("STKCD", u"005930");
    p.AddTag("TM", u"D");
    p.AddTag("DATA", ovp::Utf8ToUtf16(ovdec::Encode(bars)));
    p.AddTag("CPKT", u"100000|2|500|1.0|71500||71000||72000||70500|+|10|1200000");
    return p;
}

int Bars(charts::CPopOVChart* popout)
{
    auto& s = popout->Model()->Series();
    std::scoped_lock hold(s);
    return s.GetTickCount();
}

TEST(ChartPopouts, TheChartButtonOpensWindowsThatFollowTheirIdsAndTheirStock)
{
    COV2App* app = test::StartApp(test::AppFolder("ui-app-popouts"));
    ASSERT_TRUE(app);
    test::LoadMaster(*app, "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>\n"
                           "<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME></PKT>\n");
    CChildView& view = app->MainFrame()->View();
    view.ProcessPacket(ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>"));
    ovp::SendMessage(view.handle(), ov::WM_COMMAND, 119, 0);
    ovp::SendMessage(view.handle(), ov::WM_COMMAND, 119, 0);
    const auto listed = view.Popouts().List().Snapshot();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]->ChartId(), 10);
    EXPECT_EQ(listed[1]->ChartId(), 11);
    charts::CPopOVChart* ten = PopoutOf(10);
    charts::CPopOVChart* eleven = PopoutOf(11);
    ASSERT_TRUE(ten && eleven);
    EXPECT_EQ(view.Popouts().FindChart(10), ten->handle());
    EXPECT_EQ(view.Popouts().FindChart(11), eleven->handle());
    EXPECT_FALSE(view.Popouts().FindChart(12));
    // Both open on the view's stock.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return ten->Code() == u"005930" && eleven->Code() == u"005930"; }));

    // Each takes only the answers of its own id.
    std::string bars;
    for (int i = 0; i < 20; ++i)
        bars += std::to_string(20240120 - i) + "|0|70000|71000|69000|70500|100000\n";
    // (The answer's quote may add the trading day's bar to the bars it brings.)
    view.ProcessPacket(Answer(10, bars));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return Bars(ten) >= 20; }));
    EXPECT_EQ(Bars(eleven), 0);
    const int tenBars = Bars(ten);
    view.ProcessPacket(Answer(11, bars.substr(0, bars.size() / 2)));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return Bars(eleven) >= 10 && Bars(eleven) <= 11; }));
    EXPECT_EQ(Bars(ten), tenBars);

    // A trade of their stock reaches both, and both draw it (each keeps its own last price).
    const int tenDraws = ten->candlePane->drawCount, elevenDraws = eleven->candlePane->drawCount;
    view.ProcessPacket(ov::Packet(u"<PKT><GBN>2002</GBN><STKCD>005930</STKCD><RES>CPRC</RES>"
                                  u"<DATA>093001|2|500|0.70|71700|||||||||123456</DATA></PKT>"));
    ASSERT_TRUE(ovp::test::ServeUntil(
        [&] { return ten->Model()->Quote().price == 71700 && eleven->Model()->Quote().price == 71700; }));
    EXPECT_TRUE(ovp::test::ServeUntil(
        [&] { return ten->candlePane->drawCount > tenDraws && eleven->candlePane->drawCount > elevenDraws; }));

    // A new current stock: both follow it.
    view.ProcessPacket(ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME></PKT>"));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return ten->Code() == u"000660" && eleven->Code() == u"000660"; }));

    // While the stock list shows its grid the user stays in the window he works in; while it shows
    // tiles the pop-outs come to the front with the view's new stock.
    CMainFrame* frame = app->MainFrame();
    struct Case {
        int mode;
        const char16_t* text;
        const char16_t* code;
        bool front;
    };
    const Case cases[] = {
        {1, u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>", u"005930", false},
        {0, u"<PKT><GBN>3003</GBN><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME></PKT>", u"000660", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        frame->activateWindow();
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return QApplication::activeWindow() == frame; }));
        app->Hub().SetViewMode(c.mode);
        view.ProcessPacket(ov::Packet(c.text));
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return ten->Code() == c.code && eleven->Code() == c.code; }));
        if (c.front)
            EXPECT_TRUE(ovp::test::ServeUntil(
                [&] { return QApplication::activeWindow() == ten || QApplication::activeWindow() == eleven; }));
        else
            EXPECT_EQ(QApplication::activeWindow(), frame);
    }
    // The caption buttons wear the program's own faces.
    EXPECT_EQ(ten->TitleButton(charts::CPopOVChart::kExit)->size(), QSize(25, 25));

    // Closed: out of the list, and a late answer for it reaches no window.
    QPointer<QWidget> closing(ten);
    ten->close();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return closing.isNull(); }));
    ASSERT_EQ(view.Popouts().List().Snapshot().size(), 1u);
    EXPECT_FALSE(view.Popouts().FindChart(10));
    const long routed = view.RoutedCounts().popouts;
    view.ProcessPacket(Answer(10, bars));
    EXPECT_EQ(view.RoutedCounts().popouts, routed);
    view.ProcessPacket(Answer(11, bars));
    EXPECT_EQ(view.RoutedCounts().popouts, routed + 1);
    delete app;
}

}  // namespace
}  // namespace ovui
