// The main frame and main view in this process (offscreen), started as OV2 starts with a relay
// address where nobody answers: the routing of relay packets by kind, stock and chart id; the
// notification texts; the log entry point; the frame's messages and its copy-data intake, which
// takes nothing from a process that is not its engine; the frame's size; the caption, band and
// status-band controls in normal and live mode.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTextEdit>
#include <QThread>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "common/link/CopyDataCodes.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/grid/GridActions.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "stand-ins/OVCommDEC/DecCodec.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"
#include "ui/app/tests/PendingPanes.h"
#include "ui/charts/CCTWnd.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/log/CLogWnd.h"
#include "ui/panes/PaneHub.h"
#include "ui/popups/CPopEnd.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

ov::Packet ViewPacket(std::u16string_view text)
{
    return ov::Packet(text);
}

// A balance pane whose charts keep the last data they took and take a trade only while `fits`;
// a trade that does not fit makes the view ask for the bars again.
class BalanceDouble final : public PaneFrame, public BalanceSlot {
public:
    BalanceDouble() : PaneFrame(QStringLiteral("잔고"), "CJANWnd", nullptr) {}
    void SetChartData(int chartId, const std::u16string& data, const std::u16string& quote) override
    {
        std::lock_guard l(lock_);
        last_ = {chartId, data, quote};
    }
    std::u16string ChartPeriod(int chartId) const override { return chartId == 5 ? u"m1" : u"m3"; }
    std::u16string ChartCode(int) const override
    {
        std::lock_guard l(lock_);
        return code_;
    }
    void SetChartCode(int, const std::u16string& code) override
    {
        std::lock_guard l(lock_);
        code_ = code;
    }
    bool ApplyQuote(int, const ov::Packet&) override { return fits; }
    PendingBalance::ChartData LastChartData() const
    {
        std::lock_guard l(lock_);
        return last_;
    }
    std::atomic<bool> fits{true};

private:
    mutable std::mutex lock_;
    PendingBalance::ChartData last_;
    std::u16string code_;
};

// The slots hold what these tests read, whatever windows the program puts there: the stand-ins
// of the order book and the order entry, and the balance double, before the worker starts.
void InstallDoubles(CChildView& view, COV2App& app)
{
    PaneHost link{app.Hub(), [&app](const ov::Packet& p) {
                      CMainFrame* frame = app.MainFrame();
                      return frame && frame->SendToRelay(p) ? 0 : -1;
                  }};
    view.InstallPane(CChildView::Pane::OrderBook,
                     std::make_unique<PendingOrderBook>(
                         [&app](const std::u16string& code) { return app.Hub().FindStock(code); }, nullptr));
    view.InstallPane(CChildView::Pane::OrderEntry, std::make_unique<PendingOrderEntry>(link, view.handle(), nullptr));
    view.InstallPane(CChildView::Pane::Balance, std::make_unique<BalanceDouble>());
}

class MainView : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = fs::path(std::getenv("OV_BIN_DIR")) / ".." / "ui-app-tmp" / std::to_string(::getpid());
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::create_symlink(fs::path(std::getenv("OV_BIN_DIR")) / "libOVCommDEC.so", folder / "libOVCommDEC.so");
        ::setenv("OV2_TEST_ANSWERS", "", 1);
        app = new COV2App(folder);
        app->installPaneDoubles = [](CChildView& view) { InstallDoubles(view, *app); };
        ASSERT_TRUE(app->InitInstance({"127.0.0.1", "1", "1234"}));
        // The stock master: two stocks, as the relay server sends it (encoded).
        const std::string master = "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><JNILVOL>1000</JNILVOL></PKT>\n"
                                   "<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME></PKT>\n";
        ov::Packet list(ov::kind::kStockMaster);
        list.AddTag("DATA", ovp::Utf8ToUtf16(ovdec::Encode(master)));
        app->Hub().ProcessPacket(list);
        // The frame wires the log strip when it connects; these tests need it at once.
        app->SetLogStrip(app->MainFrame()->View().PaneHandle(CChildView::Pane::LogStrip));
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        fs::remove_all(folder);
    }
    CMainFrame& Frame() { return *app->MainFrame(); }
    CChildView& View() { return Frame().View(); }
    // The newest line of the log strip.
    QString LastLine()
    {
        auto* log = dynamic_cast<CLogWnd*>(View().PaneWidget(CChildView::Pane::LogStrip));
        if (!log || log->Entries().empty())
            return {};
        return QString::fromStdU16String(log->Entries().back()->GetTag("MSG"));
    }

    static inline fs::path folder;
    static inline COV2App* app = nullptr;
};

TEST_F(MainView, ASnapshotMakesTheStockCurrentAndItsFeedReachesTheBookHeaderAndChart)
{
    CChildView& view = View();
    const auto& r = view.RoutedCounts();
    const long book = r.orderBook, chart = r.chart, requests = r.chartRequests, tile = r.tile, pop = r.popouts;
    view.chartPage = 1;
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>"));
    EXPECT_EQ(view.CurrentCode(), u"005930");
    EXPECT_EQ(r.orderBook, book + 1);
    EXPECT_EQ(r.chartRequests, requests + 1);  // 3011 for the chart pane's page
    const auto quote = [](const char16_t* code, const char16_t* res) {
        return ViewPacket(std::u16string(u"<PKT><GBN>2002</GBN><STKCD>") + code + u"</STKCD><RES>" + res +
                          u"</RES><DATA>093001|2|500|0.70|71500|||||||||123456</DATA></PKT>");
    };
    // A trade of the current stock: order book, header and the chart page.
    view.ProcessPacket(quote(u"005930", u"CPRC"));
    EXPECT_EQ(r.orderBook, book + 2);
    EXPECT_EQ(r.chart, chart + 1);
    auto header = view.HeaderSnapshot();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->price, 71500);
    EXPECT_EQ(header->sign, 2);
    EXPECT_EQ(header->prevVolume, 1000);  // JNILVOL of the master
    // An order-book update of the current stock reaches the book only.
    view.ProcessPacket(quote(u"005930", u"HOGA"));
    EXPECT_EQ(r.orderBook, book + 3);
    EXPECT_EQ(r.chart, chart + 1);
    // Another stock's trade changes nothing here (no pop-out chart is open).
    view.ProcessPacket(quote(u"000660", u"CPRC"));
    EXPECT_EQ(r.orderBook, book + 3);
    EXPECT_EQ(r.popouts, pop);
    EXPECT_EQ(view.HeaderSnapshot()->code, u"005930");
    // With the stock tile shown, a snapshot asks for no chart data and a tick only notifies it.
    view.chartPage = 4;
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE></PKT>"));
    EXPECT_EQ(r.chartRequests, requests + 1);
    view.ProcessPacket(quote(u"005930", u"CPRC"));
    EXPECT_EQ(r.tile, tile + 2);
    EXPECT_EQ(r.chart, chart + 1);
    // The pane's tile shows the current stock's record with the trade in it.
    auto* pane = dynamic_cast<charts::CCTWnd*>(view.PaneWidget(CChildView::Pane::Chart));
    ASSERT_TRUE(pane && pane->tile);
    EXPECT_TRUE(ovp::test::ServeUntil([&] {
        const auto* d = pane->tile->Data();
        return d && d->shcode == u"005930" && d->hname == u"삼성전자" && d->quote && d->quote->price == 71500;
    }));
    view.chartPage = 1;
}

