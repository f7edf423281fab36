// The replay player's windows against ovsim's relay answers and replay page, in this process:
// choosing a stock sends the stock-information and chart requests and downloads the day, which
// then plays in the book; a failed download leaves the player able to load again; a stock chosen
// while another one's day is downloading never shows the older day; replies about another stock
// are dropped; seeks by message; the frame under the offscreen platform (its picture saved when
// OV_SCREENSHOT_DIR is set).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include <QColorSpace>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>

#include "common/tests/window_helpers.h"
#include "common/ui/CBitButton.h"
#include "common/ui/CMyLine.h"
#include "common/ui/CMyTitleBar.h"
#include "common/ui/FrameBorder.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/net/DownloadLimits.h"
#include "platform/testing/MisbehavingHttpServer.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/QtText.h"
#include "sim/relay/RelayReplay.h"
#include "sim/web/ReplayPages.h"
#include "sim/web/WebServer.h"
#include "stand-ins/OVCommDEC/DecCodec.h"
#include "ui/charts/COVChartWnd.h"
#include "ui/charts/ChartModel.h"
#include "ui/charts/ChartRequest.h"
#include "ui/training/CHoga20.h"
#include "ui/training/CPlayCtrl.h"
#include "ui/training/CPlayFrame.h"
#include "ui/training/CPlayLoadWnd.h"
#include "ui/training/CPlayerWnd.h"
#include "ui/training/ReplayMessages.h"
#include "ui/training/TrainingResources.h"

namespace ovui::training {
namespace {
using namespace std::chrono_literals;

ov::Packet Master(const char16_t* code, const char16_t* name, const char16_t* market)
{
    ov::Packet p(ov::kind::kPlain);
    p.AddTag("SHCODE", code);
    p.AddTag("HNAME", name);
    p.AddTag("MARKET", market);
    return p;
}

const std::vector<MarketStock>& Master()
{
    static const std::vector<MarketStock> master = MakeStockMaster(MarketConfig{}.seed, MarketConfig{}.stocks);
    return master;
}

// The program as the player sees it: the relay is recorded, the web server is ovsim's.
class Host final : public PlayerHost {
public:
    explicit Host(QString origin) : origin_(std::move(origin)) {}
    int TradingDate() const override { return 20261215; }
    int ServerHour() const override { return 16; }
    bool MarketOpen() const override { return false; }
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view) const override { return nullptr; }
    void SendToRelay(const ov::Packet& packet) override
    {
        std::lock_guard lock(mutex_);
        sent_.push_back(packet);
    }
    std::u16string CurrentCode() const override { return u"005930"; }
    std::u16string DecodeData(std::u16string_view encoded) const override
    {
        const auto plain = ovdec::Decode(ovp::ToQString(encoded).toStdString());
        return plain ? QString::fromUtf8(plain->data(), qsizetype(plain->size())).toStdU16String() : u"";
    }
    std::vector<int> TradingDays() const override { return {20261215, 20261214}; }
    QString ReplayServer() const override { return origin_; }
    StockList StocksByName() const override { return byName_; }
    StockList RecentStocks() const override { return {byName_.back()}; }
    std::vector<ov::Packet> Sent() const
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    QString origin_;
    StockList byName_{std::make_shared<const ov::Packet>(Master(u"000660", u"SK하이닉스", u"1")),
                      std::make_shared<const ov::Packet>(Master(u"005930", u"삼성전자", u"1"))};
    mutable std::mutex mutex_;
    std::vector<ov::Packet> sent_;
};

class ReplayWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder);
        web = std::make_unique<WebServer>(WebOptions{.port = 0, .dataFolder = folder});
        ReplayPages::Install(*web, MarketConfig{});
        host = std::make_unique<Host>(QString::fromStdString(web->Origin()));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    int Served() const { return int(web->Requests().size()); }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("replay_web_" + std::to_string(::getpid()));
    std::unique_ptr<WebServer> web;
    std::unique_ptr<Host> host;
};

