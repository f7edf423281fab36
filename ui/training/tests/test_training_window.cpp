// The training window in its frame against ovsim's training data in this process: the start
// request, a day list from the relay's answer, the close-price buy and the automatic run walking
// the next days with their ticks from the web server's page, a failed download, a request while
// busy, a day list that comes during a replay, and the day list's own rules.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include "platform/net/DownloadLimits.h"
#include "platform/testing/MisbehavingHttpServer.h"
#include "platform/testing/OffscreenWindow.h"
#include "sim/market/MarketModel.h"
#include "sim/relay/RelayServer.h"
#include "sim/relay/RelayTraining.h"
#include "sim/web/TrainingTicks.h"
#include "sim/web/WebServer.h"
#include "stand-ins/OVCommDEC/DecCodec.h"
#include "ui/training/CTrainingFrame.h"
#include "ui/training/CTrainingTopBar.h"
#include "ui/training/CTrainingWnd.h"
#include "ui/training/TrainingDayList.h"
#include "ui/training/TrainingFrameMessages.h"

namespace ovui::training {
namespace {

using namespace std::chrono_literals;
using ovp::test::Offscreen;
using ovp::test::ServeUntil;

std::u16string U16(const std::string& s)
{
    return QString::fromStdString(s).toStdU16String();
}

std::string U8(std::u16string_view s)
{
    return QString::fromStdU16String(std::u16string(s)).toStdString();
}

class TicksLink : public TrainingHost {
public:
    TicksLink(QString server, ov::Packet settings) : settings(std::move(settings)), server_(std::move(server)) {}
    void SendToRelay(const ov::Packet& p) override { sent.push_back(p); }
    ovp::Hwnd MainView() const override { return {}; }
    ov::picker::StockList SortedStocks() const override { return {}; }
    ov::picker::StockList RecentStocks() const override { return {}; }
    ov::Packet Settings() const override { return settings; }
    bool SaveTrainingSettings(const ov::Packet& values) override
    {
        saved.push_back(values);
        return true;
    }
    QString TrainingServer() const override { return server_; }
    void SetServer(QString server) { server_ = std::move(server); }
    std::u16string DecodeData(std::u16string_view encoded) const override
    {
        return U16(ovdec::Decode(U8(encoded)).value_or(""));
    }

    ov::Packet settings;
    std::vector<ov::Packet> sent;
    std::vector<ov::Packet> saved;

private:
    QString server_;
};

struct TrainingWindow : ::testing::Test {
    // A ladder that a day's range nearly always touches: a 0.1 % target, the next buy 2 % lower.
    static ov::Packet LadderSettings()
    {
        ov::Packet settings(ov::kind::kPlain);
        settings.AddTag("TR_MULTI", u"1");
        settings.AddTag("TR_TARGET1", u"0.1");
        settings.AddTag("TR_SSEC", u"60");
        return settings;
    }
    CTrainingWnd& Wnd() { return static_cast<CTrainingWnd&>(frame->Body()); }
    std::vector<std::u16string> Logs()
    {
        std::vector<std::u16string> out;
        for (const ov::Packet& row : Wnd().LogRows())
            out.push_back(row.GetTag("LOG"));
        return out;
    }
    std::size_t CountLogs(std::u16string_view text)
    {
        std::size_t n = 0;
        for (const auto& l : Logs())
            n += l.find(text) != std::u16string::npos;
        return n;
    }
    // The relay's answer to a random pick, as the main view hands it to the frame: the stock whose
    // days keep reaching the last close, from forty days ago (a random one could fall for weeks,
    // every day skipped without a download).
    std::string LivelyAnswer()
    {
        const int today = simtraining::Today();
        const std::string code = simtraining::LivelyStock(model, today, 40);
        const auto days = simtraining::PastDays(model, code, today, 40);
        return training.Answer("<PKT><GBN>6501</GBN><TP>0</TP><SHCODE>" + code + "</SHCODE><ST>" +
                                   std::to_string(days.front().date) + "</ST></PKT>",
                               today);
    }
    void Answer() { ovp::Send<FramePacket>(frame.handle(), kFrameDayList, ov::Packet(U16(LivelyAnswer()))); }
    std::vector<std::string> TickPages() const
    {
        std::vector<std::string> out;
        for (const auto& r : web.Requests())
            if (r.path == TrainingTicks::kPath)
                out.push_back(r.target);
        return out;
    }