TEST_F(MainView, TheHeaderIsDrawnAtMostOnceAFrameWithTheLatestTrade)
{
    CChildView& view = View();
    const auto& r = view.RoutedCounts();
    view.ProcessPacket(ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>"));
    ovp::test::ServeFor(50ms);
    const auto trade = [](int price) {
        return ov::Packet(u"<PKT><GBN>2002</GBN><STKCD>005930</STKCD><RES>CPRC</RES><DATA>093001|2|500|0.70|" +
                          ovp::Utf8ToUtf16(std::to_string(price)) + u"|||||||||123456</DATA></PKT>");
    };
    // A burst faster than the screen draws: one repaint, of the last trade.
    const long drawn = r.header;
    for (int i = 0; i < 200; ++i)
        view.ProcessPacket(trade(70000 + i));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return r.header > drawn; }));
    ovp::test::ServeFor(50ms);
    EXPECT_EQ(r.header, drawn + 1);
    EXPECT_EQ(view.HeaderSnapshot()->price, 70199);
    // A trade within the frame after a repaint is not lost: it is drawn when the frame ends.
    view.ProcessPacket(trade(71000));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return r.header > drawn + 1; }));
    view.ProcessPacket(trade(71100));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return r.header > drawn + 2; }));
    EXPECT_EQ(view.HeaderSnapshot()->price, 71100);
}

TEST_F(MainView, ChartDataGoesToTheChartItsIdNames)
{
    CChildView& view = View();
    const auto& r = view.RoutedCounts();
    struct Case {
        int kind, chartId;
        long chart, balance, popouts;
    };
    const Case cases[] = {
        {3011, 1, 1, 0, 0},  {3011, 2, 1, 0, 0},  {3011, 7, 1, 0, 0},  {8102, 2, 1, 0, 0},  // the chart pane
        {3011, 5, 0, 1, 0},  {3011, 6, 0, 1, 0},  {8102, 5, 0, 0, 0},  {8102, 6, 0, 0, 0},  // balance-pane charts
        {3011, 10, 0, 0, 1}, {8102, 12, 0, 0, 1}, {3011, 11, 0, 0, 0},                      // pop-outs
        {3011, 3, 0, 0, 0},                                                                 // the replay player's
    };
    // Pop-out charts 10 and 12 are open (registered); none has the id 11.
    std::vector<std::unique_ptr<ovp::WidgetWindow>> popouts;
    std::vector<std::unique_ptr<PopoutList::Registration>> registrations;
    for (int id : {10, 12}) {
        popouts.push_back(std::make_unique<ovp::WidgetWindow>(std::string_view{}, kPopoutChartClass));
        registrations.push_back(std::make_unique<PopoutList::Registration>(
            view.Popouts().List(), std::make_shared<Popout>(popouts.back()->handle(), kPopoutChartClass, id)));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << " CHART_ID " << c.chartId);
        const long chart = r.chart, balance = r.balanceCharts, pop = r.popouts;
        ov::Packet p(ov::PacketKind{c.kind});
        p.AddTagInt64("CHART_ID", c.chartId);
        p.AddTag("TM", c.chartId == 6 ? u"m3" : u"m1");  // the balance charts' periods
        view.ProcessPacket(p);
        EXPECT_EQ(r.chart - chart, c.chart);
        EXPECT_EQ(r.balanceCharts - balance, c.balance);
        EXPECT_EQ(r.popouts - pop, c.popouts);
    }
}

TEST_F(MainView, NotificationsAreLoggedWithTheirTexts)
{
    struct Case {
        int idx, ordgb;
        std::string line;
    };
    const Case cases[] = {
        {1, 2, "[매수체결] 삼성전자 , 71,500원,10주"},       {2, 1, "[매도체결] 삼성전자 , 71,500원,10주"},
        {3, 1, "[매도정정] 삼성전자 , 71,500원,10주"},       {3, 2, "[매수정정] 삼성전자 , 71,500원,10주"},
        {4, 1, "[매도취소] 삼성전자 , 71,500원,10주"},       {4, 2, "[매수취소] 삼성전자 , 71,500원,10주"},
        {9, 1, "[매도주문거부] 삼성전자 , 71,500원,10주"},   {9, 2, "[매수주문거부] 삼성전자 , 71,500원,10주"},
        {3010, 0, "[알람도착] 삼성전자 알람가 : 71,500 원"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto notice = std::make_unique<ov::Packet>(ov::kind::kPlain);
        notice->AddTag("SHCODE", u"005930");
        notice->AddTagInt64("IDX", c.idx);
        notice->AddTagInt64("ORDGB", c.ordgb);
        notice->AddTagInt64("PRC", 71500);
        notice->AddTagInt64("QTY", 10);
        ovp::Post<msg::Notify>(View().handle(), 0, std::move(notice));
        const QString want = QString::fromStdString(c.line);
        EXPECT_TRUE(ovp::test::ServeUntil([&] { return LastLine() == want; }, 5s)) << LastLine().toStdString();
    }
    // A stock outside the master logs nothing.
    auto unknown = std::make_unique<ov::Packet>(ov::kind::kPlain);
    unknown->AddTag("SHCODE", u"999999");
    unknown->AddTagInt64("IDX", 1);
    ovp::Post<msg::Notify>(View().handle(), 0, std::move(unknown));
    ovp::test::ServeUntil([] { return false; }, 100ms);
    EXPECT_EQ(LastLine(), QStringLiteral("[알람도착] 삼성전자 알람가 : 71,500 원"));
}

TEST_F(MainView, ALogLineIsCutAt1023Characters)
{
    app->Log(3, std::u16string(2000, u'가'));
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return LastLine().size() == 1023; }, 5s));
}