TEST_F(ReplayWindow, ChoosingAStockAsksTheRelayDownloadsTheDayAndPlaysIt)
{
    ovp::test::Offscreen<CPlayerWnd> player(*host);
    player->resize(1274, 834);
    ovp::Send<replaymsg::SelectStock>(player.handle(), 0, Master(u"005930", u"삼성전자", u"1"));

    const std::vector<ov::Packet> sent = host->Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].GetText(), u"<PKT><GBN>3001</GBN><SHCODE>005930</SHCODE><MARKET>1</MARKET><YMD>20261215</YMD>"
                                 u"<SOC>1</SOC><NODATA>1</NODATA></PKT>");
    EXPECT_EQ(sent[1].GetText(),
              u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>D</TM><CHART_ID>3</CHART_ID><CNT>1200</CNT></PKT>");

    // ovsim's relay answers the 3001: the memo, then the reference data.
    const std::vector<std::string> answers =
        RelayReplay::Answers(ovp::ToQString(sent[0].GetText()).toStdString(), Master());
    ASSERT_EQ(answers.size(), 2u);
    for (const std::string& a : answers) {
        const ov::Packet reply(QString::fromStdString(a).toStdU16String());
        ovp::Send<replaymsg::Packet>(player.handle(), ovp::WPARAM(ov::ToInt(reply.GetGBN())), reply);
    }

    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Clock().Ready(); }, 20s));
    const auto requests = web->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/hoga_data.aspx?shcode=005930&market=1&ymd=20261215&htime=080000");
    EXPECT_EQ(player->Loader().CurrentState(), CPlayLoadWnd::kIdle);
    EXPECT_FALSE(player->Loader().isVisible());
    // The first tick (08:30:00) is in the book at the first step; the day plays on.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Book().Snapshot()->timeText == u"083000"; }, 10s));
    auto book = player->Book().Snapshot();
    EXPECT_NE(book->asks[0].price, 0);
    EXPECT_NE(book->bids[0].price, 0);
    EXPECT_GT(book->basePrice, 0);
    EXPECT_NE(book->memo.find(u"005930"), std::u16string::npos);
    // Its figures with separators, as the rest of the screen writes them.
    const std::size_t base = book->memo.find(u"기준가 "), won = book->memo.find(u"원,", base);
    ASSERT_NE(won, std::u16string::npos) << ovp::ToQString(book->memo).toStdString();
    EXPECT_NE(book->memo.substr(base, won - base).find(u','), std::u16string::npos);
    const std::int64_t before = player->Clock().ClockMs();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Clock().ClockMs() > before; }));

    // A seek by message; a reply about another stock changes nothing.
    ovp::Send<replaymsg::Seek>(player.handle(), 100000, 0);
    EXPECT_GE(player->Clock().ClockMs(), 10 * 3600000);
    ov::Packet other(ov::kind::kReplayData);
    other.AddTag("SHCODE", u"000660");
    other.AddTagInt64("KPRC", 1);
    ovp::Send<replaymsg::Packet>(player.handle(), ovp::WPARAM(3018), other);
    EXPECT_EQ(player->Book().Snapshot()->basePrice, book->basePrice);
}

// The reference data (3018) does not repeat the stock's market: another day of the stock is still
// asked with it.
TEST_F(ReplayWindow, AnotherDayIsAskedWithTheStocksMarketAfterItsReferenceData)
{
    ovp::test::Offscreen<CPlayerWnd> player(*host);
    player->resize(1274, 834);
    ovp::Send<replaymsg::SelectStock>(player.handle(), 0, Master(u"005930", u"삼성전자", u"1"));
    const ov::Packet request = host->Sent().at(0);
    for (const std::string& a : RelayReplay::Answers(ovp::ToQString(request.GetText()).toStdString(), Master())) {
        const ov::Packet reply(QString::fromStdString(a).toStdU16String());
        ovp::Send<replaymsg::Packet>(player.handle(), ovp::WPARAM(ov::ToInt(reply.GetGBN())), reply);
    }
    ASSERT_GT(player->Book().Snapshot()->basePrice, 0) << "the reference data was taken";
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Clock().Ready(); }, 20s));

    player->SelectDay();
    const ov::Packet again = host->Sent().back();
    EXPECT_EQ(again.GetTag("GBN"), u"3001");
    EXPECT_EQ(again.GetTag("MARKET"), u"1");
    EXPECT_EQ(player->Book().Snapshot()->info.GetTag("MARKET"), u"1");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Clock().Ready(); }, 20s));
    EXPECT_NE(web->Requests().back().target.find("market=1&"), std::string::npos);
}

