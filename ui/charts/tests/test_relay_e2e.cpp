// The chart windows against ovsim's relay and market over loopback: the buttons' requests reach
// the relay, its answers are decoded and loaded on a worker thread as the main view's worker
// does, the live trades that follow keep the newest bars, and a stale minute chart asks again only
// once while its answer is outstanding; lines drawn in a pop-out chart are kept by the relay and
// come back with the stock, after the relay restarts over its data folder too, and in the member's
// next session (the program started again); whichever of its three orders the relay answers the
// drawings in, a pop-out ends with its stock's lines and never takes another stock's, and hostile
// records stored at the relay are skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "common/ui/ControlMessages.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "platform/window/TypedMessage.h"
#include "sim/base/PacketText.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketRelay.h"
#include "sim/relay/RelayDrawings.h"
#include "sim/relay/RelayServer.h"
#include "sim/tests/MarketSession.h"
#include "stand-ins/OVCommDEC/DecCodec.h"
#include "ui/charts/BalanceCharts.h"
#include "ui/charts/CJANOVChart.h"
#include "ui/charts/COVChartWnd.h"
#include "ui/charts/CPopOVChart.h"
#include "ui/charts/ChartRequest.h"

namespace ovui::charts {
namespace {

// The horizontal-line tool, then a press in the middle of the candle plot: one line there.
void DrawHorizontalInTheMiddle(CPopOVChart& w)
{
    ovp::SendMessage(w.handle(), ov::WM_COMMAND, CPopOVChart::kHorizontal, 0);
    const Box plot = w.candlePane->Layout().plot;
    const QPointF at(plot.left + plot.Width() / 2, plot.top + plot.Height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.candlePane->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w.candlePane, &press);
}

// The server's trading day, as the hub takes it from the relay's trading dates: Korea's date, on
// a weekend the Friday before.
int Today()
{
    return simpacket::KoreaTradingDay(std::time(nullptr));
}

// The program's side of the relay: requests go out on the session, the master is ovsim's.
class RelayHost final : public ChartHost {
public:
    RelayHost(RelayTestClient& client, const MarketModel& model) : client_(client), model_(model) {}
    int TradingDate() const override { return tradingDate; }
    int ServerHour() const override { return 10; }
    bool MarketOpen() const override { return true; }
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override
    {
        const int i = model_.Find(ovp::Utf16ToUtf8(std::u16string(code)));
        if (i < 0)
            return nullptr;
        const MarketStock& s = model_.Stocks()[std::size_t(i)];
        auto p = std::make_shared<ov::Packet>(ov::kind::kPlain);
        p->AddTag("SHCODE", std::u16string(code));
        p->AddTag("HNAME", ovp::Utf8ToUtf16(s.name));
        p->AddTagInt64("MARKET", s.market);
        p->AddTagInt64("ETFGUBUN", s.etf);
        return p;
    }
    void SendToRelay(const ov::Packet& packet) override
    {
        sent.push_back(packet);
        client_.Send(ovp::Utf16ToUtf8(packet.GetText()));
    }
    std::u16string CurrentCode() const override { return u"005930"; }
    std::u16string DecodeData(std::u16string_view encoded) const override
    {
        return ovp::Utf8ToUtf16(ovdec::Decode(ovp::Utf16ToUtf8(std::u16string(encoded))).value_or(""));
    }
    int tradingDate = Today();
    std::vector<ov::Packet> sent;  // GUI thread and the test's worker, one at a time

private:
    RelayTestClient& client_;
    const MarketModel& model_;
};

class ChartsAtRelay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session_.loggedIn);
        client_->Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE></PKT>");
        ASSERT_TRUE(client_->WaitFor([](auto& ps) { return !ps.empty() && RelayServer::Kind(ps.back()) == 3003; }));
        host_ = std::make_unique<RelayHost>(*client_, feed_->Model());
    }
    // Waits for the next chart answer after `from` and loads it on a worker thread, as the main
    // view's worker does (decoded DATA, the CPKT text, the answer's TM).
    std::size_t LoadNextAnswer(ChartModel& model, std::size_t from)
    {
        std::size_t at = 0;
        EXPECT_TRUE(client_->WaitFor([&](auto& ps) {
            for (std::size_t i = from; i < ps.size(); ++i)
                if (RelayServer::Kind(ps[i]) == 3011)
                    return (at = i), true;
            return false;
        }));
        const ov::Packet answer(ovp::Utf8ToUtf16(client_->Packets()[at]));
        std::thread worker([&] {
            const std::string data = ovdec::Decode(ovp::Utf16ToUtf8(answer.GetTag("DATA"))).value_or("");
            const std::u16string tm = answer.GetTag("TM");
            model.SetChartData(ovp::Utf8ToUtf16(data), answer.GetTag("CPKT"), std::string(tm.begin(), tm.end()));
        });
        worker.join();
        return at + 1;
    }
    // The trades of 005930 that came after `from`, applied on a worker thread; how many of them
    // asked for the bars again.
    int ApplyTrades(BalanceCharts& slot, int chartId, std::size_t from, std::size_t* next = nullptr)
    {
        const auto ps = client_->Packets();
        int asks = 0;
        std::thread worker([&] {
            for (std::size_t i = from; i < ps.size(); ++i) {
                const ov::Packet p(ovp::Utf8ToUtf16(ps[i]));
                if (p.GetGBN() == ov::kind::kQuote && p.GetTag("RES") == u"CPRC" && p.GetTag("STKCD") == u"005930")
                    asks += !slot.ApplyQuote(chartId, p);
            }
        });
        worker.join();
        if (next)
            *next = ps.size();
        return asks;
    }

    MarketSession session_{3, 150, 10};
    std::unique_ptr<MarketFeed>& feed_ = session_.feed;
    std::unique_ptr<RelayTestClient>& client_ = session_.client;
    std::unique_ptr<RelayHost> host_;
};