TEST_F(MainView, TheLogPopupKeepsItsColumnLayoutInTheProgramFolder)
{
    auto* log = dynamic_cast<CLogWnd*>(app->MainFrame()->View().PaneWidget(CChildView::Pane::LogStrip));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->layoutFolder, app->ProgramFolder());
}

TEST_F(MainView, TheFrameTakesCopyDataOnlyFromItsEngineAndKeepsItsPopupList)
{
    CMainFrame& frame = Frame();
    // A process that is not the engine this program started: nothing is taken.
    const ovp::Hwnd stranger = ovp::Hwnd::fromWParam((std::uint64_t(::getpid() + 1) << 32) | 7);
    const std::string text = std::string("<PKT><GBN>8003</GBN></PKT>") + '\0';
    for (ovp::WPARAM code : {ov::link::kCopyPacket, ov::link::kCopyRelayToServer, ov::link::kCopyLiveStarted,
                             ov::link::kCopyLiveStopped}) {
        ovp::COPYDATASTRUCT cd{code, static_cast<std::uint32_t>(text.size()), text.data()};
        EXPECT_EQ(frame.OnCopyData(stranger, cd), 0) << code;
    }
    // A popup that closes without being listed takes nothing from the list (a notification popup
    // an earlier test raised may still be listed).
    const std::size_t before = frame.Popups().size();
    ovp::Send<msg::PopupOpened>(frame.handle(), 0x1234, 0);
    ovp::Send<msg::PopupClosed>(frame.handle(), 0x9999, 0);
    EXPECT_EQ(frame.Popups().size(), before + 1);
    ovp::Send<msg::PopupClosed>(frame.handle(), 0x1234, 0);
    EXPECT_EQ(frame.Popups().size(), before);
}

// A notice the user reads: shown on the GUI thread, and the packets behind it are handled while it
// is open (the worker does not wait for the user).
class ReadingUser final : public ovp::DialogService {
public:
    explicit ReadingUser(CChildView& view) : view_(view) {}
    int messageBox(QWidget*, const QString& text, const QString&, ovp::UINT) override
    {
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        shown = text;
        // The user reads; the worker goes on meanwhile.
        for (int i = 0; i < 1000 && view_.CurrentCode() != u"000660"; ++i)
            std::this_thread::sleep_for(10ms);
        codeWhileOpen = view_.CurrentCode();
        return ovp::IDOK;
    }
    std::optional<QString> getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    // The notice popup: its text box's text is what the user reads.
    int runModal(QWidget& window) override
    {
        if (const auto* box = window.findChild<QTextEdit*>())
            return messageBox(&window, box->toPlainText(), window.windowTitle(), ovp::MB_OK);
        return ovp::IDCANCEL;
    }
    void endModal(QWidget&, int) override {}

    bool onGuiThread = false;
    QString shown;
    std::u16string codeWhileOpen;

private:
    CChildView& view_;
};

TEST_F(MainView, ANoticeIsShownOnTheGuiThreadAndThePacketsBehindItGoOn)
{
    CChildView& view = View();
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE></PKT>"));
    ReadingUser user(view);
    ovp::SetDialogServiceForTesting(&user);
    view.PushPacket(std::make_unique<ov::Packet>(ViewPacket(u"<PKT><GBN>4000</GBN><MSG>장 시작 안내</MSG></PKT>")));
    view.PushPacket(std::make_unique<ov::Packet>(ViewPacket(u"<PKT><GBN>3003</GBN><SHCODE>000660</SHCODE></PKT>")));
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return !user.codeWhileOpen.empty(); }, 20s));
    ovp::SetDialogServiceForTesting(nullptr);
    EXPECT_TRUE(user.onGuiThread);
    EXPECT_EQ(user.shown, QStringLiteral("장 시작 안내"));
    EXPECT_EQ(user.codeWhileOpen, u"000660");
}

TEST_F(MainView, APressOutsideTheOpenDropListClosesIt)
{
    struct DropList final : ovp::Window {
        int closes = 0;
        ovp::LRESULT WindowProc(ovp::UINT m, ovp::WPARAM w, ovp::LPARAM l) override
        {
            if (m == ov::link::UM_CLOSE_DROPDOWN && w == 0)
                ++closes;
            return Window::WindowProc(m, w, l);
        }
    } list;
    list.Create({}, "DropList");
    ovp::Send<msg::DropdownState>(Frame().handle(), list.handle().toWParam(), 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(500, 500), QPointF(500, 500), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(View().PaneWidget(CChildView::Pane::Balance), &press);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return list.closes == 1; }, 5s));
    // Once it is closed (the state says 0) presses pass by.
    ovp::Send<msg::DropdownState>(Frame().handle(), 0, 0);
    QCoreApplication::sendEvent(View().PaneWidget(CChildView::Pane::Balance), &press);
    ovp::test::ServeUntil([] { return false; }, 100ms);
    EXPECT_EQ(list.closes, 1);
    list.Destroy();
}

TEST(FrameSize, FromTheScreen)
{
    EXPECT_EQ(CMainFrame::FrameSizeFor({1280, 1024}, {4, 4}), QSize(1282, 928));
    EXPECT_EQ(CMainFrame::FrameSizeFor({1024, 768}, {4, 4}), QSize(954, 718));
    EXPECT_EQ(CMainFrame::FrameSizeFor({1920, 1080}, {0, 0}), QSize(1274, 920));
}

