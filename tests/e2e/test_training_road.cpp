// The training with every real program under Xvfb: the band's menu opens the training frame,
// which asks ovsim's relay once for a random stock's day list (6501 TP 1) and loads the answer;
// "종가매수" buys at the day's close and the automatic run walks the next days, each day's ticks
// downloaded from ovsim's web server; a failed download is logged and the run moves on; "SET"
// while a day's ticks are on their way sends nothing. The frame's picture after a few days is
// kept (training-frame.png).
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "sim/relay/RelayTraining.h"
#include "sim/web/TrainingTicks.h"
#include "sim/web/WebServer.h"
#include "tests/e2e/DesktopChain.h"

namespace {

using namespace e2e;

// Points of the training frame: its 4-pixel border, the 22-pixel caption bar, the 26-pixel top
// bar, then the training window (1,087 x 652), whose buttons stand right of the chart.
QStringList FramePoint(int x, int y)
{
    return {QString::number(4 + x), QString::number(4 + y)};
}
QStringList BodyPoint(int x, int y)
{
    return FramePoint(x, 22 + 26 + y);
}

class TrainingRoad : public DesktopChain {
protected:
    TrainingRoad()
    {
        // A ladder a day's range nearly always touches: a 0.1 % target, the next buy 2 % lower.
        settings = " TR_MULTI=1 TR_TARGET1=0.1";
    }
    std::size_t Count(const Ov2& ov2, const std::string& text) const { return ov2.Count(text); }
    std::vector<std::string> TickPages(const WebServer& web) const
    {
        std::vector<std::string> out;
        for (const auto& r : web.Requests())
            if (r.path == TrainingTicks::kPath)
                out.push_back(r.target);
        return out;
    }
};

TEST_F(TrainingRoad, StartBuyAutoRunAFailedDayAndSetWhileBusy)
{
    // The relay answers the random pick with the stock whose days keep reaching the last close,
    // from forty days ago: a random one could fall for weeks, every day skipped without a download.
    RelayServer spare{RelayOptions{}};
    RelayTraining training(spare, feed->Model());
    const int today = simtraining::Today();
    const std::string lively = simtraining::LivelyStock(feed->Model(), today, 40);
    const std::string answer = training.Answer(
        "<PKT><GBN>6501</GBN><TP>0</TP><SHCODE>" + lively + "</SHCODE><ST>" +
            std::to_string(simtraining::PastDays(feed->Model(), lively, today, 40).front().date) + "</ST></PKT>",
        today);
    struct Handler {
        RelayServer& relay;
        int id;
        ~Handler() { relay.RemoveKindHandler(id); }
    } handler{*relay, relay->AddKindHandler(
                          6501, [this, &answer](int session, const std::string&) { relay->PushTo(session, answer); })};
    WebServer web(WebOptions{});
    TrainingTicks ticks(web, feed->Model());
    std::ofstream(folder / "ovtrader.ini", std::ios::app) << "[web]\nTrainingUrl=" << web.Origin() << "\n";

    auto ov2 = StartOnDisplay();
    WaitStarted(*ov2);
    ASSERT_FALSE(window.isEmpty());

    // The band's menu button (24 x 22 at (639, 32) of the view), then "트레이닝", the second
    // entry from the bottom.
    ASSERT_FALSE(Hands().OpenMenu(window, View(651, 43)).isEmpty()) << "no menu";
    Xdo({"key", "Up", "Up", "Return"});
    QString frame;
    ASSERT_TRUE(WaitUntil([&] { return !(frame = WindowNamed(QStringLiteral("O-트레이닝"))).isEmpty(); }, 20s))
        << ov2->Log();

    ASSERT_TRUE(ov2->WaitSaid("training days loaded: ", 30s)) << ov2->Log();
    std::this_thread::sleep_for(1s);
    const auto asks = [&] {
        std::vector<std::string> out;
        for (const auto& r : UiPackets())
            if (RelayServer::Kind(r.text) == 6501)
                out.push_back(r.text);
        return out;
    };
    ASSERT_EQ(asks().size(), 1u);
    EXPECT_EQ(asks()[0], "<PKT><GBN>6501</GBN><TP>1</TP></PKT>");

    // 종가매수, then the automatic run.
    ASSERT_TRUE(Click(frame, BodyPoint(910, 405)));
    ASSERT_TRUE(ov2->WaitSaid("차 매수 : ", 20s)) << ov2->Log();
    ASSERT_TRUE(Click(frame, BodyPoint(945, 435)));
    ASSERT_TRUE(WaitUntil([&] { return TickPages(web).size() >= 3 && Count(*ov2, "==========장종료") >= 2; }, 90s))
        << ov2->Log();
    const std::string first = TickPages(web).front();
    EXPECT_EQ(first.rfind("/hoga_data.aspx?shcode=", 0), 0u) << first;
    EXPECT_NE(first.find("&tp=c&ymd="), std::string::npos) << first;
    Shot(frame, "training-frame.png");

    // A failed download: logged, and the run moves on to the next day's page.
    web.SetFaults(WebFaults{.status = 404, .pathPrefix = TrainingTicks::kPath});
    ASSERT_TRUE(ov2->WaitSaid("training log: 데이타로딩 실패 다음 단계로...", 60s)) << ov2->Log();
    // The next day's ticks are held at the server until SET was pressed: the click falls while
    // they are on their way however slowly it goes (the server's own route answers them after).
    struct Gate {
        std::atomic<bool> open{false};
        std::atomic<int> holding{0};
    };
    const auto gate = std::make_shared<Gate>();
    struct Opens {
        Gate& gate;
        ~Opens() { gate.open = true; }  // also when the test stops early: the server ends soon
    } opens{*gate};
    web.AddRoute(TrainingTicks::kPath, [gate](const WebServer::Request&) {
        ++gate->holding;
        for (int i = 0; i < 600 && !gate->open; ++i)
            std::this_thread::sleep_for(50ms);
        return WebServer::Reply{404, "", "text/plain"};
    });
    web.SetFaults(WebFaults{});
    ASSERT_TRUE(WaitUntil([&] { return gate->holding > 0; }, 60s)) << "the run stopped\n" << ov2->Log();

    // SET while that day's ticks are on their way: nothing leaves for the relay.
    ASSERT_TRUE(Click(frame, FramePoint(518, 22 + 13)));
    ASSERT_TRUE(ov2->WaitSaid("training log: 아직 처리 중입니다.", 10s)) << ov2->Log();
    EXPECT_EQ(asks().size(), 1u);
}

}  // namespace