// A click in the header's code picker, then a code typed key by key, as the user does.
void TypeIntoCodePicker(CPlayerWnd& player, const QString& code)
{
    QLineEdit* edit = player.CodePicker().Edit();
    windowtest::Click(edit, QPoint(edit->width() / 4, edit->height() / 2));
    ovp::test::ServeFor(0ms);
    windowtest::TypeKeys(edit, code);
    ovp::test::ServeFor(0ms);
}

// A replay server that stalls, sends without end, announces a huge page, trickles or cuts the page
// short: the download ends within its time-out, holds no more than its cap, and the loader's box
// says so over the empty book until a click; a newer request stops the one it supersedes.
TEST(ReplayLoader, AMisbehavingServerFailsTheDayWithinItsLimitsAndSaysSo)
{
    using F = ovp::test::MisbehavingHttpServer::Fault;
    ovp::test::MisbehavingHttpServer bad(300ms);
    ovp::SetLimitsFor(ovp::DownloadKind::ReplayDay, {256 * 1024, 700ms, 2500ms});
    ovp::test::Offscreen<QWidget> owner;
    owner->resize(600, 400);
    auto* loader = new CPlayLoadWnd(&*owner);
    loader->SetServer(QString::fromStdString(bad.Origin()));
    int delivered = 0;
    loader->onDayData = [&](std::uint64_t, std::u16string) { ++delivered; };
    for (F fault : {F::Stall, F::Endless, F::Huge, F::Trickle, F::Cut}) {
        SCOPED_TRACE(ovp::test::MisbehavingHttpServer::Path(fault));
        bad.SetFaultForAnyPath(fault);
        const auto begin = std::chrono::steady_clock::now();
        loader->RequestDay(Master(u"005930", u"삼성전자", u"1"));
        EXPECT_TRUE(loader->Failure().isEmpty());
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return !loader->Failure().isEmpty(); }, 20s));
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 2500ms + 7500ms);
        EXPECT_TRUE(loader->isVisible());
        EXPECT_EQ(loader->CurrentState(), CPlayLoadWnd::kIdle);
        EXPECT_TRUE(ovp::test::ServeUntil([&] { return bad.open() == 0; }, 10s)) << "the connection is let go";
    }
    EXPECT_EQ(delivered, 0);
    EXPECT_LT(bad.bytesSent(), 32ll << 20);
    // A click takes the word away.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(loader, &click);
    EXPECT_FALSE(loader->isVisible());

    // A newer request stops the one it supersedes: one connection stays.
    bad.SetFaultForAnyPath(F::Stall);
    ovp::SetLimitsFor(ovp::DownloadKind::ReplayDay, {256 * 1024, 20s, 30s});
    const int asked = bad.asked();
    loader->RequestDay(Master(u"005930", u"삼성전자", u"1"));
    // The server has read the first request whole before the newer one supersedes it.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return bad.open() == 1 && bad.asked() > asked; }, 10s));
    const int superseded = loader->Superseded(), served = bad.served();
    loader->RequestDay(Master(u"000660", u"SK하이닉스", u"1"));
    EXPECT_EQ(loader->Superseded(), superseded + 1);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return bad.served() > served; }, 30s)) << "the newer page is asked";
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return bad.open() == 1; }, 30s))
        << bad.open() << " connections: the older one is let go";
    EXPECT_TRUE(loader->Failure().isEmpty());
    ovp::ResetDownloadLimits();
}