TEST_F(MainView, ControlsStandWhereTheModeAndTheConsentSay)
{
    CChildView& view = View();
    auto at = [&](int id) { return view.Control(id)->geometry(); };
    auto shown = [&](int id) { return !view.Control(id)->isHidden(); };
    const int W = view.width(), H = view.height();
    app->liveRunning = 0;
    view.MoveChildWindows();
    EXPECT_EQ(at(CChildView::kExit).topLeft(), QPoint(W - at(CChildView::kExit).width(), 0));
    EXPECT_EQ(at(CChildView::kMax).right() + 1, at(CChildView::kExit).left());
    EXPECT_EQ(at(CChildView::kSettings).right() + 1 + 10, at(CChildView::kMin).left());
    EXPECT_EQ(at(CChildView::kSettings).top(), 2);
    EXPECT_EQ(at(CChildView::kGuide).right() + 1 + 10, at(CChildView::kSettings).left());
    EXPECT_EQ(at(CChildView::kFavorite), QRect(556, 32, 21, 19));
    EXPECT_EQ(at(CChildView::kClosePrice), QRect(604, 32, 21, 19));
    EXPECT_EQ(at(CChildView::kScrollLeft).topLeft(), QPoint(W - 38, 33));
    EXPECT_EQ(at(CChildView::kRemote).topLeft(), QPoint(W - 110, H - 23));
    EXPECT_FALSE(shown(CChildView::kLiveEnd));
    // Live mode: the broadcast's buttons in place of exit, maximise, minimise and settings.
    app->liveRunning = 1;
    view.MoveChildWindows();
    for (int id : {CChildView::kExit, CChildView::kMax, CChildView::kMin, CChildView::kSettings})
        EXPECT_FALSE(shown(id)) << id;
    EXPECT_TRUE(shown(CChildView::kLiveEnd));
    EXPECT_EQ(at(CChildView::kOnAir).right() + 1 + 2, at(CChildView::kLiveEnd).left());
    EXPECT_EQ(at(CChildView::kGuide).right() + 1 + 2, at(CChildView::kOnAir).left());
    app->liveRunning = 0;
    // The consent box by the last 8007.
    struct Case {
        const char16_t *agree, *disagree, *disabled;
        bool ticked, unticked;
    };
    const Case cases[] = {
        {u"Y", u"N", u"N", true, false},
        {u"Y", u"Y", u"N", false, true},
        {u"N", u"N", u"N", false, true},
        {u"Y", u"N", u"Y", false, false},
    };
    for (const auto& c : cases) {
        app->liveAgree = c.agree;
        app->liveDisagree = c.disagree;
        app->liveDisabled = c.disabled;
        view.MoveChildWindows();
        EXPECT_EQ(shown(CChildView::kConsentOn), c.ticked);
        EXPECT_EQ(shown(CChildView::kConsentOff), c.unticked);
    }
    app->liveAgree = app->liveDisagree = app->liveDisabled = u"N";
    view.MoveChildWindows();
}

// A balance line of the engine: code, loan date, purchase amount, quantity, strategy, price.
std::u16string BalanceLine(std::u16string code, int loan, int purchase, int qty, int price)
{
    auto s = [](auto v) { return ovp::Utf8ToUtf16(std::to_string(v)); };
    return code + u"|" + s(loan) + u"|0|" + s(purchase) + u"|0|" + s(qty) + u"|" + s(qty) +
           u"|-1|3|-3|-3|0|0|0|10|30|7|" + s(price) + u"|00|0|0|0|0";
}

TEST_F(MainView, TheEnginesAnswersGoThroughTheLinkToTheViewAndTheExitPopup)
{
    CEngineLink& link = app->Link();
    const auto& routed = View().RoutedCounts();
    // The frame's first timer starts the link's dispatch thread.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return link.Running(); }));
    auto holdings = [&](std::u16string amounts) {
        auto answer = std::make_unique<ov::Packet>(ov::kind::kQuery);
        answer->AddTagInt64("IDX", 101);
        answer->AddTag("DATA", BalanceLine(u"005930", 0, 1000000, 10, 70000) + u"\n" +
                                   BalanceLine(u"000660", 20261215, 500000, 5, 120000) + u"\nshort");
        answer->AddTag("DATA1", amounts);
        const long before = routed.listChanges;
        Frame().OnEnginePacket(std::move(answer));
        // UM_LIST_CHANGED (101) reaches the view once the link has replaced its list.
        return ovp::test::ServeUntil([&] { return routed.listChanges > before; });
    };
    ASSERT_TRUE(holdings(u"|1500000|5000000|-12345|34000|2000000"));
    const auto balances = link.Balances();
    ASSERT_EQ(balances.size(), 2u);
    EXPECT_EQ(balances.begin()->second.code, u"000660");
    EXPECT_EQ(link.GetTotals().todayProfit, -12345);
    EXPECT_EQ(link.GetTotals().estimatedAssets, 5000000);
    EXPECT_EQ(link.GetTotals().buyable, 2000000);
    // The exit popup carries the day's profit and its rate against the estimated assets.
    ov::Packet exit = Frame().ExitPacket();
    EXPECT_EQ(exit.GetGBN(), ov::kind::kPlain);
    EXPECT_EQ(exit.GetTagInt64("PROFIT", 0), -12345);
    EXPECT_EQ(exit.GetTag("PROFITRT"), u"-0.25");
    EXPECT_EQ(exit.GetTagInt64("WW", 0), 520);
    EXPECT_EQ(exit.GetTagInt64("HH", 0), 370);
    {
        CPopEnd popup;
        ASSERT_TRUE(popup.CreatePopup(QRect(0, 0, 520, 370), nullptr, "OV-POPUP"));
        popup.ApplyPacket(exit);
        popup.packet = &exit;
        const QImage shot = popup.grab().toImage();
        EXPECT_EQ(shot.size(), QSize(520, 370));
        if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
            shot.save(QString::fromUtf8(dir) + "/ov2_exit_popup.png");
    }
    // With no estimated assets the rate is 0.00, not a division by zero.
    ASSERT_TRUE(holdings(u"|1500000|0|700|0|0"));
    EXPECT_EQ(Frame().ExitPacket().GetTag("PROFITRT"), u"0.00");
    EXPECT_EQ(Frame().ExitPacket().GetTagInt64("PROFIT", 0), 700);

    // The login state is the link's: logged in without the certificate logs the connection line.
    auto login = std::make_unique<ov::Packet>(ov::kind::kHello);
    login->AddTagInt64("IsLogin", 1);
    login->AddTagInt64("CERT", 0);
    Frame().OnEnginePacket(std::move(login));
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return LastLine() == u"증권사 API 와 연결이 되었습니다."; }));
    EXPECT_EQ(link.IsLogin(), 1);
    link.SetLogin(0);  // no engine runs here: nothing may try to bring one back

    // The relay socket's packets: the keep-alive answer goes to the link, the consent to the frame.
    const std::size_t handled = link.ProcessedCount();
    Frame().OnRelayPacket(std::make_unique<ov::Packet>(
        ViewPacket(u"<PKT><GBN>900000</GBN><DT>20261214103000</DT><JIF>|1|2</JIF></PKT>")));
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return link.ProcessedCount() > handled; }));
    Frame().OnRelayPacket(
        std::make_unique<ov::Packet>(ViewPacket(u"<PKT><GBN>8007</GBN><EVT_SEQ>77</EVT_SEQ><AGREE>Y</"
                                                u"AGREE><DISAGREE>N</DISAGREE><DISABLED>N</DISABLED></PKT>")));
    EXPECT_EQ(app->liveAgree, u"Y");
    EXPECT_EQ(app->liveEventSeq, 77);
    app->liveAgree = app->liveDisagree = app->liveDisabled = u"N";
    app->liveEventSeq = 0;
    View().MoveChildWindows();
}

