// The replay player over the program's host, in this process (offscreen): the replay server's
// address from the settings; a frame made by the program sends its requests through the view's
// relay sender, offers the hub's trading days and stocks, downloads the day from the configured
// server and plays it; the relay's replies and the chart answers reach it through the view, and
// its close tells the view.
#include <gtest/gtest.h>

#include <fstream>

#include <QPointer>

#include "platform/testing/OffscreenWindow.h"
#include "platform/text/QtText.h"
#include "sim/web/ReplayPages.h"
#include "sim/web/WebServer.h"
#include "ui/app/AppPlayer.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/tests/AppInProcess.h"
#include "ui/charts/COVChartWnd.h"
#include "ui/training/CPlayCtrl.h"
#include "ui/training/CPlayFrame.h"
#include "ui/training/CPlayerWnd.h"
#include "ui/training/PlayerHost.h"
#include "ui/training/ReplayMessages.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;

class PlayerHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = test::AppFolder("ui-app-player");
        app = test::StartApp(folder);
        ASSERT_TRUE(app);
        test::LoadMaster(*app, "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET>"
                               "<KPRC>72000</KPRC><JNILVOL>1000</JNILVOL></PKT>\n"
                               "<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME><MARKET>1</MARKET></PKT>\n");
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        std::filesystem::remove_all(folder);
    }
    static void WriteIni(const std::string& text) { std::ofstream(folder / "ovtrader.ini") << text; }
    CChildView& View() { return app->MainFrame()->View(); }

    static inline std::filesystem::path folder;
    static inline COV2App* app = nullptr;
};

TEST_F(PlayerHostTest, TheReplayServerComesFromTheSettings)
{
    struct Case {
        const char* ini;
        const char* origin;
    } cases[] = {
        {"", "http://127.0.0.1:8080"},
        {"[web]\nServiceUrl=http://10.1.2.3:9000/pages/\n", "http://10.1.2.3:9000"},
        {"[web]\nServiceUrl=http://10.1.2.3:9000/\nReplayUrl=http://replay.example:81/x/y?z=1\n",
         "http://replay.example:81"},
        {"[web]\nReplayUrl=https://user:pw@replay.example/\n", "https://replay.example"},
        {"[web]\nReplayUrl=not an address\n", "http://127.0.0.1:8080"},
    };
    for (const Case& c : cases) {
        WriteIni(c.ini);
        EXPECT_EQ(ReplayServer(*app).toStdString(), c.origin) << c.ini;
        EXPECT_EQ(MakePlayerHost(*app, View())->ReplayServer().toStdString(), c.origin) << c.ini;
    }
}

TEST_F(PlayerHostTest, AFrameOfTheProgramPlaysTheDayFromTheConfiguredServer)
{
    const auto webFolder = folder / "web";
    std::filesystem::create_directories(webFolder);
    WebServer web(WebOptions{.port = 0, .dataFolder = webFolder});
    ReplayPages::Install(web, MarketConfig{});
    WriteIni("[web]\nServiceUrl=http://127.0.0.1:1/\nReplayUrl=" + web.Origin() + "/\n");
    ov::Packet dates(ov::kind::kTradingDates);
    dates.AddTag("DATA", u"20261215\n20261214\n20261211\n");
    app->Hub().ProcessPacket(dates);
    std::vector<ov::Packet> sent;
    View().SetRelaySinkForTesting([&](const ov::Packet& p) {
        sent.push_back(p);
        return true;
    });

    QPointer<training::CPlayFrame> frame = NewPlayFrame(*app, View());
    ASSERT_TRUE(frame);
    View().Windows().SetReplayPlayer(frame->handle());
    training::CPlayerWnd& player = frame->Player();
    EXPECT_EQ(player.Controls().DayText(0), u"20261215");
    const std::shared_ptr<const ov::Packet> samsung = app->Hub().FindStock(u"005930");
    ASSERT_TRUE(samsung);
    ovp::Send<training::replaymsg::SelectStock>(frame->handle(), 0, *samsung);

    // The requests go through the view's sender, the day from the configured server.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].GetText(), u"<PKT><GBN>3001</GBN><SHCODE>005930</SHCODE><MARKET>1</MARKET><YMD>20261215</YMD>"
                                 u"<SOC>1</SOC><NODATA>1</NODATA></PKT>");
    EXPECT_EQ(sent[1].GetTag("CHART_ID"), u"3");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player.Clock().Ready(); }, 20s));
    ASSERT_EQ(web.Requests().size(), 1u);
    EXPECT_EQ(web.Requests()[0].target, "/hoga_data.aspx?shcode=005930&market=1&ymd=20261215&htime=080000");
    // The hub's entry gave the base price (the trading date is the hub's).
    EXPECT_EQ(player.Book().Snapshot()->basePrice, 72000);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player.Book().Snapshot()->timeText == u"083000"; }, 10s));

    // The relay's memo reaches it through the frame's routing; a chart answer through the view.
    app->MainFrame()->OnRelayPacket(
        std::make_unique<ov::Packet>(u"<PKT><GBN>3001</GBN><SHCODE>005930</SHCODE><SOC>삼성전자 반도체</SOC></PKT>"));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player.Book().Snapshot()->memo == u"삼성전자 반도체"; }));
    ov::Packet bars(ov::kind::kChartData);
    bars.AddTagInt64("CHART_ID", training::CPlayerWnd::kDayChartId);
    bars.AddTag("STKCD", u"005930");
    bars.AddTag("TM", u"D");
    bars.AddTag("DATA", ovp::Utf8ToUtf16(ovdec::Encode("20261214|0|70000|71000|69000|70500|100000\n"
                                                       "20261211|0|69000|70000|68000|69500|100000\n")));
    View().ProcessPacket(bars);
    ASSERT_TRUE(ovp::test::ServeUntil([&] {
        auto& s = player.DayChart().Model()->Series();
        std::scoped_lock hold(s);
        return s.GetTickCount() >= 2;
    }));

    // Closing tells the view; the frame frees itself.
    frame->close();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !View().Windows().IsOpen(OpenWindows::kPlayer) && !frame; }));
    View().SetRelaySinkForTesting({});
}

}  // namespace
}  // namespace ovui