TEST_F(ReplayWindow, AFailedDownloadLeavesThePlayerAbleToLoad)
{
    ovp::test::Offscreen<CPlayerWnd> player(*host);
    for (const WebFaults& f : {WebFaults{.status = 500, .pathPrefix = "/hoga_data.aspx"},
                               WebFaults{.truncatedBody = true, .pathPrefix = "/hoga_data.aspx"}}) {
        web->SetFaults(f);
        const int served = Served();
        ovp::Send<replaymsg::SelectStock>(player.handle(), 0, Master(u"005930", u"삼성전자", u"1"));
        ASSERT_TRUE(ovp::test::ServeUntil(
            [&] { return Served() > served && player->Loader().CurrentState() == CPlayLoadWnd::kIdle; }, 10s));
        // The failure is said over the empty book.
        EXPECT_TRUE(player->Loader().isVisible());
        EXPECT_TRUE(player->Loader().Failure().contains(QStringLiteral("DATA 다운로드 실패")));
        EXPECT_FALSE(player->Clock().Ready());
    }
    web->SetFaults({});
    ovp::Send<replaymsg::SelectStock>(player.handle(), 0, Master(u"005930", u"삼성전자", u"1"));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Clock().Ready(); }, 20s));

    // Through the code picker: a stock typed while the server fails, then, once the picker has
    // selected the failed code again (200 ms after its choice), the next stock typed loads.
    web->SetFaults(WebFaults{.status = 500, .pathPrefix = "/hoga_data.aspx"});
    int served = Served();
    TypeIntoCodePicker(*player, QStringLiteral("000660"));
    ASSERT_TRUE(ovp::test::ServeUntil(
        [&] { return Served() > served && player->Loader().CurrentState() == CPlayLoadWnd::kIdle; }, 10s));
    EXPECT_EQ(player->Code(), u"000660");
    EXPECT_FALSE(player->Clock().Ready());
    web->SetFaults({});
    ASSERT_TRUE(ovp::test::ServeUntil(
        [&] { return player->CodePicker().Edit()->selectedText() == QStringLiteral("000660"); }, 2s));
    served = Served();
    TypeIntoCodePicker(*player, QStringLiteral("005930"));
    EXPECT_EQ(player->Code(), u"005930");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Clock().Ready(); }, 20s));
    EXPECT_EQ(Served(), served + 1);
    EXPECT_EQ(player->Clock().Day()->snapshots.front().code, "005930");
}

TEST_F(ReplayWindow, AStockChosenDuringADownloadNeverShowsTheOlderDay)
{
    // The first stock's day comes last. The route keeps what it uses: the server's thread may still
    // be in the first answer's wait as the test ends.
    auto pages = std::make_shared<ReplayPages>(MarketConfig{}.seed, MarketConfig{}.stocks);
    auto secondServed = std::make_shared<std::atomic<bool>>(false);
    web->AddRoute(ReplayPages::kPath, [pages, secondServed](const WebServer::Request& r) {
        if (r.Query("shcode") == "005930")
            for (int i = 0; i < 2000 && !*secondServed; ++i)
                std::this_thread::sleep_for(5ms);
        WebServer::Reply reply = pages->Answer(r);
        if (r.Query("shcode") != "005930")
            *secondServed = true;
        return reply;
    });
    ovp::test::Offscreen<CPlayerWnd> player(*host);
    ovp::Send<replaymsg::SelectStock>(player.handle(), 0, Master(u"005930", u"삼성전자", u"1"));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return Served() == 1; }));
    ovp::Send<replaymsg::SelectStock>(player.handle(), 0, Master(u"000660", u"SK하이닉스", u"1"));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Loader().Superseded() == 1; }, 20s));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Clock().Ready(); }, 20s));
    ovp::test::ServeFor(50ms);
    const auto day = player->Clock().Day();
    ASSERT_TRUE(day && !day->snapshots.empty());
    EXPECT_EQ(day->snapshots.front().code, "000660");
    EXPECT_EQ(player->Code(), u"000660");
}