// The order book and the order entry as the view calls them (their stand-ins keep the calls).
PendingOrderBook& Book(CChildView& view)
{
    return *dynamic_cast<PendingOrderBook*>(view.PaneWidget(CChildView::Pane::OrderBook));
}
PendingOrderEntry& Entry(CChildView& view)
{
    return *dynamic_cast<PendingOrderEntry*>(view.PaneWidget(CChildView::Pane::OrderEntry));
}
bool Checked(CChildView& view, int id)
{
    auto* b = dynamic_cast<ov::CRoundButton*>(view.Control(id));
    return b && b->GetCheck();
}
void Choose(CChildView& view, COV2App& app, const char16_t* code)
{
    ovp::Post<ov::grid::UmSelectStock>(
        view.handle(), 0, std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{app.Hub().FindStock(code)}));
}

TEST_F(MainView, TheEnginesLoginChoosesTheDefaultStockForTheOrderEntry)
{
    CChildView& view = View();
    ASSERT_EQ(Entry(view).Code(), u"");  // nothing chose a stock yet
    const auto recent = app->Hub().Recent();
    const std::u16string expected = recent.empty() ? u"005930" : recent.back()->GetTag("SHCODE");
    ovp::Post<msg::ViewPacket>(view.handle(), msg::kViewEngineReady, 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return Entry(view).Code() == expected; }));
    // Already holding a stock, the entry keeps it at the next login.
    Choose(view, *app, u"000660");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return Entry(view).Code() == u"000660"; }));
    ovp::Post<msg::ViewPacket>(view.handle(), msg::kViewEngineReady, 0);
    ovp::test::ServeUntil([] { return false; }, 200ms);
    EXPECT_EQ(Entry(view).Code(), u"000660");
    // The chosen stocks went to the recent list, the newest last.
    EXPECT_EQ(app->Hub().Recent().back()->GetTag("SHCODE"), u"000660");
}

TEST_F(MainView, ASnapshotMakesTheStockCurrentForTheBookTheEntryTheHubAndTheBandsChecks)
{
    CChildView& view = View();
    CDataHub& hub = app->Hub();
    // 005930 is in a watch-list group, 000660 is not.
    hub.ProcessPacket(ViewPacket(u"<PKT><GBN>3023</GBN><IDX>3009</IDX><DATA>1|1|관심종목|005930,\n</DATA></PKT>"));
    ASSERT_TRUE(hub.IsFavorite(u"005930"));
    struct Case {
        const char16_t* code;
        bool favourite;
    };
    for (const Case& c : {Case{u"005930", true}, Case{u"000660", false}, Case{u"005930", true}}) {
        SCOPED_TRACE(QString::fromStdU16String(c.code).toStdString());
        const auto before = Book(view).Packets();
        view.ProcessPacket(ViewPacket(u"<PKT><GBN>3003</GBN><SHCODE>" + std::u16string(c.code) + u"</SHCODE></PKT>"));
        EXPECT_EQ(Book(view).Code(), c.code);
        EXPECT_EQ(Book(view).Packets(), before + 1);
        EXPECT_EQ(Entry(view).RefreshedCode(), c.code);
        EXPECT_EQ(hub.CurrentCode(), c.code);
        EXPECT_TRUE(ovp::test::ServeUntil([&] { return Checked(view, CChildView::kFavorite) == c.favourite; }));
        EXPECT_FALSE(Checked(view, CChildView::kAlarm));
        EXPECT_FALSE(Checked(view, CChildView::kClosePrice));
    }
    // The current stock's feed and its order-book data reach the book; another stock's do not.
    const auto before = Book(view).Packets();
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>2002</GBN><STKCD>005930</STKCD><RES>HOGA</RES></PKT>"));
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>2002</GBN><STKCD>000660</STKCD><RES>CPRC</RES></PKT>"));
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>3015</GBN><SHCODE>005930</SHCODE></PKT>"));
    EXPECT_EQ(Book(view).Packets(), before + 2);
    // The stock whose menu was opened last is the hub's too (the grid and the tiles write it
    // through the panes' hub).
    PaneHost paneLink{hub, {}};
    PaneHub(paneLink).SetContextStock(u"000660", 120500);
    EXPECT_EQ(hub.ContextCode(), u"000660");
    EXPECT_EQ(hub.ContextPrice(), 120500);
}

