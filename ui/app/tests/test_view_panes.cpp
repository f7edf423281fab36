// The main view feeding its panes, in this process (offscreen), as OV2 starts: a stock snapshot
// tells the alarm bar its stock, a material text of the current stock fills the material and memo
// pane and chooses its page, a change of the recent list rebuilds the stock-button strip (timer
// 2011), a category named to the view is chosen in the category menu, and a changed alarm price
// makes the stock list ask for the alarm category again, or the view switch to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/ui/COVEdit.h"
#include "common/ui/ControlMessages.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"
#include "ui/app/tests/AppInProcess.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/panes/CAlarmTopReg.h"
#include "ui/panes/COVMenuWnd.h"
#include "ui/panes/COVWnd.h"
#include "ui/panes/CSchBtnsWnd.h"
#include "ui/panes/CSocWnd.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ViewPanes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = test::AppFolder("ui-app-panes-tmp");
        app = test::StartApp(folder);
        ASSERT_TRUE(app);
        test::LoadMaster(
            *app, "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN></PKT>\n"
                  "<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME><MARKET>1</MARKET></PKT>\n");
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        fs::remove_all(folder);
    }
    CChildView& View() { return app->MainFrame()->View(); }
    COVWnd& List() { return *dynamic_cast<COVWnd*>(View().PaneWidget(CChildView::Pane::StockList)); }
    CSocWnd& Memo() { return *dynamic_cast<CSocWnd*>(View().PaneWidget(CChildView::Pane::Material)); }
    CSchBtnsWnd& Strip() { return *dynamic_cast<CSchBtnsWnd*>(View().PaneWidget(CChildView::Pane::StockButtons)); }

    static inline fs::path folder;
    static inline COV2App* app = nullptr;
};

// The stock list's grid is hidden in the tile view the program starts in: it is built once the
// view's first frame is on the screen, without anyone asking for it.
TEST_F(ViewPanes, TheHiddenGridIsBuiltAfterTheFirstFrame)
{
    ASSERT_EQ(app->Hub().ViewMode(), 0);
    // The grid carries no meta-object of its own: found among the pane's children by its type.
    const auto made = [&] {
        const QObjectList& children = List().children();
        return std::any_of(children.begin(), children.end(),
                           [](QObject* c) { return dynamic_cast<ov::grid::COVListCtrl*>(c) != nullptr; });
    };
    EXPECT_TRUE(ovp::test::ServeUntil(made));
}

TEST_F(ViewPanes, ASnapshotTellsTheAlarmBarItsStock)
{
    CAlarmTopReg& bar = *List().AlarmBar();
    // The quote implies a base of 10,000: the book's base and limits are in the master before the
    // bar is told.
    View().ProcessPacket(ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME>"
                                    u"<CPKT>093015|2|300|3.00|10300</CPKT></PKT>"));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return bar.Stock().has_value(); }));
    EXPECT_EQ(bar.NameBox()->text(), QStringLiteral("삼성전자"));
    EXPECT_EQ(bar.Stock()->GetTag("MARKET"), u"1");  // the master's entry, not the snapshot
    EXPECT_EQ(bar.Stock()->GetTagInt64("KPRC", 0), 10000);
    const auto master = app->Hub().FindStock(u"005930");
    EXPECT_EQ(master->GetTagInt64("UPLMTPRICE", 0), 13000);
    EXPECT_EQ(master->GetTagInt64("DNLMTPRICE", 0), 7000);
    EXPECT_EQ(View().OrderBook()->State()->master, master);
    // A stock the master does not know: the bar forgets its stock and keeps the screen.
    View().ProcessPacket(ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>999999</SHCODE></PKT>"));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !bar.Stock().has_value(); }));
    EXPECT_EQ(bar.NameBox()->text(), QStringLiteral("삼성전자"));
}

TEST_F(ViewPanes, AMaterialTextOfTheCurrentStockFillsTheMemoPane)
{
    CDataHub& hub = app->Hub();
    hub.SetMemo(u"005930", u"7만원 아래 매수");
    View().ProcessPacket(ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>"));
    CSocWnd& memo = Memo();
    memo.SelectPage(2);
    View().ProcessPacket(ov::Packet(u"<PKT><GBN>3013</GBN><SHCODE>005930</SHCODE><DATA>HBM 공급 확대</DATA></PKT>"));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return memo.Material() == u"HBM 공급 확대"; }));
    EXPECT_EQ(memo.Code(), u"005930");
    EXPECT_EQ(memo.Memo(), u"7만원 아래 매수");
    EXPECT_EQ(memo.Page(), 1);
    EXPECT_EQ(memo.Shown(), u"HBM 공급 확대");

    // Another stock's material is dropped.
    View().ProcessPacket(ov::Packet(u"<PKT><GBN>3013</GBN><SHCODE>000660</SHCODE><DATA>다른 종목</DATA></PKT>"));
    // An empty material shows the memo page.
    View().ProcessPacket(ov::Packet(u"<PKT><GBN>3013</GBN><SHCODE>005930</SHCODE><DATA></DATA></PKT>"));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return memo.Page() == 2; }));
    EXPECT_EQ(memo.Material(), u"");
    EXPECT_EQ(memo.Shown(), u"7만원 아래 매수");

    // A stock without a memo gets the empty memo.
    View().ProcessPacket(ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>000660</SHCODE></PKT>"));
    View().ProcessPacket(ov::Packet(u"<PKT><GBN>3013</GBN><SHCODE>000660</SHCODE><DATA>증설 발표</DATA></PKT>"));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return memo.Code() == u"000660"; }));
    EXPECT_EQ(memo.Memo(), u"");
    EXPECT_EQ(memo.Page(), 1);
}