// The pickers in the header offer the program's stock lists; a stock chosen in one of them is the
// player's next, and choosing a stock shows its code and name in them without opening a list.
TEST_F(ReplayWindow, ThePickersChooseTheStock)
{
    ovp::test::Offscreen<CPlayerWnd> player(*host);
    player->resize(1274, 812);
    ov::picker::CStkWnd& code = player->CodePicker();
    ov::picker::CStkWnd& name = player->NamePicker();
    EXPECT_EQ(code.geometry(), QRect(QPoint(3, 5), QPoint(92, 22)));
    EXPECT_EQ(name.geometry(), QRect(QPoint(96, 5), QPoint(185, 22)));
    EXPECT_EQ(code.stockList.size(), 2u);
    EXPECT_EQ(code.recentList.size(), 1u);
    EXPECT_EQ(name.stockList.size(), 2u);
    EXPECT_TRUE(code.SearchButton() && code.DropButton());

    ovp::Send<replaymsg::SelectStock>(player.handle(), 0, Master(u"005930", u"삼성전자", u"1"));
    EXPECT_EQ(code.GetText(), QStringLiteral("005930"));
    EXPECT_EQ(name.GetText(), QStringLiteral("삼성전자"));
    EXPECT_FALSE(code.DropListVisible());
    EXPECT_FALSE(name.DropListVisible());

    // The name picker's choice, as the user makes it from its list.
    const std::size_t before = host->Sent().size();
    name.SelectStock(host->StocksByName().front());
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Code() == u"000660"; }));
    const auto sent = host->Sent();
    ASSERT_EQ(sent.size(), before + 2);  // the stock's information and its days
    EXPECT_EQ(sent[before].GetTag("SHCODE"), u"000660");
    EXPECT_EQ(sent[before + 1].GetTag("STKCD"), u"000660");
    EXPECT_EQ(code.GetText(), QStringLiteral("000660"));
    EXPECT_TRUE(name.isVisible());
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Clock().Ready(); }, 20s));
    EXPECT_EQ(player->Clock().Day()->snapshots.front().code, "000660");

    // The code picker chooses again at the key's release: the stock playing stays as it is.
    const std::size_t playing = host->Sent().size();
    code.SelectStock(host->StocksByName().front());
    ovp::test::ServeFor(50ms);
    EXPECT_EQ(host->Sent().size(), playing);
    EXPECT_TRUE(player->Clock().Ready());
}

// The control bar's cross-hair follows the cursor inside the plot only; the book's tip names the
// distance of the level under the cursor from the base price, over the price column only.
TEST_F(ReplayWindow, TheCrossHairAndThePriceTip)
{
    ovp::test::Offscreen<CPlayerWnd> player(*host);
    player->resize(1274, 812);
    ovp::test::ServeFor(20ms);
    CPlayCtrl& ctrl = player->Controls();
    const PlotRect plot = ctrl.Plot();
    ctrl.FollowCursor(QPoint(plot.left + 50, plot.top + 20));
    EXPECT_TRUE(ctrl.CrossX().isVisible());
    EXPECT_TRUE(ctrl.CrossY().isVisible());
    EXPECT_EQ(ctrl.CrossX().geometry(), QRect(plot.left + 50, plot.top, 1, plot.Height()));
    EXPECT_EQ(ctrl.CrossY().geometry(), QRect(plot.left, plot.top + 20, plot.Width(), 1));
    ctrl.FollowCursor(QPoint(plot.left - 1, plot.top + 20));
    EXPECT_FALSE(ctrl.CrossX().isVisible());
    EXPECT_FALSE(ctrl.CrossY().isVisible());

    // The plot is drawn once per day: bars in the balance colours only once a day is there.
    const auto bars = [&] {
        const QImage shot = ctrl.grab().toImage();
        int n = 0;
        for (int y = plot.top; y < plot.bottom; ++y)
            for (int x = plot.left; x < plot.right; ++x)
                n += shot.pixelColor(x, y) == QColor(231, 17, 14) || shot.pixelColor(x, y) == QColor(30, 40, 235);
        return n;
    };
    EXPECT_EQ(bars(), 0);
    ovp::Send<replaymsg::SelectStock>(player.handle(), 0, Master(u"005930", u"삼성전자", u"1"));
    for (const std::string& a : RelayReplay::Answers("<PKT><GBN>3001</GBN><SHCODE>005930</SHCODE></PKT>", Master())) {
        const ov::Packet reply(QString::fromStdString(a).toStdU16String());
        ovp::Send<replaymsg::Packet>(player.handle(), ovp::WPARAM(ov::ToInt(reply.GetGBN())), reply);
    }
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Book().Snapshot()->timeText == u"083000"; }, 20s));
    EXPECT_GT(bars(), 100);
    player->Clock().SetPlaying(false);
    CHoga20& book = player->BookWindow();
    // The book is 782 px high here: drawn unscaled. Row 19 is ask level 1.
    ASSERT_GE(book.height(), CHoga20::kDesignHeight);
    const auto shown = player->Book().Snapshot();
    // The window's next frame shows the book as it stands: a frame's time on an idle machine, later
    // on a busy one.
    EXPECT_TRUE(ovp::test::ServeUntil(
        [&] {
            book.UpdateTip(QPoint(290, 19 * 18 + 5));
            return book.TipText().toStdU16String() == LevelTip(*shown, 19 * 18 + 5);
        },
        10s));
    EXPECT_EQ(book.TipText().toStdU16String(), LevelTip(*shown, 19 * 18 + 5));
    EXPECT_TRUE(book.TipText().endsWith(QStringLiteral("％")));
    book.UpdateTip(QPoint(100, 19 * 18 + 5));  // the ask quantity column
    EXPECT_TRUE(book.TipText().isEmpty());
}