TEST_F(MainView, AChosenStockBalanceRowOrOrderChoosesTheHoldingAndThePanel)
{
    CChildView& view = View();
    CEngineLink& link = app->Link();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return link.Running(); }));
    const auto& routed = view.RoutedCounts();
    auto balances = [&](std::u16string lines) {
        auto answer = std::make_unique<ov::Packet>(ov::kind::kQuery);
        answer->AddTagInt64("IDX", 101);
        answer->AddTag("DATA", lines);
        const long before = routed.listChanges;
        Frame().OnEnginePacket(std::move(answer));
        return ovp::test::ServeUntil([&] { return routed.listChanges > before; });
    };
    ASSERT_TRUE(balances(BalanceLine(u"005930", 0, 1000000, 10, 70000) + u"\n" +
                         BalanceLine(u"005930", 20261215, 500000, 5, 70000)));
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE></PKT>"));
    struct Case {
        const char16_t* code;
        int tab;
        const char16_t* key;  // the holding chosen, empty for none
    };
    const Case cases[] = {
        {u"005930", 2, u"005930_00000000"},  // the first of its two holdings
        {u"000660", 1, u""},
        {u"005930", 2, u"005930_00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.code).toStdString());
        Choose(view, *app, c.code);
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return Entry(view).Code() == c.code && Entry(view).Tab() == c.tab; }));
        const std::u16string key = view.Holding().Current() ? view.Holding().Current()->Key() : u"";
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(Book(view).Holding() ? Book(view).Holding()->Key() : u"", c.key);
        if (*c.key) {
            EXPECT_EQ(link.SelectedBalanceKey(), c.key);
        }
    }
    // The view moves on to a stock held too while a holding of the last one stays chosen: a new
    // balance answer gives the view (and the book) the new stock's holding, never the other
    // stock's chosen key.
    Choose(view, *app, u"000660");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return Entry(view).Code() == u"000660"; }));
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>3003</GBN><SHCODE>000660</SHCODE></PKT>"));  // its snapshot: current
    ASSERT_EQ(view.CurrentCode(), u"000660");
    ASSERT_TRUE(
        balances(BalanceLine(u"005930", 0, 1000000, 10, 70000) + u"\n" + BalanceLine(u"000660", 0, 500000, 5, 120000)));
    auto holdingKey = [&] { return view.Holding().Current() ? view.Holding().Current()->Key() : u""; };
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return holdingKey() == u"000660_00000000"; }, 5s))
        << "kept " << ovp::Utf16ToUtf8(holdingKey());
    EXPECT_EQ(Book(view).Holding() ? Book(view).Holding()->Key() : u"", u"000660_00000000");
    Choose(view, *app, u"005930");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return Entry(view).Code() == u"005930"; }));
    const long settled = routed.listChanges;
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE></PKT>"));
    // Its stock checks (three lists) come first; the balance answer is then the next change.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return routed.listChanges >= settled + 3; }));
    ASSERT_TRUE(balances(BalanceLine(u"005930", 0, 1000000, 10, 70000) + u"\n" +
                         BalanceLine(u"005930", 20261215, 500000, 5, 70000)));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return holdingKey() == u"005930_00000000"; }, 5s));
    // The chosen holding is sold: the view finds the stock's other holding by the current code,
    // then none; the order entry re-reads the balance each time.
    struct After {
        std::u16string lines;
        const char16_t* key;
    };
    const After after[] = {
        {BalanceLine(u"005930", 20261215, 500000, 5, 70000), u"005930_20261215"},
        {BalanceLine(u"000660", 20261215, 500000, 5, 120000), u""},
    };
    for (const After& a : after) {
        const int changes = Entry(view).BalanceChanges();
        ASSERT_TRUE(balances(a.lines));
        EXPECT_EQ(view.Holding().Current() ? view.Holding().Current()->Key() : u"", a.key);
        EXPECT_EQ(Book(view).Holding() ? Book(view).Holding()->Key() : u"", a.key);
        EXPECT_EQ(Entry(view).BalanceChanges(), changes + 1);
    }
    // A balance row chosen in a grid: its own holding and the sell panel; an open order: the
    // stock's first holding, the modify / cancel panel showing that order.
    auto row = [](std::u16string line) {
        return std::make_shared<const ov::grid::GridRecord>(ov::grid::AccountRow::FromLine(line));
    };
    struct Pick {
        bool order;
        const char16_t* code;
        ov::grid::RowPtr record;
        int tab;
        const char16_t* key;
    };
    const Pick picks[] = {
        {false, u"000660", row(BalanceLine(u"000660", 20261215, 500000, 5, 120000)), 2, u"000660_20261215"},
        {false, u"000660", nullptr, 2, u"000660_20261215"},
        {true, u"000660", row(u"000660|1|2|5|120000"), 3, u"000660_20261215"},
        {true, u"005930", row(u"005930|1|1|3|70000"), 3, u""},
    };
    for (const Pick& k : picks) {
        SCOPED_TRACE(::testing::Message() << k.order << QString::fromStdU16String(k.code).toStdString());
        Entry(view).SelectTab(1);
        auto chosen =
            std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{app->Hub().FindStock(k.code), k.record, 0});
        if (k.order)
            ovp::Post<ov::grid::UmShowBalance>(view.handle(), 0, std::move(chosen));
        else
            ovp::Post<ov::grid::UmSelectBalance>(view.handle(), 0, std::move(chosen));
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return Entry(view).Tab() == k.tab; }));
        EXPECT_EQ(Entry(view).Code(), k.code);
        EXPECT_EQ(Entry(view).RefreshedCode(), k.code);
        EXPECT_EQ(view.Holding().Current() ? view.Holding().Current()->Key() : u"", k.key);
        EXPECT_EQ(Book(view).Holding() ? Book(view).Holding()->Key() : u"", k.key);
        if (k.order) {
            EXPECT_EQ(Entry(view).SelectedOrder()->Text(0), k.code);
        }
    }
}

// A window that keeps the packets sent to it, as the replay player and the training frame do.
class PacketSink : public ovp::WidgetWindow {
public:
    PacketSink() : WidgetWindow({}, "PacketSink") {}
    std::vector<std::pair<int, std::u16string>> got;

protected:
    ovp::LRESULT WindowProc(ovp::UINT m, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(m, w, l)
            .On<msg::WindowPacket>([this](ovp::WPARAM kind, const ov::Packet& p) {
                got.emplace_back(static_cast<int>(kind), p.GetTag("CHART_ID", p.GetTag("X")));
            })
            .Or([&] { return WidgetWindow::WindowProc(m, w, l); });
    }
};