TEST_F(ViewPanes, TheRecentListsChangeRebuildsTheStockButtons)
{
    CDataHub& hub = app->Hub();
    for (const auto& p : hub.Recent())
        hub.RemoveRecentStock(p->GetTag("SHCODE"));
    Strip().Rebuild();
    ASSERT_TRUE(Strip().Shown().empty());
    hub.AddRecentStock(ov::Packet(u"<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>"));
    hub.AddRecentStock(ov::Packet(u"<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME></PKT>"));
    ovp::Post<msg::RecentStocksChanged>(View().handle(), 0, 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return Strip().Shown().size() == 2; }, 5s));
    EXPECT_EQ(Strip().Shown()[0]->Stock().GetTag("SHCODE"), u"000660");
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR")) {
        app->MainFrame()->resize(1274, 920);
        View().resize(1274, 920);
        ovp::test::ServeFor(50ms);
        app->MainFrame()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/main-view-recent-tabs.png"));
    }
}

// A category named to the view (the alarm popup's and the commands' UM_PACKET 3014) is chosen in
// the category menu: its button checked, the hub switched.
TEST_F(ViewPanes, ACategoryNamedToTheViewIsChosenInTheMenu)
{
    auto& menu = *dynamic_cast<COVMenuWnd*>(View().PaneWidget(CChildView::Pane::CategoryMenu));
    ovp::Post<msg::ViewPacket>(View().handle(), msg::kViewShowCategory, ov::ToInt(ov::category::kClosePrices));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return menu.IsChecked(ov::category::kClosePrices); }));
    EXPECT_FALSE(menu.IsChecked(ov::category::kCurrent));
    EXPECT_EQ(app->Hub().Category(), ov::category::kClosePrices);
    ovp::Post<msg::ViewPacket>(View().handle(), msg::kViewShowCategory, ov::ToInt(ov::category::kSurge));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return menu.IsChecked(ov::category::kSurge); }));
    EXPECT_FALSE(menu.IsChecked(ov::category::kClosePrices));
    EXPECT_EQ(app->Hub().Category(), ov::category::kSurge);
}

// The band's scroll buttons: 114 moves the strip one button left while its end is hidden, 115
// shows its hidden left part again, at most 68 pixels a press.
TEST_F(ViewPanes, TheBandsScrollButtonsMoveTheCategoryStrip)
{
    auto& menu = *dynamic_cast<COVMenuWnd*>(View().PaneWidget(CChildView::Pane::CategoryMenu));
    const QRect placed = menu.geometry();
    menu.resize(400, placed.height());
    const struct {
        int command;
        int left;
    } steps[] = {{CChildView::kScrollRight, 0},   {CChildView::kScrollLeft, -68},  {CChildView::kScrollLeft, -136},
                 {CChildView::kScrollLeft, -204}, {CChildView::kScrollLeft, -204}, {CChildView::kScrollRight, -136},
                 {CChildView::kScrollRight, -68}, {CChildView::kScrollRight, 0},   {CChildView::kScrollRight, 0}};
    for (const auto& s : steps) {
        ovp::SendMessage(View().handle(), ov::WM_COMMAND, static_cast<ovp::WPARAM>(s.command), 0);
        EXPECT_EQ(menu.ContentRect().left(), s.left) << s.command;
    }
    menu.setGeometry(placed);
}

// A changed alarm price (the relay's answer to a registration): with the alarm category on show
// the stock list asks for it again; with another category on show the view switches to it.
TEST_F(ViewPanes, AnAlarmChangeAsksForTheAlarmCategoryOrSwitchesToIt)
{
    CDataHub& hub = app->Hub();
    auto& menu = *dynamic_cast<COVMenuWnd*>(View().PaneWidget(CChildView::Pane::CategoryMenu));
    ov::Packet registration(ov::kind::kAlarmPrice);
    registration.AddTag("SHCODE", u"005930");
    hub.FillAlarmRequest(registration);  // the hub keeps an empty record for the code
    const auto answer = [&](int seq, int price) {
        hub.ProcessPacket(ov::Packet(u"<PKT><GBN>3010</GBN><SEQ>" + ovp::Utf8ToUtf16(std::to_string(seq)) +
                                     u"</SEQ><SHCODE>005930</SHCODE><DT>20261214100000</DT><PRC>" +
                                     ovp::Utf8ToUtf16(std::to_string(price)) +
                                     u"</PRC><DT1>20261214100000</DT1><PRC1>0</PRC1></PKT>"));
    };

    menu.RequestCategory(ov::category::kSurge);
    ASSERT_EQ(hub.Category(), ov::category::kSurge);
    answer(4, 71000);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return menu.IsChecked(ov::category::kAlarms); }, 5s));
    EXPECT_EQ(hub.Category(), ov::category::kAlarms);
    EXPECT_FALSE(menu.IsChecked(ov::category::kSurge));

    hub.ProcessPacket(ov::Packet(u"<PKT><GBN>3010</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><CPKT>|093015|2|"
                                 u"800|1.14|71200|090000|70700|100500|72100|091000|70300|B|10|1523400</CPKT></PKT>"));
    ASSERT_EQ(hub.Records().size(), 1u);
    EXPECT_EQ(hub.Records()[0].prc, 71000);
    answer(4, 72000);
    EXPECT_EQ(hub.Records()[0].prc, 72000);
    // The list's new request drops the category's records until the answer comes.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return hub.Records().empty(); }, 5s));
    EXPECT_EQ(hub.Category(), ov::category::kAlarms);
}

}  // namespace
}  // namespace ovui
