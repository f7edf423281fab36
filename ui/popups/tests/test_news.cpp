// The news panel and the floating news window: the feed's rules as tables (a record's time, a body
// as HTML, the page text), the panel against ovsim's web server (paging keyed by the last DT and
// ended by a short page, the Referer, percent-encoded values, failed and stale replies, the boxes),
// and two floating windows in and out of the view's pop-out list.
#include <gtest/gtest.h>

#include <QWheelEvent>

#include "common/ui/CBitButton.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/net/DownloadLimits.h"
#include "platform/testing/MisbehavingHttpServer.h"
#include "platform/testing/OffscreenWindow.h"
#include "sim/web/NewsPages.h"
#include "sim/web/WebServer.h"
#include "ui/core/slots/PopoutList.h"
#include "ui/popups/CNewsWnd.h"
#include "ui/popups/CPopNewsWnd.h"
#include "ui/popups/NewsFeed.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;

TEST(NewsFeed, TimeBodyAndPageTexts)
{
    struct Dt {
        std::u16string dt;
        QString shown;
    };
    for (const Dt& c : {Dt{u"202612151530", "2026.12.15 15:30"}, Dt{u"20261215153059", "2026.12.15 15:30"},
                        Dt{u"2026121", "2026.12.1 :"}, Dt{u"", ".. :"}}) {
        SCOPED_TRACE(QString::fromStdU16String(c.dt).toStdString());
        EXPECT_EQ(NewsFeed::FormatDt(c.dt), c.shown);
    }

    const auto page = NewsFeed::ParsePage(u"junk<PKT><TIT>a 10%</TIT><DT>1</DT><BDY><b>x</b> & y\nline2</BDY></PKT>"
                                          u"\n--<PKT><TIT>b</TIT></PKT><PKT><TIT>cut");
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].GetTag("TIT"), u"a 10％");
    EXPECT_EQ(page[1].GetTag("TIT"), u"b");

    NewsFeed feed("http://127.0.0.1:1/x/y?z");
    EXPECT_EQ(feed.Origin(), "http://127.0.0.1:1");
    EXPECT_TRUE(feed.BodyHtml(0).contains(QStringLiteral("해당종목에 대한 뉴스가 없습니다.")));
    ovp::HttpResponse reply{.ok = true,
                            .status = 200,
                            .contentLength = -1,
                            .received = 0,
                            .body = "<PKT><BDY><b>x</b> & \"y\"\nline2</BDY></PKT>",
                            .failure = ovp::DownloadFailure::None,
                            .error = {}};
    const auto r = feed.Ask(u"", u"N", true);
    EXPECT_TRUE(r.url.toString().contains(QStringLiteral("shcode=ALL")));
    EXPECT_EQ(r.headers, QStringLiteral("Referer: http://127.0.0.1:1\r\n"));
    ASSERT_EQ(feed.Finish(r.generation, reply), NewsFeed::Outcome::Taken);
    // The tags show as text, the line break as a break.
    EXPECT_EQ(feed.BodyHtml(0), QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; \"y\"<br>line2"));
    EXPECT_TRUE(feed.BodyHtml(1).contains(QStringLiteral("<table")));
}

std::shared_ptr<const ov::Packet> Stock(const char16_t* code, const char16_t* name)
{
    auto p = std::make_shared<ov::Packet>(ov::kind::kPlain);
    p->AddTag("SHCODE", code);
    p->AddTag("HNAME", name);
    p->AddTagInt64("MARKET", 1);
    return p;
}

std::vector<NewsRecord> Records(const std::string& tag, int count)
{
    std::vector<NewsRecord> out;
    for (int i = 0; i < count; ++i)
        out.push_back({tag + " " + std::to_string(i), std::to_string(202612151000LL - i), "body " + std::to_string(i)});
    return out;
}