TEST_F(MainView, ABalanceChartTakesOnlyTheAnswerOfThePeriodAndStockItAskedLast)
{
    // The id-5 chart shows one-minute bars of 005930; a late answer of the day bars it left, or of
    // the stock before, is not drawn under its rules.
    CChildView& view = View();
    auto& balance = *dynamic_cast<BalanceDouble*>(view.PaneWidget(CChildView::Pane::Balance));
    balance.SetChartCode(5, u"005930");
    const std::u16string encoded = ovp::Utf8ToUtf16(ovdec::Encode("20261214|153000|70000|71000|69500|70500|1000\n"));
    const struct {
        const char16_t* tags;
        bool taken;
    } cases[] = {
        {u"<TM>m1</TM><STKCD>005930</STKCD>", true},
        {u"<TM>D</TM><STKCD>005930</STKCD>", false},
        {u"<TM>m1</TM><STKCD>000660</STKCD>", false},
        {u"<STKCD>005930</STKCD>", false},
        {u"<TM>m1</TM>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.tags).toStdString());
        balance.SetChartData(0, u"", u"");
        view.ProcessPacket(ViewPacket(u"<PKT><GBN>3011</GBN><CHART_ID>5</CHART_ID>" + std::u16string(c.tags) +
                                      u"<DATA>" + encoded + u"</DATA><CPKT>093001|2|500|0.70|70500</CPKT></PKT>"));
        EXPECT_EQ(balance.LastChartData().chartId, c.taken ? 5 : 0);
    }
}

TEST_F(MainView, ChartReplayAndTrainingDataReachTheBalanceChartsThePlayerAndTheTrainingFrame)
{
    CChildView& view = View();
    auto& balance = *dynamic_cast<BalanceDouble*>(view.PaneWidget(CChildView::Pane::Balance));
    PacketSink player, training;
    view.Windows().SetReplayPlayer(player.handle());
    view.Windows().SetTrainingFrame(training.handle());
    const std::string bars =
        "20261214|153000|70000|71000|69500|70500|1000\n20261211|153000|69000|70100|68800|70000|900\n";
    const std::u16string encoded = ovp::Utf8ToUtf16(ovdec::Encode(bars));
    auto chart = [&](int kind, int id) {
        return ViewPacket(u"<PKT><GBN>" + ovp::Utf8ToUtf16(std::to_string(kind)) + u"</GBN><CHART_ID>" +
                          ovp::Utf8ToUtf16(std::to_string(id)) + u"</CHART_ID><TM>" + balance.ChartPeriod(id) +
                          u"</TM><STKCD>" + balance.ChartCode(id) + u"</STKCD><DATA>" + encoded +
                          u"</DATA><CPKT>093001|2|500|0.70|70500</CPKT></PKT>");
    };
    struct Case {
        int kind, chartId;
        bool player;         // a copy went to the player
        int balanceChartId;  // the balance pane's chart that took the decoded bars, 0 none
    };
    const Case cases[] = {
        {3011, 5, true, 5}, {3011, 6, true, 6},  {8102, 5, true, 0},  {3011, 2, false, 0},
        {3011, 3, true, 0}, {8102, 12, true, 0}, {3011, 7, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << " CHART_ID " << c.chartId);
        player.got.clear();
        balance.SetChartData(0, u"", u"");
        view.ProcessPacket(chart(c.kind, c.chartId));
        EXPECT_EQ(player.got.size(), c.player ? 1u : 0u);
        if (c.player && !player.got.empty()) {
            EXPECT_EQ(player.got[0], std::make_pair(c.kind, ovp::Utf8ToUtf16(std::to_string(c.chartId))));
        }
        const auto taken = balance.LastChartData();
        EXPECT_EQ(taken.chartId, c.balanceChartId);
        if (c.balanceChartId) {
            EXPECT_EQ(taken.data, ovp::Utf8ToUtf16(bars));  // decoded
            EXPECT_EQ(taken.quote, u"093001|2|500|0.70|70500");
        }
    }
    // Replay data to the player, training data to the training frame; none after they closed.
    player.got.clear();
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>3001</GBN><X>r</X></PKT>"));
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>6501</GBN><X>t</X></PKT>"));
    EXPECT_EQ(player.got, (std::vector<std::pair<int, std::u16string>>{{3001, u"r"}}));
    EXPECT_EQ(training.got, (std::vector<std::pair<int, std::u16string>>{{6501, u"t"}}));
    ovp::Post<msg::PlayerClosed>(view.handle(), 0, 0);
    ovp::Post<msg::TrainingClosed>(view.handle(), 0, 0);
    ovp::test::ServeUntil([] { return false; }, 100ms);
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>3001</GBN><X>r</X></PKT>"));
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>6501</GBN><X>t</X></PKT>"));
    view.ProcessPacket(chart(3011, 3));
    EXPECT_EQ(player.got.size(), 1u);
    EXPECT_EQ(training.got.size(), 1u);
}

// The relay's replies for the replay player (3001 with its memo, 3018 with the reference data)
// reach the open player through the frame's routing, and are dropped once it closed.
TEST_F(MainView, RelayRepliesReachTheOpenReplayPlayer)
{
    PacketSink player;
    View().Windows().SetReplayPlayer(player.handle());
    Frame().OnRelayPacket(std::make_unique<ov::Packet>(u"<PKT><GBN>3001</GBN><X>soc</X></PKT>"));
    Frame().OnRelayPacket(std::make_unique<ov::Packet>(u"<PKT><GBN>3018</GBN><X>ref</X></PKT>"));
    ovp::test::ServeUntil([&] { return player.got.size() >= 2; });
    EXPECT_EQ(player.got, (std::vector<std::pair<int, std::u16string>>{{3001, u"soc"}, {3018, u"ref"}}));
    ovp::Post<msg::PlayerClosed>(View().handle(), 0, 0);
    ovp::test::ServeUntil([&] { return !View().Windows().IsOpen(OpenWindows::kPlayer); });
    Frame().OnRelayPacket(std::make_unique<ov::Packet>(u"<PKT><GBN>3018</GBN><X>late</X></PKT>"));
    ovp::test::ServeUntil([] { return false; }, 100ms);
    EXPECT_EQ(player.got.size(), 2u);
}

TEST_F(MainView, PracticeResultsAreLoggedAndKeptByTheEngineLink)
{
    CChildView& view = View();
    CEngineLink& link = app->Link();
    link.SetLogin(0);  // no engine runs here: the list request after a change is dropped
    struct Case {
        const char16_t* packet;
        const char16_t* line;
    };
    const Case cases[] = {
        {u"<IDX>1</IDX><RESULT>OK</RESULT><GAMEMONEY>5000000000</GAMEMONEY>", u"QLM 환경등록이 성공 했습니다."},
        {u"<IDX>1</IDX><RESULT>NO</RESULT><GAMEMONEY>7</GAMEMONEY>", u"QLM 환경등록이 실패 했습니다."},
        {u"<IDX>2</IDX><RESULT>OK</RESULT><PROC>1</PROC><HNAME>삼성전자</HNAME><SHCODE>005930</SHCODE>",
         u"[QLM] 삼성전자(005930) 를 등록 했습니다."},
        {u"<IDX>2</IDX><RESULT>OK</RESULT><PROC>2</PROC><HNAME>카카오</HNAME><SHCODE>035720</SHCODE>",
         u"[QLM] 카카오(035720) 를 수정 했습니다."},
        {u"<IDX>2</IDX><RESULT>OK</RESULT><PROC>3</PROC><HNAME>카카오</HNAME><SHCODE>035720</SHCODE>",
         u"[QLM] 카카오(035720) 를 삭제 했습니다."},
        {u"<IDX>2</IDX><RESULT>NO</RESULT><PROC>1</PROC><HNAME>카카오</HNAME><SHCODE>035720</SHCODE>",
         u"[QLM] 카카오(035720) 등록에  실패 했습니다."},
        {u"<IDX>2</IDX><RESULT>NO</RESULT><PROC>2</PROC><HNAME>카카오</HNAME><SHCODE>035720</SHCODE>",
         u"[QLM] 카카오(035720) 수정에  실패 했습니다."},
        {u"<IDX>2</IDX><RESULT>NO</RESULT><PROC>3</PROC><HNAME>카카오</HNAME><SHCODE>035720</SHCODE>",
         u"[QLM] 카카오(035720) 삭제에  실패 했습니다."},
    };
    for (const Case& c : cases) {
        view.ProcessPacket(ViewPacket(u"<PKT><GBN>1007</GBN>" + std::u16string(c.packet) + u"</PKT>"));
        EXPECT_TRUE(ovp::test::ServeUntil([&] { return LastLine() == QString::fromStdU16String(c.line); }))
            << QString::fromStdU16String(c.line).toStdString();
    }
    EXPECT_EQ(link.GetTotals().gameMoney, 5000000000);  // the failed registration kept it

    // The trade list: START empties it, END ends the series, the rest are its trades.
    for (const char16_t* t : {u"<START>1</START>", u"<N>1</N>", u"<N>2</N>", u"<END>1</END>"})
        view.ProcessPacket(ViewPacket(u"<PKT><GBN>1007</GBN><IDX>3</IDX>" + std::u16string(t) + u"</PKT>"));
    ASSERT_EQ(link.QlmTrades().size(), 2u);
    EXPECT_EQ(link.QlmTrades()[1].GetTag("N"), u"2");
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>1007</GBN><IDX>3</IDX><START>1</START></PKT>"));
    EXPECT_TRUE(link.QlmTrades().empty());

    // The records, each with its stock's quote; short lines are skipped.
    const std::u16string records = u"1|a|005930|b|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15\n"
                                   u"2|a|035720|b|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15\nshort\n";
    const std::u16string quotes = u"093001|2|500|0.70|71500|||||||||||||||||||||035720\n123\n";
    view.ProcessPacket(ViewPacket(u"<PKT><GBN>1007</GBN><IDX>4</IDX><DATA>" + records + u"</DATA><DATA1>" + quotes +
                                  u"</DATA1></PKT>"));
    const auto kept = link.QlmRecords();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].code, u"005930");
    EXPECT_EQ(kept[0].quote.price, 0);
    EXPECT_EQ(kept[1].code, u"035720");
    EXPECT_EQ(kept[1].quote.price, 71500);
}

