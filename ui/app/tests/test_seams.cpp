// The seams the windows of the other libraries plug into, in this process (offscreen) with the
// program started as OV2 starts: a popup runner's answer and what it wrote reach the caller, a
// factory's child is made in its parent, a pop-out window registers, is found, gets the view's
// packets and leaves when it closes, the slots take windows only before the view's worker runs,
// the order book's state is published whole and the chart pane takes its data and sets the page.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <filesystem>

#include "common/ui/ControlMessages.h"
#include "common/ui/grid/GridActions.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "stand-ins/OVCommDEC/DecCodec.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/tests/AppInProcess.h"
#include "ui/app/tests/PendingPanes.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/slots/WindowSeams.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Seams : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = test::AppFolder("ui-app-seams-tmp");
        // The stand-ins these tests read are put in the slots as doubles, whatever windows the
        // program puts there.
        app = test::StartApp(folder, [](CChildView& view) {
            view.InstallPane(CChildView::Pane::OrderBook,
                             std::make_unique<PendingOrderBook>(
                                 [](const std::u16string& code) { return app->Hub().FindStock(code); }, nullptr));
            view.InstallPane(CChildView::Pane::Chart, std::make_unique<PendingChart>(nullptr));
        });
        ASSERT_TRUE(app);
        test::LoadMaster(*app, "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><KPRC>70000</KPRC></PKT>\n"
                               "<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME></PKT>\n");
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        fs::remove_all(folder);
    }
    CChildView& View() { return app->MainFrame()->View(); }

    static inline fs::path folder;
    static inline COV2App* app = nullptr;
};

// A popup double: as a modal popup does, it runs a nested event loop before it answers, then
// writes its result into the caller's packet.
struct PopupDouble {
    int answer = 1;
    int runs = 0;
    QWidget* parent = nullptr;
    std::u16string title;
    WindowSeams::Runner Runner()
    {
        return [this](ov::Packet& p, QWidget* over) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
            ++runs;
            parent = over;
            title = p.GetTag("TIT");
            p.SetTag("VV", u"71500");
            return answer;
        };
    }
};

TEST_F(Seams, ARunnersAnswerAndWhatItWroteReachTheCaller)
{
    WindowSeams& seams = app->Seams();
    // A popup not built yet answers 0 and leaves the packet alone.
    ov::Packet untouched(ov::kind::kOrderCommand);
    EXPECT_EQ(seams.Run(PopupKind::PricePicker, untouched, &View()), 0);
    EXPECT_EQ(untouched.GetTag("VV"), u"");

    PopupDouble picker;
    seams.SetRunner(PopupKind::PricePicker, picker.Runner());
    for (int answer : {1, 2}) {
        picker.answer = answer;
        ov::Packet request(ov::kind::kPlain);
        request.AddTag("TIT", u"알람가선택");
        EXPECT_EQ(seams.Run(PopupKind::PricePicker, request, &View()), answer);
        EXPECT_EQ(request.GetTag("VV"), u"71500");
    }

    // The settings button runs the settings popup over the view on the settings packet itself.
    PopupDouble settings;
    seams.SetRunner(PopupKind::Settings, settings.Runner());
    app->Settings().SetTag("VV", u"");
    ovp::SendMessage(View().handle(), ov::WM_COMMAND, CChildView::kSettings, 0);
    EXPECT_EQ(settings.runs, 1);
    EXPECT_EQ(settings.parent, &View());
    EXPECT_EQ(settings.title, u"환경설정");
    EXPECT_EQ(app->Settings().GetTagInt64("WW", 0), 560);
    EXPECT_EQ(app->Settings().GetTag("VV"), u"71500");
    seams.SetRunner(PopupKind::Settings, nullptr);
    seams.SetRunner(PopupKind::PricePicker, nullptr);
}