// Every query value is encoded on its own: a code or day cannot add or change a key.
// Orange (the glyphs' colour) at a point of a button's face.
bool OrangeAt(QWidget* button, QPoint at)
{
    const QColor c = button->grab().toImage().pixelColor(at);
    return c.red() > 180 && c.blue() < 80;
}

// Played as a user plays it: the PLAY button's face says what a press does (pause bars while it
// plays, a play triangle while paused); after a seek, paused, the clock, the book's footer, the
// trades, the header and both charts stand at one moment of the replayed day, and the charts are
// that day's: the relay's live today is not among the days.
TEST_F(ReplayWindow, OneMomentOfTheReplayedDayEverywhere)
{
    ovp::test::Offscreen<CPlayerWnd> player(*host);
    player->resize(1274, 834);
    ovp::Send<replaymsg::SelectStock>(player.handle(), 0, Master(u"005930", u"삼성전자", u"1"));
    for (const std::string& a : RelayReplay::Answers("<PKT><GBN>3001</GBN><SHCODE>005930</SHCODE></PKT>", Master())) {
        const ov::Packet reply(QString::fromStdString(a).toStdU16String());
        ovp::Send<replaymsg::Packet>(player.handle(), ovp::WPARAM(ov::ToInt(reply.GetGBN())), reply);
    }
    // The relay's day chart holds the live today (20261215, far from the replayed prices) and the
    // days before.
    ov::Packet days(ov::kind::kChartData);
    days.AddTag("STKCD", u"005930");
    days.AddTag("TM", u"D");
    days.AddTagInt64("CHART_ID", CPlayerWnd::kDayChartId);
    days.AddTag("DATA", QString::fromStdString(ovdec::Encode("20261215|0|1000|1000|1000|1000|5\n"
                                                             "20261214|0|60000|61000|59000|60500|700\n"
                                                             "20261213|0|60100|60200|59800|60000|800\n"))
                            .toStdU16String());
    ovp::Send<replaymsg::Packet>(player.handle(), ovp::WPARAM(3011), days);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Clock().Ready(); }, 20s));

    CPlayCtrl& bar = player->Controls();
    ov::CBitButton* play = bar.Button(CPlayCtrl::kPlay);
    const QPoint bars(15, 16), triangle(20, 11);
    EXPECT_TRUE(player->Clock().Playing());
    EXPECT_TRUE(OrangeAt(play, bars) && !OrangeAt(play, triangle)) << "playing: the pause face";
    windowtest::Click(play, QPoint(20, 12));
    ASSERT_FALSE(player->Clock().Playing());
    EXPECT_TRUE(OrangeAt(play, triangle) && !OrangeAt(play, bars)) << "paused: the play face";

    // ovsim's day has a tick and a trade a minute: at 11:04:15 the last of each is 11:04:00.
    ASSERT_TRUE(player->Seek(110415));
    EXPECT_EQ(bar.ClockText(), u"11:04:15");
    const auto book = player->Book().Snapshot();
    EXPECT_EQ(book->timeText, u"110400");
    ASSERT_FALSE(book->trades.empty());
    EXPECT_EQ(book->trades.front().time, u"11:04:00");
    const ov::CPKT quote = player->Clock().HeaderQuote();
    EXPECT_EQ(quote.time, 110400);

    ov::CChartSeries& minutes = player->MinuteChart().Model()->Series();
    ov::CChartSeries& daily = player->DayChart().Model()->Series();
    ASSERT_TRUE(ovp::test::ServeUntil([&] {
        std::lock_guard holdMinutes(minutes);
        std::lock_guard holdDays(daily);
        return minutes.GetTickCount() > 0 && daily.GetTickCount() == 3;
    }));
    std::lock_guard holdMinutes(minutes);
    std::lock_guard holdDays(daily);
    EXPECT_EQ(minutes.GetTickCount(), 125) << "09:00 to 11:04";
    EXPECT_EQ(minutes.GetTickAt(0)->date, 20261215);
    EXPECT_EQ(minutes.GetTickAt(0)->time, 110400);
    EXPECT_EQ(minutes.GetTickAt(0)->close, quote.price);
    EXPECT_EQ(minutes.GetTickAt(124)->time, 90000);
    const ov::TICK& replayed = *daily.GetTickAt(0);
    EXPECT_EQ(replayed.date, 20261215);
    EXPECT_EQ(replayed.close, quote.price);
    EXPECT_EQ(replayed.high, quote.high);
    EXPECT_EQ(replayed.volume, quote.volume);
    EXPECT_EQ(daily.GetTickAt(1)->date, 20261214);
    EXPECT_EQ(daily.GetTickAt(2)->date, 20261213);
}