class News : public ::testing::Test {
protected:
    void SetUp() override
    {
        web = std::make_unique<WebServer>(WebOptions{});
        pages = std::make_unique<NewsPages>(*web);
    }
    NewsHost Link()
    {
        NewsHost link;
        link.server = QString::fromStdString(web->Origin()) + "/";
        link.currentCode = [this] { return code; };
        link.findStock = [](const std::u16string& c) {
            return c == u"005930" ? Stock(u"005930", u"삼성전자") : nullptr;
        };
        link.stocks = [] { return std::vector{Stock(u"005930", u"삼성전자")}; };
        link.browser = false;
        return link;
    }
    std::vector<WebServer::Request> NewsRequests() const
    {
        std::vector<WebServer::Request> out;
        for (const auto& r : web->Requests())
            if (r.path == "/ajax.php")
                out.push_back(r);
        return out;
    }
    bool WaitRequests(std::size_t n, CNewsWnd& panel)
    {
        return ovp::test::ServeUntil([&] { return NewsRequests().size() >= n && !panel.Feed().Busy(); }, 10s);
    }
    // Scrolls the list to its end as the wheel does.
    static void WheelToEnd(CNewsWnd& panel)
    {
        panel.List().repaint();
        QScrollBar* bar = panel.List().ScrollBar();
        bar->setValue(bar->maximum());
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(&panel.List(), &wheel);
    }

    std::unique_ptr<WebServer> web;
    std::unique_ptr<NewsPages> pages;
    std::u16string code = u"005930";
};

// A body's markup is shown as the text it is, never obeyed.
TEST_F(News, ABodysMarkupIsShownAsText)
{
    pages->SetRecords("005930", {{"제목", "202612151000", "둘째 줄 <b>강조</b> & 끝"}});
    ovp::test::Offscreen<CNewsWnd> panel(Link(), nullptr);
    panel->resize(600, 400);
    panel->RequestNews(u"N", true);
    ASSERT_TRUE(WaitRequests(1, *panel));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return panel->BodyHtml().contains("둘째 줄"); }));
    EXPECT_TRUE(panel->BodyHtml().contains("&lt;b&gt;강조&lt;/b&gt; &amp; 끝"));
}

TEST_F(News, PagesFollowTheLastDtUntilAShortPageWithTheReferer)
{
    ovp::test::Offscreen<CNewsWnd> panel(Link(), nullptr);
    panel->resize(600, 400);
    panel->RequestNews(u"N", true);
    ASSERT_TRUE(WaitRequests(1, *panel));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return panel->BodyHtml().contains("005930 관련 1번째"); }));
    auto requests = NewsRequests();
    EXPECT_EQ(requests[0].Query("shcode"), "005930");
    EXPECT_EQ(requests[0].Query("dt"), "N");
    EXPECT_EQ(requests[0].Query("aid"), "nws-lst");
    EXPECT_EQ(requests[0].Header("Referer"), web->Origin());
    EXPECT_EQ(panel->Feed().Count(), 100);
    EXPECT_TRUE(panel->BodyHtml().contains("늘었고"));
    // '%' as the full-width sign.
    EXPECT_EQ(panel->Feed().Records()[0].GetTag("TIT"), u"005930 소식 1: 거래량 10％ 증가");

    // The end of the list asks for the page after the last record's DT, which is appended.
    const std::string lastDt = QString::fromStdU16String(panel->Feed().LastDt()).toStdString();
    WheelToEnd(*panel);
    ASSERT_TRUE(WaitRequests(2, *panel));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return panel->Feed().Count() == 137; }));
    EXPECT_EQ(NewsRequests()[1].Query("dt"), lastDt);
    // 137 is no whole number of pages: the end asks nothing more.
    WheelToEnd(*panel);
    ovp::test::ServeFor(200ms);
    EXPECT_EQ(NewsRequests().size(), 2u);

    // A click on a row shows its body; the list keeps its range at 0 with few records.
    code = u"000660";
    panel->RequestNews(u"N", true);
    ASSERT_TRUE(WaitRequests(3, *panel));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return panel->Feed().Count() == 3; }));
    panel->resize(600, 800);
    panel->List().repaint();
    EXPECT_EQ(panel->List().ScrollBar()->maximum(), 0);
    EXPECT_EQ(panel->List().RangeMax(), 0);
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 30), QPointF(10, 30), Qt::LeftButton, Qt::LeftButton,
                          {});
        QCoreApplication::sendEvent(&panel->List(), &press);
    }
    EXPECT_EQ(panel->List().selected, 1);
    EXPECT_TRUE(panel->BodyHtml().contains("000660 관련 2번째"));
    QImage shot = panel.Grab();
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        shot.save(QString::fromUtf8(dir) + "/news-panel.png");
}