    MarketModel model{MarketConfig{.seed = 7, .stocks = 60}};
    RelayServer relay{RelayOptions{}};
    RelayTraining training{relay, model};
    WebServer web{WebOptions{}};
    TrainingTicks ticks{web, model};
    TicksLink link{QString::fromStdString(web.Origin()), LadderSettings()};
    Offscreen<CTrainingFrame> frame{link};
};

TEST_F(TrainingWindow, StartsLoadsBuysAndRunsDayAfterDayFromTheWebServer)
{
    frame->resize(CTrainingFrame::kClientWidth + 8, CTrainingFrame::kClientHeight + 8);
    ASSERT_TRUE(ServeUntil([&] { return !link.sent.empty(); }, 5s));
    ServeUntil([] { return false; }, 200ms);
    ASSERT_EQ(link.sent.size(), 1u) << "the start request goes once";
    EXPECT_EQ(link.sent[0].GetText(), u"<PKT><GBN>6501</GBN><TP>1</TP></PKT>");

    Answer();
    ASSERT_TRUE(ServeUntil([&] { return !Wnd().IsBusy() && Wnd().Series()->GetTickCount() > 0; }, 5s));
    const TRAINACCT loaded = Wnd().Account();
    EXPECT_EQ(loaded.deposit, 100'000'000);
    EXPECT_EQ(loaded.step, 0);
    const int first = Wnd().CurrentDate();
    EXPECT_GT(first, 20000000);
    EXPECT_EQ(Wnd().Series()->GetTickAt(0)->date, first);
    EXPECT_EQ(Wnd().Slider().value(), std::min(30, Wnd().Series()->GetTickCount()));

    // 종가매수: the first buy at the day's close, then the next day and, when the ladder is
    // touched, its ticks from the page.
    Wnd().OnZoneButton(CTrainingWnd::kCloseBuy);
    EXPECT_EQ(Wnd().Account().step, 1);
    EXPECT_EQ(Wnd().Account().average, Wnd().Series()->GetTickAt(0)->close);
    EXPECT_NE(Logs().at(0).find(u"1차 매수"), std::u16string::npos);
    EXPECT_FALSE(Wnd().Button(CTrainingWnd::kCloseBuy).enabled);
    ASSERT_TRUE(ServeUntil([&] { return Wnd().DaysPlayed() == 1 && !Wnd().IsBusy(); }, 10s));
    EXPECT_TRUE(Wnd().Button(CTrainingWnd::kCloseBuy).enabled);

    Wnd().OnZoneButton(CTrainingWnd::kAutoRun);
    EXPECT_EQ(Wnd().Button(CTrainingWnd::kAutoRun).Text(), QStringLiteral("자동중지 ■"));
    // Days the ladder does not touch are skipped without a download: walk until two were replayed.
    ASSERT_TRUE(ServeUntil([&] { return Wnd().DaysPlayed() >= 6 && TickPages().size() >= 2; }, 60s))
        << Wnd().DaysPlayed() << " days, the last row: " << U8(Logs().back());
    const auto pages = TickPages();
    const std::string code = U8(Wnd().Series()->code);
    EXPECT_EQ(pages.front().rfind("/hoga_data.aspx?shcode=" + code + "&tp=c&ymd=", 0), 0u) << pages.front();
    EXPECT_GE(CountLogs(u"==========장종료=============="), pages.size() - 1);
    EXPECT_GT(Wnd().CurrentDate(), first);

    // A failed download logs and moves on to the next day.
    web.SetFaults(WebFaults{.status = 404, .pathPrefix = TrainingTicks::kPath});
    ASSERT_TRUE(ServeUntil([&] { return CountLogs(u"데이타로딩 실패 다음 단계로...") >= 1; }, 30s));
    const int failedAt = Wnd().DaysPlayed();
    ASSERT_TRUE(ServeUntil([&] { return Wnd().DaysPlayed() > failedAt; }, 10s)) << "moved on";

    // While a download runs the window is busy: SET sends nothing and says so.
    web.SetFaults(WebFaults{.delay = 300ms, .pathPrefix = TrainingTicks::kPath});
    ASSERT_TRUE(ServeUntil([&] { return Wnd().IsBusy(); }, 30s));
    const std::size_t sentBefore = link.sent.size();
    frame->TopBar().OnCommand(CTrainingTopBar::kSetId);
    EXPECT_EQ(link.sent.size(), sentBefore);
    EXPECT_EQ(Logs().back(), u"아직 처리 중입니다.");

    // A day list that comes while the window is busy waits for the end of the day, then replaces
    // the training (auto-run off) and records the finished one in the summary.
    Wnd().OnDayListReply(U16(LivelyAnswer()));
    EXPECT_GT(Wnd().DaysPlayed(), 0) << "not loaded during the run";
    ASSERT_TRUE(ServeUntil([&] { return Wnd().DaysPlayed() == 0 && !Wnd().IsBusy(); }, 10s));
    ASSERT_EQ(Wnd().SummaryRows().size(), 1u);
    EXPECT_GT(Wnd().SummaryRows()[0].GetTagInt64("DAYS", 0), 5);
    EXPECT_EQ(Wnd().Account().deposit, 100'000'000);
    EXPECT_FALSE(Wnd().AutoRun());
    EXPECT_EQ(Wnd().Button(CTrainingWnd::kAutoRun).Text(), QStringLiteral("자동실행 ▶"));
    EXPECT_EQ(Wnd().StaleDownloads(), 0);
}

// Auto-run that reaches the end of the day list stops there: the button no longer says a run
// goes on ("자동중지") when nothing is left to play.
TEST_F(TrainingWindow, AutoRunStopsAtTheLastDay)
{
    frame->resize(CTrainingFrame::kClientWidth + 8, CTrainingFrame::kClientHeight + 8);
    ASSERT_TRUE(ServeUntil([&] { return !link.sent.empty(); }, 5s));
    const int today = simtraining::Today();
    const std::string code = simtraining::LivelyStock(model, today, 40);
    const auto days = simtraining::PastDays(model, code, today, 40);
    ASSERT_GE(days.size(), 3u);
    // Two days left after the start day.
    const std::string answer = training.Answer("<PKT><GBN>6501</GBN><TP>0</TP><SHCODE>" + code + "</SHCODE><ST>" +
                                                   std::to_string(days[days.size() - 3].date) + "</ST></PKT>",
                                               today);
    ovp::Send<FramePacket>(frame.handle(), kFrameDayList, ov::Packet(U16(answer)));
    ASSERT_TRUE(ServeUntil([&] { return !Wnd().IsBusy() && Wnd().Series()->GetTickCount() > 0; }, 5s));
    Wnd().OnZoneButton(CTrainingWnd::kAutoRun);
    ASSERT_TRUE(Wnd().AutoRun());
    ASSERT_TRUE(ServeUntil([&] { return CountLogs(u"마지막 데이타 입니다.") >= 1; }, 30s))
        << Wnd().DaysPlayed() << " days, the last row: " << U8(Logs().back());
    EXPECT_FALSE(Wnd().AutoRun());
    EXPECT_EQ(Wnd().Button(CTrainingWnd::kAutoRun).Text(), QStringLiteral("자동실행 ▶"));
    // Nothing more is stepped: the end is said once.
    ServeUntil([] { return false; }, 300ms);
    EXPECT_EQ(CountLogs(u"마지막 데이타 입니다."), 1u);
}

// A round trip (a buy, then the sell that ends its cycle) shows in the summary at once: the stock's
// row and the 합계 band carry the 총손익 and the days of the holdings box, while the stock is still
// trained, and the row stays, final, when the next stock loads.
TEST_F(TrainingWindow, ARoundTripShowsInTheSummaryAtOnce)
{
    frame->resize(CTrainingFrame::kClientWidth + 8, CTrainingFrame::kClientHeight + 8);
    ASSERT_TRUE(ServeUntil([&] { return !link.sent.empty(); }, 5s));
    Answer();
    ASSERT_TRUE(ServeUntil([&] { return !Wnd().IsBusy() && Wnd().Series()->GetTickCount() > 0; }, 5s));
    EXPECT_TRUE(Wnd().SummaryRows().empty()) << "nothing played yet";
    Wnd().OnZoneButton(CTrainingWnd::kCloseBuy);
    Wnd().OnZoneButton(CTrainingWnd::kAutoRun);
    const auto roundTrips = [&] { return CountLogs(u"매도 완료") + CountLogs(u"손절") + CountLogs(u"종가청산"); };
    ASSERT_TRUE(ServeUntil([&] { return roundTrips() >= 1; }, 60s)) << U8(Logs().back());
    Wnd().OnZoneButton(CTrainingWnd::kAutoRun);
    ASSERT_TRUE(ServeUntil([&] { return !Wnd().IsBusy(); }, 10s));
    ServeUntil([] { return false; }, 100ms);
    const TRAINACCT a = Wnd().Account();
    ASSERT_NE(a.deposit, a.initialDeposit) << "the round trip moved nothing: the case shows nothing";
    ASSERT_EQ(Wnd().SummaryRows().size(), 1u);
    const ov::Packet& row = Wnd().SummaryRows()[0];
    EXPECT_EQ(row.GetTagInt64("PROFIT", 0), a.deposit - a.initialDeposit);
    EXPECT_EQ(row.GetTagInt64("DAYS", 0), Wnd().DaysPlayed());
    EXPECT_FALSE(row.GetTag("HNAME").empty());
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        frame.Grab().save(QString::fromUtf8(dir) + QStringLiteral("/training-round-trip.png"));
    // The next stock: the row stays, made final (a holding left is sold at the close first), and
    // no second row comes for the same training.
    const int days = Wnd().DaysPlayed();
    Wnd().OnDayListReply(U16(LivelyAnswer()));
    ASSERT_TRUE(ServeUntil([&] { return Wnd().DaysPlayed() == 0 && !Wnd().IsBusy(); }, 10s));
    ASSERT_EQ(Wnd().SummaryRows().size(), 1u);
    EXPECT_EQ(Wnd().SummaryRows()[0].GetTagInt64("DAYS", 0), days);
}

// A training server that stalls, sends without end, announces a huge page, trickles or cuts the
// page short: each day's download ends within its time-out, holds no more than its cap, and the
// training says so in its log and goes on (it is never left busy for good).
TEST_F(TrainingWindow, AMisbehavingServerFailsTheDayWithinItsLimitsAndTheTrainingGoesOn)
{
    using F = ovp::test::MisbehavingHttpServer::Fault;
    ovp::test::MisbehavingHttpServer bad(300ms);
    ovp::SetLimitsFor(ovp::DownloadKind::TrainingDay, {256 * 1024, 700ms, 2500ms});
    frame->resize(CTrainingFrame::kClientWidth + 8, CTrainingFrame::kClientHeight + 8);
    ASSERT_TRUE(ServeUntil([&] { return !link.sent.empty(); }, 5s));
    link.SetServer(QString::fromStdString(bad.Origin()));
    Answer();
    ASSERT_TRUE(ServeUntil([&] { return !Wnd().IsBusy() && Wnd().Series()->GetTickCount() > 0; }, 5s));
    bool bought = false;
    for (F fault : {F::Stall, F::Endless, F::Huge, F::Trickle, F::Cut}) {
        SCOPED_TRACE(ovp::test::MisbehavingHttpServer::Path(fault));
        bad.SetFaultForAnyPath(fault);
        const std::size_t failed = CountLogs(u"데이타로딩 실패 다음 단계로...");
        const int served = bad.served();
        if (!bought) {
            Wnd().OnZoneButton(CTrainingWnd::kCloseBuy);  // the first buy, then the next day's ticks
            bought = true;
        } else {
            Wnd().OnZoneButton(CTrainingWnd::kAutoRun);
        }
        // Days the ladder does not touch go by without a download: wait for one that asks.
        ASSERT_TRUE(ServeUntil([&] { return bad.served() > served; }, 60s));
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(ServeUntil([&] { return CountLogs(u"데이타로딩 실패 다음 단계로...") > failed; }, 20s));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 2500ms + 7500ms);
        if (Wnd().AutoRun())
            Wnd().OnZoneButton(CTrainingWnd::kAutoRun);
        ASSERT_TRUE(ServeUntil([&] { return !Wnd().IsBusy(); }, 10s)) << "never busy for good";
    }
    EXPECT_LT(bad.bytesSent(), 32ll << 20);
    ovp::ResetDownloadLimits();
}

// 전략설정: the popup runs on the strategy packet (title and height set); OK saves the TR_ keys
// through the program, cancel saves nothing.
TEST_F(TrainingWindow, TheStrategyPopupsOkSavesTheTrainingKeys)
{
    int runs = 0;
    Wnd().strategyPopup = [&](ov::Packet& strategy, QWidget*) {
        QEventLoop loop;  // as a modal popup runs one
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(strategy.GetTag("TIT"), u"배수 매매 전략설정");
        EXPECT_EQ(strategy.GetTag("HH"), u"540");
        EXPECT_EQ(strategy.GetTag("MULTI"), u"1") << "from the settings";
        EXPECT_EQ(strategy.GetTag("TARGET2"), u"2.5") << "the default";
        strategy.SetTag("LIMIT", u"3");
        strategy.SetTag("SEED", u"50,000,000");
        return ++runs == 1 ? 1 : 2;
    };
    Wnd().OnZoneButton(CTrainingWnd::kStrategy);
    ASSERT_EQ(link.saved.size(), 1u);
    const ov::Packet& saved = link.saved[0];
    EXPECT_EQ(saved.GetTag("TR_LIMIT"), u"3");
    EXPECT_EQ(saved.GetTag("TR_MULTI"), u"1");
    EXPECT_EQ(saved.GetTag("TR_SEED"), u"50,000,000");
    EXPECT_EQ(saved.GetTag("TR_TARGET20"), u"2.5");
    EXPECT_EQ(saved.GetTag("TIT", u"none"), u"none");
    Wnd().OnZoneButton(CTrainingWnd::kStrategy);
    EXPECT_EQ(link.saved.size(), 1u) << "cancel saves nothing";
}

TEST(TrainingDayList, TheFirstLineGivesOnlyAPreviousCloseAndStartMovesPastTheFirstDay)
{
    const std::u16string data = u"|20240102|0|100|110|90|105|1000|0.00\n"
                                u"|20240103|0|105|120|100|118|2000|12.38\n"
                                u"20240104|0|118|119|110|111|3000|-5.93\n"
                                u"\n|0|0|1|1|1|1|1|0\n"
                                u"|20240105|0|111|115|108|112|4000|0.90";
    const auto days = ParseTrainingDays(data);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].date, 20240103);
    EXPECT_EQ(days[0].prevClose, 105);
    EXPECT_FLOAT_EQ(days[0].rate, 12.38f);
    EXPECT_EQ(days[1].prevClose, 118);
    EXPECT_EQ(days[2].date, 20240105);
    EXPECT_EQ(days[2].prevClose, 111) << "a line without a day gives no close";

    struct Case {
        int st;
        int movedSt;
        int current;
    } cases[] = {
        {20240104, 20240104, 1},  // the days up to ST are the chart, ST the current day
        {20240103, 20240104, 1},  // the first day on ST: ST moves to the second day
        {20240101, 20240104, 1},
        {20240109, 20240109, 2},  // all on or before ST: the last one, nothing to step to
    };
    for (const Case& c : cases) {
        const TrainingDays t = LoadTrainingDays(data, c.st);
        EXPECT_EQ(t.st, c.movedSt) << c.st;
        EXPECT_EQ(t.current, c.current) << c.st;
    }
    EXPECT_EQ(LoadTrainingDays(u"", 20240101).current, -1);
    EXPECT_EQ(LoadTrainingDays(u"|20240102|0|1|1|1|1|1|0\n|20240103|0|1|1|1|1|1|0", 20240105).current, 0);
}

TEST(TrainingWindowUrl, EveryQueryValueIsEncoded)
{
    EXPECT_EQ(CTrainingWnd::DayTicksUrl(QStringLiteral("http://127.0.0.1:8080"), u"005930", 20240103).toString(),
              QStringLiteral("http://127.0.0.1:8080/hoga_data.aspx?shcode=005930&tp=c&ymd=20240103"));
    EXPECT_EQ(CTrainingWnd::DayTicksUrl(QStringLiteral("http://h"), u"00&tp=x#", 1).toString(QUrl::FullyEncoded),
              QStringLiteral("http://h/hoga_data.aspx?shcode=00%26tp%3Dx%23&tp=c&ymd=1"));
}

}  // namespace
}  // namespace ovui::training