TEST_F(ChartsAtRelay, ButtonsAskTheRelayAndItsAnswersLoadAndFollowTheTrades)
{
    feed_->Advance(3000);  // five minutes of trades
    ovp::test::Offscreen<COVChartWnd> wnd(*host_, 5);
    wnd->resize(640, 420);
    wnd->SetCode(u"005930");
    BalanceCharts slot;
    slot.Attach(5, wnd->Model());
    const MarketModel& m = feed_->Model();
    const int stock = m.Find("005930");
    ChartModel& model = *wnd->Model();

    // "일": 1,200 day bars, today's from the last trade.
    std::size_t from = client_->Packets().size();
    wnd->OnCommand(kDayButton);
    from = LoadNextAnswer(model, from);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return wnd->zoomSlider->maximum() == 1200; }));
    EXPECT_EQ(host_->sent.back().GetText(),
              u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>D</TM><CHART_ID>5</CHART_ID><CNT>1200</CNT></PKT>");
    EXPECT_EQ(model.Series().GetTickAt(0)->close, m.Quote(stock).price);
    EXPECT_EQ(model.Series().GetTickAt(0)->date, Today());
    EXPECT_EQ(slot.ChartPeriod(5), u"D");

    // "월": no CNT; the relay's default count of months.
    wnd->OnCommand(kMonthButton);
    EXPECT_EQ(host_->sent.back().GetTagInt64("CNT", -1), -1);
    from = LoadNextAnswer(model, from);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return wnd->zoomSlider->maximum() == 60; }));
    EXPECT_EQ(model.Series().period, "M");

    // "3분": today's trades in three-minute bars.
    wnd->minuteCombo->setCurrentIndex(1);
    wnd->OnCommand(kMinuteCombo);
    EXPECT_EQ(host_->sent.back().GetTag("TM"), u"m3");
    from = LoadNextAnswer(model, from);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return wnd->candlePane->period == "m3"; }));
    const int loaded = model.Series().GetTickCount();
    ASSERT_GE(loaded, 2);
    EXPECT_EQ(slot.ChartPeriod(5), u"m3");

    // Three more minutes of trades, applied as they came: new slots open on the time grid, and
    // the bars hold the day's volume and its last price.
    feed_->Advance(1800);
    const MarketQuote last = m.Quote(stock);
    ASSERT_TRUE(client_->WaitFor(
        [&](auto& ps) { return RelayServer::Kind(ps.back()) == 2002 || RelayServer::Kind(ps.back()) == 999; }));
    ASSERT_TRUE(client_->WaitFor([&](auto& ps) {
        for (auto it = ps.rbegin(); it != ps.rend(); ++it)
            if (RelayServer::Kind(*it) == 2002 && RelayServer::Tag(*it, "STKCD") == "005930" &&
                RelayServer::Tag(*it, "RES") == "CPRC")
                return RelayServer::Tag(*it, "DATA")->rfind(std::to_string(last.volume)) != std::string::npos;
        return false;
    }));
    EXPECT_EQ(ApplyTrades(slot, 5, from), 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return model.LastPrice() == last.price; }));
    const ov::CChartSeries& s = model.Series();
    std::scoped_lock hold(s);
    EXPECT_GT(s.GetTickCount(), loaded);
    EXPECT_EQ(s.GetTickAt(0)->close, last.price);
    long long volume = 0;
    for (int i = 0; i < s.GetTickCount(); ++i)
        volume += s.GetTickAt(i)->volume;
    EXPECT_EQ(volume, last.volume);
    for (int i = 1; i < s.GetTickCount(); ++i)
        EXPECT_EQ(s.GetTickAt(i - 1)->time - s.GetTickAt(i)->time == 300 ||
                      s.GetTickAt(i - 1)->time % 10000 < s.GetTickAt(i)->time % 10000,
                  true)
            << s.GetTickAt(i)->time;
}