// Weeks asked for on the day chart are the relay's, and the replay's moments leave them there.
TEST_F(ReplayWindow, WeeksAskedForStayTheRelays)
{
    ovp::test::Offscreen<CPlayerWnd> player(*host);
    player->resize(1274, 834);
    ovp::Send<replaymsg::SelectStock>(player.handle(), 0, Master(u"005930", u"삼성전자", u"1"));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return player->Clock().Ready(); }, 20s));
    player->DayChart().OnCommand(charts::kWeekButton);
    ASSERT_EQ(host->Sent().back().GetTag("TM"), u"J");
    ov::Packet weeks(ov::kind::kChartData);
    weeks.AddTag("STKCD", u"005930");
    weeks.AddTag("TM", u"J");
    weeks.AddTagInt64("CHART_ID", CPlayerWnd::kDayChartId);
    weeks.AddTag("DATA", QString::fromStdString(ovdec::Encode("20261214|20261214|60000|61000|59000|60500|700\n"
                                                              "20261207|20261207|60100|60200|59800|60000|800\n"))
                             .toStdU16String());
    ovp::Send<replaymsg::Packet>(player.handle(), ovp::WPARAM(3011), weeks);
    ASSERT_TRUE(player->Seek(100000));
    ovp::test::ServeFor(150ms);
    ov::CChartSeries& series = player->DayChart().Model()->Series();
    std::lock_guard hold(series);
    ASSERT_EQ(series.GetTickCount(), 2);
    EXPECT_EQ(series.GetTickAt(0)->date, 20261214);
}

TEST(ReplayLoader, QueryValuesArePercentEncoded)
{
    struct Case {
        const char16_t *code, *market, *ymd;
        const char* query;
    } cases[] = {
        {u"005930", u"1", u"20261215", "shcode=005930&market=1&ymd=20261215&htime=080000"},
        {u"0059&x=1", u"1#", u"2026 12", "shcode=0059%26x%3D1&market=1%23&ymd=2026%2012&htime=080000"},
        {u"삼성", u"1", u"20261215", "shcode=%EC%82%BC%EC%84%B1&market=1&ymd=20261215&htime=080000"},
    };
    for (const Case& c : cases) {
        const QUrl url = CPlayLoadWnd::DayUrl(QStringLiteral("http://127.0.0.1:8080"), c.code, c.market, c.ymd);
        EXPECT_EQ(url.path(), QStringLiteral("/hoga_data.aspx"));
        EXPECT_EQ(url.query(QUrl::FullyEncoded).toStdString(), c.query);
    }
}