TEST_F(Seams, AFactoryChildIsMadeInItsParent)
{
    QWidget parent;
    struct Case {
        const char* what;
        WindowSeams* seams;
        bool ownFactory;
        std::string className;
    };
    WindowSeams bare;
    for (const Case& c :
         {Case{"the program's stand-in", &app->Seams(), false, "CPXRChartSimpleV"},
          Case{"no factory", &bare, false, "CPXRChartSimpleV"}, Case{"a factory", &bare, true, "MiniChartDouble"}}) {
        SCOPED_TRACE(c.what);
        if (c.ownFactory)
            c.seams->SetFactory(ChildKind::BookMiniChart, [](QWidget* p) {
                return std::make_unique<ovp::WidgetWindow>(std::string_view{}, "MiniChartDouble", p);
            });
        auto child = c.seams->Make(ChildKind::BookMiniChart, &parent);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->parentWidget(), &parent);
        EXPECT_EQ(child->className(), c.className);
        // The caller places it in its parent's coordinates.
        child->setGeometry(1, 602, 141, 197);
        EXPECT_EQ(child->mapTo(&parent, QPoint(0, 0)), QPoint(1, 602));
    }
    // The stand-in is a named frame, so the screen shows where the window will stand.
    auto frame = app->Seams().Make(ChildKind::BalancePxrChart, &parent);
    ASSERT_TRUE(dynamic_cast<PaneFrame*>(frame.get()));
    EXPECT_EQ(dynamic_cast<PaneFrame*>(frame.get())->Name(), QStringLiteral("PXR차트"));
}

// A pop-out chart as the charts library will make one: it registers with the view when it is
// made, keeps what the view posts, and leaves with its destruction.
class PopoutDouble : public ovp::WidgetWindow {
public:
    PopoutDouble(PopoutList& list, int chartId, std::u16string code)
        : WidgetWindow({}, kPopoutChartClass),
          registration_(list, std::make_shared<Popout>(handle(), kPopoutChartClass, chartId))
    {
        registration_.Entry().SetCode(std::move(code));
    }
    std::vector<std::pair<int, std::u16string>> got;  // kind and DATA (or the stock's code)

protected:
    ovp::LRESULT WindowProc(ovp::UINT m, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(m, w, l)
            .On<UmPopoutPacket>([this](ovp::WPARAM kind, std::unique_ptr<ov::Packet> p) {
                got.emplace_back(static_cast<int>(kind), p->GetTag("DATA"));
            })
            .On<ov::grid::UmSelectStock>([this](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage> chosen) {
                got.emplace_back(2026, chosen->master ? chosen->master->GetTag("SHCODE") : u"");
            })
            .Or([&] { return WidgetWindow::WindowProc(m, w, l); });
    }

private:
    PopoutList::Registration registration_;
};

TEST_F(Seams, APopoutRegistersIsFoundGetsTheViewsPacketsAndLeavesOnClose)
{
    CChildView& view = View();
    EXPECT_FALSE(view.Popouts().FindChart(10));
    const int id = view.Popouts().List().NextChartId();
    EXPECT_GE(id, 10);
    const std::string bars = "20261214|153000|70000|71000|69500|70500|1000\n";
    const std::u16string chartData = u"<PKT><GBN>3011</GBN><CHART_ID>" + ovp::Utf8ToUtf16(std::to_string(id)) +
                                     u"</CHART_ID><TM>D</TM><DATA>" + ovp::Utf8ToUtf16(ovdec::Encode(bars)) +
                                     u"</DATA></PKT>";
    const auto trade = [](const char16_t* code) {
        return ov::Packet(u"<PKT><GBN>2002</GBN><STKCD>" + std::u16string(code) +
                          u"</STKCD><RES>CPRC</RES><DATA>093001|2|500|0.70|71500</DATA></PKT>");
    };
    auto popout = std::make_unique<PopoutDouble>(view.Popouts().List(), id, u"000660");
    EXPECT_EQ(view.Popouts().FindChart(id), popout->handle());
    EXPECT_FALSE(view.Popouts().FindChart(id + 1));

    view.ProcessPacket(ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE></PKT>"));
    view.ProcessPacket(ov::Packet(chartData));
    view.ProcessPacket(trade(u"000660"));  // its own stock's trade, not the current stock's
    view.ProcessPacket(trade(u"005930"));
    const std::vector<std::pair<int, std::u16string>> expected = {
        {2026, u"005930"}, {3011, ovp::Utf8ToUtf16(bars)}, {2002, u"093001|2|500|0.70|71500"}};
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return popout->got.size() >= expected.size(); }));
    ovp::test::ServeFor(50ms);
    EXPECT_EQ(popout->got, expected);

    // Closed (destroyed), it is found no more and its chart data goes nowhere.
    const long routed = view.RoutedCounts().popouts;
    popout.reset();
    EXPECT_FALSE(view.Popouts().FindChart(id));
    view.ProcessPacket(ov::Packet(chartData));
    view.ProcessPacket(trade(u"000660"));
    EXPECT_EQ(view.RoutedCounts().popouts, routed);
}