TEST_F(ChartsAtRelay, AStaleMinuteOChartAsksOnceWhileItsAnswerIsOutstanding)
{
    feed_->Advance(1200);
    // The hub already on the next day: the relay's minute bars are not today's for it.
    host_->tradingDate = Today() + 1;
    ovp::test::Offscreen<CJANOVChart> wnd(*host_);
    wnd->resize(600, 500);
    wnd->SetCode(u"005930");
    BalanceCharts slot;
    slot.Attach(6, wnd->Model());
    wnd->OnCommand(kMinuteButton);
    EXPECT_EQ(host_->sent.back().GetText(),
              u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>m1</TM><CHART_ID>6</CHART_ID><CNT>1200</CNT></PKT>");
    std::size_t from = LoadNextAnswer(*wnd->Model(), client_->Packets().size() - 1);
    // Many trades: the first asks again, the rest wait for that answer.
    feed_->Advance(1200);
    ASSERT_TRUE(client_->WaitFor([&](auto& ps) { return ps.size() > from + 50; }));
    EXPECT_EQ(ApplyTrades(slot, 6, from, &from), 1);
}

TEST_F(ChartsAtRelay, APopOutsLinesAreKeptAtTheRelayAndComeBackAfterItRestarts)
{
    const auto folder = std::filesystem::temp_directory_path() / ("popout-drawings-" + std::to_string(::getpid()));
    auto drawings = std::make_unique<RelayDrawings>(*session_.relay, folder);
    PopoutList list;
    auto master = host_->FindStock(u"005930");
    // What the view's worker does for a pop-out: its answers posted to it by chart id.
    auto deliver = [&](CPopOVChart& w, std::size_t from, int kind) {
        std::size_t at = 0;
        EXPECT_TRUE(client_->WaitFor([&](auto& ps) {
            for (std::size_t i = from; i < ps.size(); ++i)
                if (RelayServer::Kind(ps[i]) == kind)
                    return (at = i), true;
            return false;
        }));
        auto p = std::make_unique<ov::Packet>(ovp::Utf8ToUtf16(client_->Packets()[at]));
        EXPECT_EQ(p->GetTagInt64("CHART_ID", 0), w.ChartId());
        if (kind == 3011)
            p->SetTag("DATA", host_->DecodeData(p->GetTag("DATA")));
        const ovp::Hwnd target = w.handle();
        std::thread([&] { ovp::Post<UmPopoutPacket>(target, static_cast<ovp::WPARAM>(kind), std::move(p)); }).join();
        ovp::test::ServeFor(std::chrono::milliseconds(0));
    };
    auto open = [&](int chartId) {
        PopChartServices services;
        services.popouts = &list;
        auto* w = new CPopOVChart(*host_, std::move(services), chartId);
        w->resize(980, 720);
        w->show();
        const std::size_t from = client_->Packets().size();
        w->SelectStock(master);
        deliver(*w, from, 3011);
        deliver(*w, from, 8102);
        return QPointer<CPopOVChart>(w);
    };

    QPointer<CPopOVChart> first = open(10);
    ASSERT_TRUE(first->candlePane->chartLines.empty());
    DrawHorizontalInTheMiddle(*first);
    ASSERT_EQ(first->candlePane->chartLines.size(), 1u);
    const std::vector<ChartLine> drawn = first->candlePane->chartLines;
    ovp::SendMessage(first->handle(), ov::WM_COMMAND, CPopOVChart::kExit, 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return first.isNull(); }));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return drawings->Stored(1234, "005930").has_value(); }));

    // The relay restarts over its folder; a new pop-out on the stock gets the line back.
    drawings.reset();
    drawings = std::make_unique<RelayDrawings>(*session_.relay, folder);
    QPointer<CPopOVChart> second = open(11);
    EXPECT_EQ(second->candlePane->chartLines, drawn);
    delete second.data();
    drawings.reset();
    std::filesystem::remove_all(folder);
}

