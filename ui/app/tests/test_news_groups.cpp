// The balance pane's news and the watch-list editor in the program, in this process, against
// ovsim's relay and web servers: the news tab and a new current stock list that stock's news from
// the web server; "+" on the stock list opens the editor, whose "적용" reaches the relay and whose
// echo replaces the hub's groups, and whose "확인" the pane sends once; the news panel's pop-out
// button opens floating windows in the view's pop-out list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "common/ui/ControlMessages.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/testing/OffscreenWindow.h"
#include "sim/relay/RelayServer.h"
#include "sim/web/NewsPages.h"
#include "sim/web/WebServer.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/tests/AppInProcess.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/panes/COVWnd.h"
#include "ui/popups/CNewsWnd.h"
#include "ui/popups/CPopMYS.h"
#include "ui/popups/CPopNewsWnd.h"
#include "ui/trading/CJANWnd.h"

// The news panel's body page runs in Chromium, which frees some objects through a base pointer of
// another size (not our code); only that check is off, as in the HTML view's own test.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

namespace ovui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class NewsAndGroups : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovp::test::OffscreenApp();
        relay = new RelayServer(RelayOptions{.dataFolder = fs::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/relay"});
        web = new WebServer(WebOptions{});
        pages = new NewsPages(*web);
        folder = test::AppFolder("ui-app-news-tmp");
        std::ofstream(folder / "ovtrader.ini") << "[web]\nNewsUrl=" << web->Origin() << "/\n";
        ::setenv("OV2_TEST_ANSWERS", "", 1);
        app = new COV2App(folder);
        ASSERT_TRUE(app->InitInstance({"127.0.0.1", std::to_string(relay->Port()), "1234"}));
        test::LoadMaster(*app, "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET></PKT>\n"
                               "<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME><MARKET>1</MARKET></PKT>\n");
        // Logged in at the relay (its first list asked).
        ASSERT_TRUE(ovp::test::ServeUntil([] { return !relay->Packets().empty(); }, 60s));
    }
    static void TearDownTestSuite()
    {
        delete app;
        delete pages;
        delete web;
        delete relay;
        fs::remove_all(folder);
    }
    static CChildView& View() { return app->MainFrame()->View(); }
    static CJANWnd& Balance() { return *dynamic_cast<CJANWnd*>(View().PaneWidget(CChildView::Pane::Balance)); }
    static std::vector<WebServer::Request> NewsRequests()
    {
        std::vector<WebServer::Request> out;
        for (const auto& r : web->Requests())
            if (r.path == "/ajax.php")
                out.push_back(r);
        return out;
    }
    static std::vector<std::string> Relayed(int kind)
    {
        std::vector<std::string> out;
        for (const auto& r : relay->Packets())
            if (RelayServer::Kind(r.text) == kind)
                out.push_back(r.text);
        return out;
    }

    static inline fs::path folder;
    static inline RelayServer* relay = nullptr;
    static inline WebServer* web = nullptr;
    static inline NewsPages* pages = nullptr;
    static inline COV2App* app = nullptr;
};