TEST_F(Seams, TheSlotsTakeWindowsOnlyBeforeTheWorkerRuns)
{
    CChildView& view = View();
    QWidget* book = view.PaneWidget(CChildView::Pane::OrderBook);
    // The worker runs from the frame's creation on: a later window would race its reads.
    EXPECT_FALSE(view.InstallPane(CChildView::Pane::OrderBook,
                                  std::make_unique<PendingOrderBook>(PendingOrderBook::FindStock{}, nullptr)));
    EXPECT_EQ(view.PaneWidget(CChildView::Pane::OrderBook), book);
    EXPECT_TRUE(view.OrderBook());
}

TEST_F(Seams, TheBookPublishesItsStateWholeAndTheChartPaneTakesItsDataAndSetsThePage)
{
    CChildView& view = View();
    OrderBookSlot& book = *view.OrderBook();
    view.ProcessPacket(
        ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><CPKT>|093015|2|800|1.14|71200</CPKT></PKT>"));
    const auto before = book.State();
    EXPECT_EQ(before->code, u"005930");
    EXPECT_EQ(before->price, 71200);
    ASSERT_TRUE(before->master);
    EXPECT_EQ(before->master->GetTag("KPRC"), u"70000");
    CJanData held;
    held.code = u"005930";
    book.SetHolding(held);
    view.ProcessPacket(ov::Packet(
        u"<PKT><GBN>2002</GBN><STKCD>005930</STKCD><RES>CPRC</RES><DATA>093016|2|900|1.28|71300</DATA></PKT>"));
    const auto after = book.State();
    EXPECT_EQ(after->price, 71300);
    ASSERT_TRUE(after->holding);
    // A copy given out never changes.
    EXPECT_EQ(before->price, 71200);
    EXPECT_FALSE(before->holding);

    auto& chart = *dynamic_cast<PendingChart*>(view.PaneWidget(CChildView::Pane::Chart));
    view.ProcessPacket(ov::Packet(u"<PKT><GBN>3011</GBN><CHART_ID>7</CHART_ID><TM>PXR</TM></PKT>"));
    EXPECT_EQ(chart.LastChartId(), 7);
    const auto quotes = chart.Quotes();
    view.ProcessPacket(ov::Packet(
        u"<PKT><GBN>2002</GBN><STKCD>005930</STKCD><RES>CPRC</RES><DATA>093017|2|900|1.28|71300</DATA></PKT>"));
    view.ProcessPacket(ov::Packet(
        u"<PKT><GBN>2002</GBN><STKCD>000660</STKCD><RES>CPRC</RES><DATA>093017|2|900|1.28|71300</DATA></PKT>"));
    EXPECT_EQ(chart.Quotes(), quotes + 1);
    for (int page : {3, 4, 1}) {
        chart.ShowPage(page);
        EXPECT_EQ(view.chartPage.load(), page);
    }
}

}  // namespace
}  // namespace ovui