TEST_F(ReplayWindow, TheFramePlaying)
{
    ovp::test::Offscreen<CPlayFrame> frame(*host, ovp::Hwnd{});
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("역상플레이"));
    // 1274 x 834 inside the sizing frame, centred; a smaller desktop's width, and its height less
    // 50, from the corner.
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(frame->geometry(), ov::ReplayFrameCreationRect(desk));
    frame->setGeometry(ov::ReplayFrameCreationRect(QRect(0, 0, 1600, 1000)));
    ovp::test::ServeFor(20ms);
    // The title bar across the top inside the frame, the player below it.
    EXPECT_EQ(frame->TitleBar().geometry(), QRect(4, 4, CPlayFrame::kClientWidth, ov::CMyTitleBar::kHeight));
    EXPECT_EQ(frame->TitleBar().title, QStringLiteral("역상플레이"));
    EXPECT_EQ(frame->Player().geometry(), QRect(4, 4 + ov::CMyTitleBar::kHeight, CPlayFrame::kClientWidth,
                                                CPlayFrame::kClientHeight - ov::CMyTitleBar::kHeight));
    ovp::Send<replaymsg::SelectStock>(frame.handle(), 0, Master(u"005930", u"삼성전자", u"1"));
    for (const std::string& a : RelayReplay::Answers("<PKT><GBN>3001</GBN><SHCODE>005930</SHCODE></PKT>", Master())) {
        const ov::Packet reply(QString::fromStdString(a).toStdU16String());
        ovp::Send<replaymsg::Packet>(frame.handle(), ovp::WPARAM(ov::ToInt(reply.GetGBN())), reply);
    }
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return frame->Player().Clock().Ready(); }, 20s));
    // The bar's buttons wear their faces and give their commands: FF doubles up to 128x, RF halves;
    // PLAY pushed pauses with its pushed face, released plays on.
    CPlayCtrl& bar = frame->Player().Controls();
    const auto shows = [](QWidget* button, int face) {
        QImage want = ReplayResources().Bitmap(face).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        want.setColorSpace(shown.colorSpace());  // the file's gamma note aside, pixel for pixel
        return !want.isNull() && shown == want;
    };
    using namespace training_res;
    for (auto [id, face] : {std::pair{CPlayCtrl::kSlower, kReplaySlower},
                            {CPlayCtrl::kPlay, kReplayPlay},
                            {CPlayCtrl::kFaster, kReplayFaster}})
        EXPECT_TRUE(shows(bar.Button(id), face)) << id;
    const QPoint inside(20, 12);
    for (int i = 0; i < 8; ++i)
        windowtest::Click(bar.Button(CPlayCtrl::kFaster), inside);
    EXPECT_EQ(frame->Player().Clock().Speed(), 128);
    windowtest::Click(bar.Button(CPlayCtrl::kSlower), inside);
    EXPECT_EQ(frame->Player().Clock().Speed(), 64);
    windowtest::Click(bar.Button(CPlayCtrl::kFaster), inside);
    ov::CBitButton* play = bar.Button(CPlayCtrl::kPlay);
    windowtest::Click(play, inside);
    EXPECT_FALSE(frame->Player().Clock().Playing());
    EXPECT_TRUE(shows(play, kReplayPaused));
    windowtest::Click(play, inside);
    EXPECT_TRUE(frame->Player().Clock().Playing());
    EXPECT_TRUE(shows(play, kReplayPlay));
    frame->Player().Seek(93000);
    ASSERT_TRUE(
        ovp::test::ServeUntil([&] { return frame->Player().Clock().ClockMs() > 9 * 3600000 + 35 * 60000; }, 20s));
    frame->Player().Controls().FollowClock();
    const QImage shot = frame.Grab();
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        shot.save(QString::fromUtf8(dir) + QStringLiteral("/replay_player.png"));
}

}  // namespace
}  // namespace ovui::training