TEST_F(NewsAndGroups, TheNewsTabListsTheCurrentStocksNewsAndFollowsTheStock)
{
    auto* news = dynamic_cast<CNewsWnd*>(Balance().News());
    ASSERT_TRUE(news) << "the balance pane has no news panel";
    app->Hub().SetCurrentCode(u"005930");
    Balance().OnTab(ov::lists::kNews);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return news->isVisible() && news->Feed().Count() == 100; }, 20s));
    EXPECT_EQ(NewsRequests().back().Query("shcode"), "005930");
    EXPECT_EQ(NewsRequests().back().Header("Referer"), web->Origin());
    EXPECT_TRUE(news->BodyHtml().contains("005930 관련 1번째"));
    const QImage shot = Balance().grab().toImage();
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        shot.save(QString::fromUtf8(dir) + "/balance-news.png");

    // A snapshot of another stock while the tab shows: its news replace the old ones.
    auto snapshot = std::make_unique<ov::Packet>(ov::kind::kStockSnapshot);
    snapshot->AddTag("SHCODE", u"000660");
    View().PushPacket(std::move(snapshot));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return news->Feed().Count() == 3; }, 20s));
    EXPECT_EQ(NewsRequests().back().Query("shcode"), "000660");
    EXPECT_EQ(news->Feed().Records()[0].GetTag("TIT").substr(0, 6), u"000660");

    // Its pop-out button opens a floating window each time, each in the view's pop-out list.
    const std::size_t before = View().Popouts().List().Snapshot().size();
    ovp::SendMessage(news->handle(), ov::WM_COMMAND, CNewsWnd::kPopout, 0);
    ovp::SendMessage(news->handle(), ov::WM_COMMAND, CNewsWnd::kPopout, 0);
    ASSERT_EQ(View().Popouts().List().Snapshot().size(), before + 2);
    std::vector<CPopNewsWnd*> floating;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<CPopNewsWnd*>(w); f && f->isVisible())
            floating.push_back(f);
    ASSERT_EQ(floating.size(), 2u);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return floating[0]->Panel().Feed().Count() == 3; }, 20s))
        << "picker " << floating[0]->Panel().CodePicker()->GetText().toStdString() << ", "
        << floating[0]->Panel().Feed().Count() << " records, last asked " << NewsRequests().back().target;
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        floating[0]->grab().save(QString::fromUtf8(dir) + "/news-floating-app.png");
    for (CPopNewsWnd* f : floating)
        ovp::SendMessage(f->handle(), ov::WM_COMMAND, CPopNewsWnd::kClose, 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return View().Popouts().List().Snapshot().size() == before; }));
    ovp::test::ServeFor(50ms);
}

TEST_F(NewsAndGroups, PlusOpensTheEditorWhoseApplyAndOkReachTheRelay)
{
    auto* list = dynamic_cast<COVWnd*>(View().PaneWidget(CChildView::Pane::StockList));
    ASSERT_TRUE(list);
    const std::size_t sentBefore = Relayed(3023).size();
    bool applied = false;
    QTimer::singleShot(0, [&] {
        CPopMYS* editor = nullptr;
        ASSERT_TRUE(ovp::test::ServeUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* e = dynamic_cast<CPopMYS*>(w); e && e->isVisible())
                    editor = e;
            return editor != nullptr && editor->UniverseList()->rowCount() > 0;
        }));
        // The first stock of the list into the first group, applied: the relay's echo becomes the
        // hub's groups while the editor stays open.
        editor->Universe().MakeCurrent(0);
        const std::u16string code = editor->Universe().CurrentStock()->GetTag("SHCODE");
        editor->Command(CPopMYS::kRegister);
        editor->Command(CPopMYS::kApply);
        applied = ovp::test::ServeUntil(
            [&] {
                const auto groups = app->Hub().Favorites();
                return !groups.empty() && groups[0].GetTag("SHCODES").find(code) != std::u16string::npos;
            },
            20s);
        if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
            editor->grab().save(QString::fromUtf8(dir) + "/watch-list-editor-app.png");
        editor->Command(CPopMYS::kOK);
    });
    ovp::SendMessage(list->handle(), ov::WM_COMMAND, COVWnd::kPlus, 0);
    EXPECT_TRUE(applied) << "the relay's echo did not replace the hub's groups";
    // "적용" sent once, "확인" once more (by the pane), both with the same text.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return Relayed(3023).size() == sentBefore + 2; }, 20s));
    const auto sent = Relayed(3023);
    EXPECT_EQ(sent[sentBefore], sent[sentBefore + 1]);
    EXPECT_NE(sent.back().find("<IDX>3009</IDX>"), std::string::npos);
}

}  // namespace
}  // namespace ovui