// What the view's worker does for the pop-outs: every chart answer and drawings set that `client`
// received after `from`, in their order, posted to the window of their chart id (decoded DATA);
// where the next one starts.
std::size_t RouteToPopouts(RelayTestClient& client, const ChartHost& host, PopoutList& list, std::size_t from)
{
    const auto ps = client.Packets();
    std::thread worker([&] {
        for (std::size_t i = from; i < ps.size(); ++i) {
            const int kind = RelayServer::Kind(ps[i]);
            if (kind != 3011 && kind != 8102)
                continue;
            auto p = std::make_unique<ov::Packet>(ovp::Utf8ToUtf16(ps[i]));
            const auto popout = list.FindChart(static_cast<int>(p->GetTagInt64("CHART_ID", 0)));
            if (!popout)
                continue;
            if (kind == 3011)
                p->SetTag("DATA", host.DecodeData(p->GetTag("DATA")));
            ovp::Post<UmPopoutPacket>(popout->Window(), static_cast<ovp::WPARAM>(kind), std::move(p));
        }
    });
    worker.join();
    ovp::test::ServeFor(std::chrono::milliseconds(0));
    return ps.size();
}

// How many packets of `kind` the client received after `from`, waiting for at least `n`.
bool WaitKinds(RelayTestClient& client, std::size_t from, int kind, int n)
{
    return client.WaitFor([&](auto& ps) {
        int seen = 0;
        for (std::size_t i = from; i < ps.size(); ++i)
            seen += RelayServer::Kind(ps[i]) == kind;
        return seen >= n;
    });
}

class PopoutDrawingsAtRelay : public ChartsAtRelay {
protected:
    void SetUp() override
    {
        ChartsAtRelay::SetUp();
        drawings_ = std::make_unique<RelayDrawings>(*session_.relay, folder_);
        // The member's lines of 005930 as the relay keeps them: two good ones among hostile
        // records (a type of no line, a price past its slot, a date that is no number, a record
        // too short, a field past the end of its kind).
        client_->Send("<PKT><GBN>8102</GBN><SHCODE>005930</SHCODE><CAN>H|D|000000070000|||||$Q|D|000000070000|||||$"
                      "H|D|99999999999999999999|||||$V|D||2024AB01|000000|||$H|D|1$"
                      "H|D|000000071000|||||$</CAN><VOL></VOL><OV></OV><MA5>1</MA5><MA10>1</MA10>"
                      "<MA20>1</MA20><MA60>0</MA60><MA120>0</MA120></PKT>");
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return drawings_->Stored(1234, "005930").has_value(); }));
        stored_ = *drawings_->Stored(1234, "005930");
        for (const MarketStock& stock : feed_->Model().Stocks())
            if (stock.code != "005930" && !other_)
                other_ = host_->FindStock(ovp::Utf8ToUtf16(stock.code));
        ASSERT_TRUE(other_);
    }
    void TearDown() override
    {
        drawings_.reset();
        std::filesystem::remove_all(folder_);
    }
    QPointer<CPopOVChart> Open(int chartId)
    {
        PopChartServices services;
        services.popouts = &list_;
        auto* w = new CPopOVChart(*host_, std::move(services), chartId);
        w->resize(980, 720);
        w->show();
        return w;
    }
    static std::vector<std::int64_t> Prices(const std::vector<ChartLine>& lines)
    {
        std::vector<std::int64_t> out;
        for (const ChartLine& l : lines)
            out.push_back(l.price1);
        return out;
    }

    const std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("popout-races-" + std::to_string(::getpid()));
    std::unique_ptr<RelayDrawings> drawings_;
    PopoutList list_;
    std::string stored_;
    std::shared_ptr<const ov::Packet> other_;
};

TEST_F(PopoutDrawingsAtRelay, BeforeOrAfterTheBarsTheStocksLinesShowOnceAndHostileRecordsAreSkipped)
{
    const auto master = host_->FindStock(u"005930");
    const struct {
        RelayDrawings::Order order;
        int chartId;
    } cases[] = {{RelayDrawings::Order::BeforeChart, 10}, {RelayDrawings::Order::AfterChart, 11}};
    for (const auto& c : cases) {
        drawings_->SetOrder(c.order);
        QPointer<CPopOVChart> w = Open(c.chartId);
        const std::size_t from = client_->Packets().size();
        w->SelectStock(master);
        ASSERT_TRUE(WaitKinds(*client_, from, 3011, 1) && WaitKinds(*client_, from, 8102, 1));
        RouteToPopouts(*client_, *host_, list_, from);
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return w->Model()->Series().GetTickCount() > 0; }));
        EXPECT_EQ(Prices(w->candlePane->chartLines), (std::vector<std::int64_t>{70000, 71000})) << c.chartId;
        EXPECT_TRUE(w->maButtons[1]->GetCheck()) << "MA10 from the relay";
        delete w.data();
    }
    EXPECT_EQ(drawings_->Stored(1234, "005930"), stored_) << "nothing was saved over the stored set";
}