TEST_F(News, FailedRepliesChangeNothingAndAStaleReplyIsDropped)
{
    ovp::test::Offscreen<CNewsWnd> panel(Link(), nullptr);
    panel->resize(600, 400);
    struct Case {
        const char* what;
        WebFaults faults;
        int count;  // records after the reply
    };
    std::size_t asked = 0;
    auto faults = [](int status, bool cut, bool noLength) {
        WebFaults f;
        f.status = status;
        f.truncatedBody = cut;
        f.noContentLength = noLength;
        return f;
    };
    for (const Case& c :
         {Case{"status 500", faults(500, false, false), 0}, Case{"cut short", faults(0, true, false), 0},
          Case{"no length", faults(0, false, true), 100}, Case{"whole", faults(0, false, false), 100}}) {
        SCOPED_TRACE(c.what);
        web->SetFaults(c.faults);
        panel->RequestNews(u"N", true);
        ASSERT_TRUE(WaitRequests(++asked, *panel));
        ovp::test::ServeFor(50ms);
        EXPECT_EQ(panel->Feed().Count(), c.count);
    }
    // The first stock's reply arrives after the switch to the second: only the second's are listed.
    web->SetFaults({});
    pages->SetRecords("111111", Records("old", 100));
    pages->SetRecords("222222", Records("new", 40));
    WebFaults slow;
    slow.delay = 300ms;
    web->SetFaults(slow);
    code = u"111111";
    panel->RequestNews(u"N", true);
    code = u"222222";
    panel->RequestNews(u"N", true);
    ASSERT_TRUE(WaitRequests(asked + 2, *panel));
    ovp::test::ServeFor(100ms);
    ASSERT_EQ(panel->Feed().Count(), 40);
    for (const auto& r : panel->Feed().Records())
        EXPECT_TRUE(r.GetTag("TIT").starts_with(u"new")) << QString::fromStdU16String(r.GetTag("TIT")).toStdString();
}

// A news server that stalls, sends without end, announces a huge page, trickles or cuts the page
// short: each page ends within its time-out, holds no more than its cap, and the list says it
// could not be had; the next page that comes takes the word away.
TEST_F(News, AMisbehavingServerEndsThePageWithinItsLimitsAndTheListSaysSo)
{
    using F = ovp::test::MisbehavingHttpServer::Fault;
    ovp::test::MisbehavingHttpServer bad(300ms);
    ovp::SetLimitsFor(ovp::DownloadKind::NewsPage, {256 * 1024, 700ms, 2500ms});
    NewsHost link = Link();
    link.server = QString::fromStdString(bad.Origin()) + "/";
    ovp::test::Offscreen<CNewsWnd> panel(link, nullptr);
    panel->resize(600, 400);
    for (F fault : {F::Stall, F::Endless, F::Huge, F::Trickle, F::Cut}) {
        SCOPED_TRACE(ovp::test::MisbehavingHttpServer::Path(fault));
        bad.SetFaultForAnyPath(fault);
        const auto begin = std::chrono::steady_clock::now();
        panel->RequestNews(u"N", true);
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return !panel->Feed().Busy(); }, 20s));
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 2500ms + 7500ms);
        EXPECT_EQ(panel->Feed().Count(), 0);
        EXPECT_EQ(panel->Notice(), QStringLiteral("뉴스를 받지 못했습니다. 잠시 후 다시 시도해 주십시오."));
        EXPECT_TRUE(ovp::test::ServeUntil([&] { return bad.open() == 0; }, 10s)) << "the connection is let go";
    }
    EXPECT_LT(bad.bytesSent(), 32ll << 20);
    ovp::ResetDownloadLimits();
}