TEST_F(MainView, TheBalancePanesChartOnShowFollowsTheCurrentStock)
{
    CChildView& view = View();
    CEngineLink& link = app->Link();
    const auto& r = view.RoutedCounts();
    view.chartPage = 1;
    const ov::ListKind shownBefore = link.ShownList();
    struct Case {
        ov::ListKind shown;
        long snapshotRequests;  // the chart pane's and the balance chart's
        long tickRequests;      // with a balance pane whose chart takes no trade
    };
    // A balance pane whose charts take no trade: every one makes the view ask for the bars again.
    auto& balance = *dynamic_cast<BalanceDouble*>(view.PaneWidget(CChildView::Pane::Balance));
    balance.fits = false;
    for (const Case& c : {Case{ov::lists::kStockChart, 2, 1}, Case{ov::lists::kOChart, 2, 1},
                          Case{ov::lists::kBalance, 1, 0}, Case{ov::lists::kNews, 1, 0}}) {
        SCOPED_TRACE(c.shown);
        link.SetShownList(c.shown);
        long before = r.chartRequests;
        view.ProcessPacket(ViewPacket(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE></PKT>"));
        EXPECT_EQ(r.chartRequests, before + c.snapshotRequests);
        before = r.chartRequests;
        view.ProcessPacket(ViewPacket(
            u"<PKT><GBN>2002</GBN><STKCD>005930</STKCD><RES>CPRC</RES><DATA>093001|2|500|0.70|71500</DATA></PKT>"));
        EXPECT_EQ(r.chartRequests, before + c.tickRequests);
    }
    // A pane whose charts take every trade.
    balance.fits = true;
    link.SetShownList(ov::lists::kStockChart);
    const long before = r.chartRequests;
    view.ProcessPacket(ViewPacket(
        u"<PKT><GBN>2002</GBN><STKCD>005930</STKCD><RES>CPRC</RES><DATA>093001|2|500|0.70|71500</DATA></PKT>"));
    EXPECT_EQ(r.chartRequests, before);
    link.SetShownList(shownBefore);
}

}  // namespace
}  // namespace ovui