TEST_F(PopoutDrawingsAtRelay, ALeftStocksLateLinesNeverReachTheNextAndItsStoredSetStays)
{
    drawings_->SetOrder(RelayDrawings::Order::AfterNextStock);
    const auto master = host_->FindStock(u"005930");
    QPointer<CPopOVChart> w = Open(10);
    std::size_t from = client_->Packets().size();
    w->SelectStock(master);
    ASSERT_TRUE(WaitKinds(*client_, from, 3011, 1));
    from = RouteToPopouts(*client_, *host_, list_, from);
    // The user moves on before 005930's lines came: nothing of them was known, nothing is saved.
    w->SelectStock(other_);
    ASSERT_TRUE(WaitKinds(*client_, from, 3011, 1));
    from = RouteToPopouts(*client_, *host_, list_, from);
    // The relay sends both held answers at the next stock change, 005930's first.
    client_->Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE></PKT>");
    ASSERT_TRUE(WaitKinds(*client_, from, 8102, 2));
    from = RouteToPopouts(*client_, *host_, list_, from);
    EXPECT_TRUE(w->candlePane->chartLines.empty()) << "005930's lines on another stock";
    EXPECT_TRUE(std::none_of(host_->sent.begin(), host_->sent.end(),
                             [](const ov::Packet& p) { return p.GetGBN() == ov::kind::kChartDrawings; }));
    EXPECT_EQ(drawings_->Stored(1234, "005930"), stored_);
    // Back on 005930: its lines come with the next change, once.
    w->SelectStock(master);
    ASSERT_TRUE(WaitKinds(*client_, from, 3011, 1));
    client_->Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE></PKT>");
    ASSERT_TRUE(WaitKinds(*client_, from, 8102, 1));
    RouteToPopouts(*client_, *host_, list_, from);
    EXPECT_EQ(Prices(w->candlePane->chartLines), (std::vector<std::int64_t>{70000, 71000}));
    delete w.data();
}

TEST_F(PopoutDrawingsAtRelay, LinesSavedOnExitComeBackInTheMembersNextSession)
{
    const auto master = host_->FindStock(u"005930");
    QPointer<CPopOVChart> w = Open(10);
    std::size_t from = client_->Packets().size();
    w->SelectStock(master);
    ASSERT_TRUE(WaitKinds(*client_, from, 3011, 1) && WaitKinds(*client_, from, 8102, 1));
    RouteToPopouts(*client_, *host_, list_, from);
    ASSERT_EQ(w->candlePane->chartLines.size(), 2u);
    // The newest line goes, a horizontal one at the middle of the plot comes; EXIT saves.
    w->candlePane->chartLines.pop_back();
    DrawHorizontalInTheMiddle(*w);
    const std::vector<ChartLine> drawn = w->candlePane->chartLines;
    ASSERT_EQ(drawn.size(), 2u);
    ovp::SendMessage(w->handle(), ov::WM_COMMAND, CPopOVChart::kExit, 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return w.isNull(); }));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return drawings_->Stored(1234, "005930") != stored_; }));

    // The program ends and starts again: a new session of the same member, a new pop-out.
    client_.reset();
    client_ = std::make_unique<RelayTestClient>(session_.relay->Port());
    client_->Send("<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>1234</OVSEQ><MOBILE>2</MOBILE></PKT>");
    ASSERT_TRUE(client_->WaitFor([](auto& ps) {
        return std::any_of(ps.begin(), ps.end(), [](auto& p) { return RelayServer::Kind(p) == 3002; });
    }));
    host_ = std::make_unique<RelayHost>(*client_, feed_->Model());
    QPointer<CPopOVChart> again = Open(10);
    from = client_->Packets().size();
    again->SelectStock(master);
    ASSERT_TRUE(WaitKinds(*client_, from, 3011, 1) && WaitKinds(*client_, from, 8102, 1));
    RouteToPopouts(*client_, *host_, list_, from);
    EXPECT_EQ(again->candlePane->chartLines, drawn);
    delete again.data();
}

}  // namespace
}  // namespace ovui::charts