TEST_F(News, BoxesPickersAndEncodedValues)
{
    ovp::test::Offscreen<CNewsWnd> panel(Link(), nullptr);
    panel->resize(600, 400);
    // With 전체뉴스 ticked a stock changes nothing; 종목뉴스 then asks that stock's news.
    ovp::SendMessage(panel->handle(), ov::WM_COMMAND, CNewsWnd::kAllNews, 0);
    ASSERT_TRUE(WaitRequests(1, *panel));
    EXPECT_EQ(NewsRequests()[0].Query("shcode"), "ALL");
    EXPECT_FALSE(panel->Box(CNewsWnd::kStockNews)->GetCheck());
    code = u"000660";
    ovp::Post<ov::grid::UmSelectStock>(
        panel->handle(), 0,
        std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{Stock(u"000660", u"SK하이닉스"), nullptr, 0}));
    ovp::test::ServeFor(200ms);
    EXPECT_EQ(NewsRequests().size(), 1u);
    ovp::SendMessage(panel->handle(), ov::WM_COMMAND, CNewsWnd::kStockNews, 0);
    ASSERT_TRUE(WaitRequests(2, *panel));
    EXPECT_EQ(NewsRequests()[1].Query("shcode"), "000660");
    EXPECT_TRUE(panel->Box(CNewsWnd::kStockNews)->GetCheck());
    EXPECT_FALSE(panel->Box(CNewsWnd::kAllNews)->GetCheck());

    // In pop-out mode the code picker's text is the code, sent as one value whatever it holds.
    ovp::test::Offscreen<CNewsWnd> popped(Link(), nullptr);
    code.clear();  // no current stock: nothing asked
    popped->SetPopupMode();
    ovp::test::ServeFor(100ms);
    EXPECT_EQ(NewsRequests().size(), 2u);
    EXPECT_TRUE(popped->CodePicker()->GetText().isEmpty());
    popped->CodePicker()->Edit()->setText(QStringLiteral("00&dt=1 #"));
    popped->RequestNews(u"N", true);
    ASSERT_TRUE(WaitRequests(3, *popped));
    EXPECT_EQ(NewsRequests()[2].Query("shcode"), "00&dt=1 #");
    EXPECT_EQ(NewsRequests()[2].Query("dt"), "N");
    // A stock chosen fills both pickers.
    popped->SelectStock(Stock(u"005930", u"삼성전자"));
    EXPECT_EQ(popped->CodePicker()->GetText(), "005930");
    EXPECT_EQ(popped->NamePicker()->GetText(), "삼성전자");
    ASSERT_TRUE(WaitRequests(4, *popped));
    EXPECT_EQ(NewsRequests()[3].Query("shcode"), "005930");
}

TEST_F(News, FloatingWindowsJoinAndLeaveThePopoutListEachWithItsOwnPanel)
{
    ovp::test::OffscreenApp();
    PopoutList list;
    std::vector<CPopNewsWnd*> closed;
    auto onClosed = [&](CPopNewsWnd* w) { closed.push_back(w); };
    auto first = std::make_unique<CPopNewsWnd>(Link(), &list, onClosed);
    auto second = std::make_unique<CPopNewsWnd>(Link(), &list, onClosed);
    first->show();
    second->show();
    ASSERT_EQ(list.Snapshot().size(), 2u);
    EXPECT_EQ(list.Snapshot()[0]->ClassName(), kPopoutNewsClass);
    EXPECT_EQ(first->windowTitle(), "OV뉴스");
    // Each opens on the view's stock in its own panel.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return NewsRequests().size() == 2; }));
    EXPECT_EQ(first->Panel().CodePicker()->GetText(), "005930");
    EXPECT_NE(&first->Panel(), &second->Panel());
    // The view's new stock reaches the panel through the window.
    ovp::Post<ov::grid::UmSelectStock>(
        second->handle(), 0,
        std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{Stock(u"000660", u"SK하이닉스"), nullptr, 0}));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return second->Panel().CodePicker()->GetText() == "000660"; }));
    EXPECT_EQ(first->Panel().CodePicker()->GetText(), "005930");

    // Layout: caption buttons from the right, the panel between caption and footer.
    first->resize(974, 720);
    EXPECT_EQ(first->Panel().geometry(), QRect(0, 25, 974, 675));
    EXPECT_EQ(first->Button(CPopNewsWnd::kClose)->geometry().right(), 973);
    const QImage shot = first->grab().toImage();
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        shot.save(QString::fromUtf8(dir) + "/news-floating.png");
    // Placement on a small desktop.
    EXPECT_EQ(CPopNewsWnd::Placement(QRect(0, 0, 800, 600)), QRect(0, 0, 800, 550));
    EXPECT_EQ(CPopNewsWnd::Placement(QRect(0, 0, 1920, 1080)), QRect(473, 180, 974, 720));

    // The close button closes it: out of the list, its owner told.
    ovp::SendMessage(first->handle(), ov::WM_COMMAND, CPopNewsWnd::kClose, 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return closed.size() == 1; }));
    EXPECT_EQ(closed[0], first.get());
    ASSERT_EQ(list.Snapshot().size(), 1u);
    EXPECT_EQ(list.Snapshot()[0]->Window(), second->handle());
    second.reset();
    EXPECT_TRUE(list.Snapshot().empty());
}

}  // namespace
}  // namespace ovui
