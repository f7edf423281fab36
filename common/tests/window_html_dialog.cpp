// The HTML dialog against ovsim's web server: a page of the service's origin reads the dialog's
// packet and its command 27 reaches the main view; a page of another origin, of a look-alike
// address or behind a userinfo trick gets nothing; Cancel, OKSEC and the modeless commands; and
// the name dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "common/ui/CDlgNm.h"
#include "common/ui/html/COVDlg.h"
#include "platform/clock/Clock.h"
#include "platform/html/WebOrigin.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/HtmlPanel.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/testing/ScriptedDialogService.h"
#include "platform/text/Codepage.h"
#include "sim/market/MarketModel.h"
#include "sim/web/MarketPages.h"
#include "sim/web/WebServer.h"

// Chromium frees some objects through a base pointer of another size (a new/delete type mismatch
// in code that is not ours); only that check is off, as in the HTML view's own test.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

namespace ov {
namespace {
using namespace std::chrono_literals;

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

void SaveShot(const QImage& image, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

// The main window and the main view in one: records what the dialog tells them.
class MainFake : public ovp::WidgetWindow {
public:
    MainFake() : ovp::WidgetWindow(COVDlg::kMainWindowTitle, "CMainFrame") {}
    std::vector<std::u16string> pagePackets;  // UM_PACKET 1000
    std::vector<ovp::WPARAM> copyCodes;
    int opened = 0, closed = 0, closes = 0;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(msg, w, l)
            .On<UmDialogPacket>([this](ovp::WPARAM wp, std::unique_ptr<Packet> p) {
                if (wp == kPageCommandPacket)
                    pagePackets.push_back(p->GetText());
            })
            .OnValue(link::UM_POPUP_OPENED, [this](ovp::WPARAM, ovp::LPARAM) { ++opened; })
            .OnValue(link::UM_POPUP_CLOSED, [this](ovp::WPARAM, ovp::LPARAM) { ++closed; })
            .OnValue(ovp::WM_CLOSE, [this](ovp::WPARAM, ovp::LPARAM) { ++closes; })
            .On<ovp::CopyDataMessage>([this](ovp::WPARAM, const ovp::COPYDATASTRUCT& cd) {
                copyCodes.push_back(cd.dwData);
                return ovp::LRESULT(1);
            })
            .Or([&] { return WidgetWindow::WindowProc(msg, w, l); });
    }
};

std::filesystem::path WebData()
{
    return std::filesystem::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/web";
}

bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s)
{
    return ovp::test::ServeUntil(done, limit);
}

// Runs a script in the dialog's page and waits for its answer.
QString Eval(COVDlg& dlg, const QString& script)
{
    std::optional<QString> answer;
    static_cast<QWebEngineView*>(dlg.View().view())->page()->runJavaScript(script, [&](const QVariant& v) {
        answer = v.toString();
    });
    EXPECT_TRUE(Until([&] { return answer.has_value(); }, 20s)) << script.toStdString();
    return answer.value_or(QString());
}

// Waits until the closing-price search page stands in the dialog and its script ran.
bool SearchPageReady(COVDlg& dlg)
{
    return Until([&] {
        return dlg.View().url().path() == QLatin1String("/closing/search.html") &&
               !Eval(dlg, Q("(document.getElementById('who')||{}).textContent||''")).isEmpty();
    });
}

Packet SearchPacket(const std::string& url)
{
    Packet p(ov::kind::kPlain);
    p.AddTag("XX", u"100");
    p.AddTag("YY", u"100");
    p.AddTag("DLGTIT", u"종가검색기");
    p.AddTag("WW", u"900");
    p.AddTag("HH", u"400");
    p.AddTag("CMSG", u"-");
    p.AddTag("OVSEQ", u"1234");
    p.AddTag("URL", ovp::Utf8ToUtf16(url));
    return p;
}

class HtmlDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovp::test::OffscreenApp();
        web = std::make_unique<WebServer>(WebOptions{.dataFolder = WebData()});
        other = std::make_unique<WebServer>(WebOptions{.dataFolder = WebData()});
        // The service's market pages, on a market that has traded a while.
        for (int i = 0; i < 3000; ++i)
            model.Step();
        marketPages = std::make_unique<MarketPages>(*web, model);
    }
    void TearDown() override { marketPages.reset(); }
    COVDlg::Links LinksTo(const std::string& serviceAddress)
    {
        COVDlg::Links l;
        l.mainWindow = main->handle();
        l.mainView = main->handle();
        l.sendToRelay = [this](const Packet& p) {
            relaySent.push_back(p.GetText());
            return int(p.GetText().size());
        };
        l.endEngine = [this] { ++engineEnds; };
        l.serviceAddress = QString::fromStdString(serviceAddress);
        return l;
    }
    MarketModel model{MarketConfig{.seed = 7, .stocks = 60, .rate = 20}};
    std::unique_ptr<WebServer> web, other;
    std::unique_ptr<MarketPages> marketPages;
    ovp::test::Offscreen<MainFake> main;
    std::vector<std::u16string> relaySent;
    int engineEnds = 0;
};

TEST_F(HtmlDialog, PageOfTheServiceOriginReadsThePacketAndItsCommand27ReachesTheMainView)
{
    COVDlg dlg(COVDlg::kTemplateResizable, COVDlg::kPageLoader, nullptr, LinksTo(web->Origin() + "/"));
    Packet p = SearchPacket(web->Origin() + "/closing/search.html");
    ASSERT_TRUE(dlg.CreateModeless(&p, true));
    EXPECT_TRUE(Until([&] { return main->opened == 1; }));
    EXPECT_EQ(dlg.windowTitle(), Q("종가검색기"));
    EXPECT_EQ(dlg.geometry(), QRect(100, 100, 900, 400));
    ASSERT_TRUE(SearchPageReady(dlg));
    EXPECT_EQ(Eval(dlg, Q("document.getElementById('who').textContent")), Q("회원번호 1234"));
    // Its rows are the market's most traded stocks at their prices now.
    const std::string quotes = MarketPages::QuotesJson(model, "volume", 20);
    const std::size_t codeAt = quotes.find("\"code\":\"") + 8, priceAt = quotes.find("\"price\":") + 8;
    const QString firstCode = Q(quotes.substr(codeAt, 6).c_str());
    const QString firstPrice = Q(quotes.substr(priceAt, quotes.find(',', priceAt) - priceAt).c_str());
    ASSERT_TRUE(Until(
        [&] { return Eval(dlg, Q("String(document.querySelectorAll('button[data-code]').length)")) == Q("20"); }));
    EXPECT_EQ(Eval(dlg, Q("String(OV.callPacket().indexOf('<OVSEQ>1234</OVSEQ>') > 0)")), Q("true"));
    EXPECT_EQ(Eval(dlg, Q("OV.callValue('missing') + '|' + OV.callValue('DLGTIT')")), Q("|종가검색기"));

    Eval(dlg, Q("document.querySelector('button[data-code]').click(), 'ok'"));
    ASSERT_TRUE(Until([&] { return main->pagePackets.size() == 1; }, 20s));
    const Packet got{std::u16string_view(main->pagePackets[0])};
    EXPECT_EQ(got.GetGBN(), kind::kPageCommand);
    EXPECT_EQ(got.GetTagInt64("CMD", 0), 27);
    const QString text = QString::fromStdU16String(main->pagePackets[0]);
    EXPECT_EQ(COVDlg::TagValue(text, Q("종목코드")), firstCode);
    EXPECT_EQ(COVDlg::TagValue(text, Q("현재가")), firstPrice);
    EXPECT_TRUE(dlg.isVisible()) << "command 27 leaves the dialog open";
    QImage shot;
    Until(
        [&] {
            shot = dlg.grab().toImage();
            return shot.pixelColor(5, 5) == QColor(64, 64, 64);
        },
        10s);
    SaveShot(shot, "html_dialog_closing_search");

    // The loader followed the packet's URL on the service: the page and its script were asked for.
    const auto asked = web->Requests();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](auto& r) { return r.target == "/closing/search.html"; }));
}

// The program's calendar page goes at once to the service's calendar with the packet's month.
TEST_F(HtmlDialog, CalendarPageOpensTheServicesCalendarOfThePacketsMonth)
{
    COVDlg dlg(COVDlg::kTemplateCaption, COVDlg::kPageCalendar, nullptr, LinksTo(web->Origin() + "/"));
    Packet p(ov::kind::kPlain);
    p.AddTag("XX", u"100");
    p.AddTag("YY", u"100");
    p.AddTag("DLGTIT", u"재료달력");
    p.AddTag("WW", u"700");
    p.AddTag("HH", u"420");
    p.AddTag("OVSEQ", u"1234");
    // Korean tag names, as the view writes them.
    p.SetText(p.GetText().substr(0, p.GetText().size() - 6) + u"<년>2026</년><월>12</월></PKT>");
    ASSERT_TRUE(dlg.CreateModeless(&p, true));
    ASSERT_TRUE(Until([&] {
        return dlg.View().url().path() == QLatin1String("/calendar/index.html") &&
               Eval(dlg, Q("(document.getElementById('head')||{}).textContent||''")) == Q("재료달력 2026년 12월");
    }));
    EXPECT_EQ(dlg.View().url().query(), Q("year=2026&month=12&mbrno=1234"));
    // The page is drawn a little after its script ran: its dark heading band shows when it is.
    QImage shot;
    Until(
        [&] {
            shot = dlg.grab().toImage();
            return shot.pixelColor(5, 5) == QColor(64, 64, 64);
        },
        10s);
    SaveShot(shot, "html_dialog_calendar");
}

TEST_F(HtmlDialog, PagesOfOtherOriginsGetNoCalls)
{
    const std::string service = web->Origin() + "/";
    const std::string port = std::to_string(web->Port());
    const std::string otherPort = std::to_string(other->Port());
    // Pages that load (each page's script then tries the calls).
    const std::string loaded[] = {
        other->Origin() + "/closing/search.html",                                         // another port
        "http://localhost:" + port + "/closing/search.html",                              // another host name
        "http://127.0.0.1:" + port + "@127.0.0.1:" + otherPort + "/closing/search.html",  // userinfo trick
    };
    for (const std::string& url : loaded) {
        SCOPED_TRACE(url);
        COVDlg dlg(COVDlg::kTemplateResizable, COVDlg::kPageLoader, nullptr, LinksTo(service));
        Packet p = SearchPacket(url);
        ASSERT_TRUE(dlg.CreateModeless(&p, true));
        ASSERT_TRUE(SearchPageReady(dlg));
        EXPECT_NE(ovp::WebOrigin(dlg.View().url()), dlg.ServiceOrigin());
        EXPECT_EQ(Eval(dlg, Q("document.getElementById('who').textContent")), Q("회원번호 -"));
        EXPECT_EQ(Eval(dlg, Q("String(OV.bridged())")), Q("false"));
        // Even a page that talks to the channel itself is dropped in the program.
        Eval(dlg, Q("document.querySelector('button[data-code=\"005930\"]').click(), 'ok'"));
        ovp::test::ServeFor(300ms);
        EXPECT_TRUE(main->pagePackets.empty());
    }
    // Addresses that only look like the service's: the origin the calls are compared on differs.
    const std::string lookAlikes[] = {
        "http://127.0.0.1:" + port + ".evil/closing/search.html",
        "http://127.0.0.1:" + port + "@evil.example/closing/search.html",
        "https://127.0.0.1:" + port + "/closing/search.html",
        "http://127.0.0.1.evil.example:" + port + "/closing/search.html",
        "http://127.0.0.1:" + port + "0/closing/search.html",
    };
    COVDlg probe(COVDlg::kTemplateResizable, COVDlg::kPageLoader, nullptr, LinksTo(service));
    for (const std::string& url : lookAlikes)
        EXPECT_NE(ovp::WebOrigin(QUrl(QString::fromStdString(url))), probe.ServiceOrigin()) << url;
    EXPECT_EQ(ovp::WebOrigin(QUrl(QString::fromStdString(web->Origin() + "/x/../closing/search.html"))),
              probe.ServiceOrigin());
}

TEST_F(HtmlDialog, ModelessCommandsAnswerTheRelayAndClose)
{
    COVDlg dlg(COVDlg::kTemplateNoCaption, COVDlg::kPageLoader, nullptr, LinksTo(web->Origin()));
    Packet p(ov::kind::kPlain);
    p.AddTag("DLGTIT", u"동의창");
    p.AddTag("WW", u"800");
    p.AddTag("HH", u"602");
    p.AddTag("URL", ovp::Utf8ToUtf16(web->Origin() + "/bc_agree.aspx?mbrno=1234&evt_seq=7"));
    ASSERT_TRUE(dlg.CreateModeless(&p, true));
    ASSERT_TRUE(Until([&] {
        return dlg.View().url().path() == QLatin1String("/bc_agree.aspx") &&
               Eval(dlg, Q("String(typeof OV !== 'undefined' && OV.bridged())")) == Q("true");
    }));
    Eval(dlg, Q("document.getElementById('agree').click(), 'ok'"));
    ASSERT_TRUE(Until([&] { return main->closed == 1; }, 20s));
    ASSERT_EQ(relaySent.size(), 1u);
    EXPECT_EQ(relaySent[0], u"<PKT><GBN>8007</GBN></PKT>");
    EXPECT_FALSE(dlg.isVisible());
}

// The modal dialog's Cancel (ESC): CMSG empty stays, "-" ends with 2, a question ends only on Yes.
TEST_F(HtmlDialog, CancelFollowsCmsg)
{
    ovp::ScriptedDialogService boxes;
    ovp::SetDialogServiceForTesting(&boxes);
    struct Case {
        const char16_t* cmsg;
        std::optional<int> answer;  // of the question
        int expected;               // 0: still open after ESC
    } cases[] = {{u"", {}, 0}, {u"-", {}, 2}, {u"창을 닫을까요?", ovp::IDYES, 2}, {u"창을 닫을까요?", ovp::IDNO, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.cmsg).toStdString());
        if (c.answer)
            boxes.answerMessageBox(*c.answer);
        COVDlg dlg(COVDlg::kTemplateCaption, COVDlg::kPageLoader, nullptr, LinksTo(web->Origin()));
        Packet p(ov::kind::kPlain);
        p.AddTag("CMSG", c.cmsg);
        int result = -1;
        bool stillOpen = false;
        QTimer::singleShot(0, [&] {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QKeyEvent escUp(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dlg, &esc);
            QApplication::sendEvent(&dlg, &escUp);
            ovp::test::ServeFor(50ms);
            stillOpen = dlg.isVisible();
            if (stillOpen) {
                QMetaObject::invokeMethod(
                    &dlg, [&] { dlg.JSPacket(Q("<PKT><GBN>1000</GBN><CMD>30</CMD></PKT>")); }, Qt::QueuedConnection);
            }
        });
        result = dlg.DoModalPacket(&p);
        EXPECT_EQ(result, 2);
        EXPECT_EQ(stillOpen, c.expected == 0);
    }
    EXPECT_EQ(boxes.unanswered(), 0);
    ovp::SetDialogServiceForTesting(nullptr);
}

TEST_F(HtmlDialog, OkSecClosesWithOkOnTheClockAndCloseEndsTheEngine)
{
    ovp::ManualClock clock;
    ovp::SetClockForTesting(&clock);
    {
        COVDlg dlg(COVDlg::kTemplateCaption, COVDlg::kPageLoader, nullptr, LinksTo(web->Origin()));
        Packet p(ov::kind::kPlain);
        p.AddTag("OKSEC", u"5");
        bool openAt4s = false;
        QTimer::singleShot(0, [&] {
            clock.advance(4s);
            ovp::test::ServeFor(50ms);
            openAt4s = dlg.isVisible();
            clock.advance(1s);
        });
        EXPECT_EQ(dlg.DoModalPacket(&p), 1);
        EXPECT_TRUE(openAt4s);
    }
    {
        // No placement tags: the template's size stays. Closing the window ends the engine.
        COVDlg dlg(COVDlg::kTemplateCaption, COVDlg::kPageLoader, nullptr, LinksTo(web->Origin()));
        Packet p(ov::kind::kPlain);
        p.AddTag("OKSEC", u"0");
        QTimer::singleShot(0, [&] {
            clock.advance(60s);
            ovp::test::ServeFor(50ms);
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(dlg.size(), QSize(464, 284));
            ovp::PostMessage(dlg.handle(), ovp::WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(dlg.DoModalPacket(&p), 2);
        EXPECT_EQ(engineEnds, 1);
    }
    ovp::SetClockForTesting(nullptr);
}

// The command table on a modal dialog, as a page sends it: 29 reaches the main window as
// copy-data 2152; 28 ends with OK and closes the main window; unknown or malformed do nothing.
TEST_F(HtmlDialog, PageCommandsOfAModalDialog)
{
    ASSERT_TRUE(main->Publish());
    COVDlg dlg(COVDlg::kTemplateCaption, COVDlg::kPageLoader, nullptr, LinksTo(web->Origin()));
    Packet p(ov::kind::kPlain);
    QTimer::singleShot(0, [&] {
        for (const char* text :
             {"<PKT><GBN>1000</GBN><CMD>29</CMD></PKT>", "<PKT><GBN>1000</GBN><CMD>99</CMD></PKT>",
              "<PKT><GBN>1000</GBN><CMD>x</CMD>", "no packet", "<PKT><GBN>1000</GBN><CMD>110</CMD></PKT>"})
            dlg.JSPacket(QString::fromUtf8(text));
        ovp::test::ServeFor(50ms);
        EXPECT_TRUE(dlg.isVisible());
        dlg.JSPacket(Q("<PKT><GBN>1000</GBN><CMD>28</CMD></PKT>"));
    });
    EXPECT_EQ(dlg.DoModalPacket(&p), 1);
    EXPECT_TRUE(Until([&] { return main->closes == 1; }, 5s));
    EXPECT_EQ(main->copyCodes, (std::vector<ovp::WPARAM>{2152}));
    EXPECT_TRUE(main->pagePackets.empty());
    EXPECT_EQ(main->opened, 0) << "a modal dialog is not announced";
}

// The dialog made by name: the caption template and the default page, which carries the bundled
// Ext library before the program's script. 100 ms after the start the page's script errors (a
// call the dialog does not have) go silent: counted, not reported.
TEST_F(HtmlDialog, TheDefaultDialogCarriesTheScriptsAndItsScriptErrorsGoSilent)
{
    ovp::ManualClock clock;
    ovp::SetClockForTesting(&clock);
    {
        COVDlg dlg;
        EXPECT_EQ(dlg.size(), QSize(464, 284));
        Packet p(ov::kind::kPlain);
        p.AddTag("DLGTIT", u"기본 대화상자");
        ASSERT_TRUE(dlg.CreateModeless(&p, true));
        EXPECT_EQ(dlg.windowTitle(), Q("기본 대화상자"));
        ASSERT_TRUE(Until([&] {
            return dlg.View().url().path() == QLatin1String("/329.html") &&
                   Eval(dlg, Q("typeof OVPacket")) == QLatin1String("function");
        })) << dlg.View().url().toString().toStdString();
        EXPECT_EQ(Eval(dlg, Q("Ext.fly(document.body).setStyle('color', 'red').dom.style.color + ' ' + "
                              "Ext.select('script').getCount() + ' ' + Ext.isEmpty('')")),
                  Q("red 2 true"));
        EXPECT_EQ(Eval(dlg, Q("CallValue('DLGTIT')")), Q("기본 대화상자"));
        EXPECT_FALSE(dlg.View().isSilent());
        clock.advance(100ms);
        EXPECT_TRUE(Until([&] { return dlg.View().isSilent(); }, 5s));
        Eval(dlg, Q("setTimeout(function () { window.external.NoSuchCall(); }, 0); 'armed'"));
        EXPECT_TRUE(Until([&] { return dlg.View().silencedScriptErrors() == 1; }, 10s));
        SaveShot(dlg.grab().toImage(), "html_default_dialog");
    }
    ovp::SetClockForTesting(nullptr);
}

TEST_F(HtmlDialog, WithoutPacketTheCallsAnswerEmptyText)
{
    COVDlg dlg(COVDlg::kTemplateCaption, COVDlg::kPageLoader, nullptr, LinksTo(web->Origin()));
    EXPECT_EQ(dlg.CallPacket(), QString());
    EXPECT_EQ(dlg.CallValue(Q("URL")), QString());
    EXPECT_EQ(COVDlg::TagValue(Q("<PKT><A>1</A><년>2026</년></PKT>"), Q("년")), Q("2026"));
    EXPECT_EQ(COVDlg::TagValue(Q("<PKT><A>1</A></PKT>"), Q("B"), Q("d")), Q("d"));
    EXPECT_EQ(COVDlg::TagValue(Q("<PKT></A><A>1</PKT>"), Q("A"), Q("d")), QString());
}

// A page that cannot be had is never the web engine's error page: the dialog shows the program's
// own message with 닫기, which ends it (a modeless dialog closes and says so, a modal one ends as
// Cancel does, also on Enter).
TEST_F(HtmlDialog, APageThatCannotBeHadShowsTheProgramsMessageWithACloseButton)
{
    std::uint16_t gone = 0;  // a port nothing listens on any more
    {
        WebServer w(WebOptions{.dataFolder = WebData()});
        gone = w.Port();
    }
    WebFaults failing;
    failing.status = 500;
    other->SetFaults(failing);
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"no such page", web->Origin() + "/no-such-board.html"},
        {"a server error", other->Origin() + "/board.html"},
        {"no server", "http://127.0.0.1:" + std::to_string(gone) + "/board.html"},
    };
    const auto message = [](COVDlg& dlg) -> QPushButton* {
        QWidget* shown = dlg.UnreachableMessage();
        if (!shown || !shown->isVisible() || dlg.View().isVisible())
            return nullptr;
        for (QLabel* label : shown->findChildren<QLabel*>())
            if (label->text() == Q("페이지를 열 수 없습니다."))
                for (QPushButton* button : shown->findChildren<QPushButton*>())
                    if (button->text() == Q("닫기"))
                        return button;
        return nullptr;
    };
    int closed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COVDlg dlg(COVDlg::kTemplateResizable, COVDlg::kPageLoader, nullptr, LinksTo(web->Origin() + "/"));
        Packet p = SearchPacket(c.url);
        ASSERT_TRUE(dlg.CreateModeless(&p, true));
        ASSERT_TRUE(Until([&] { return message(dlg) != nullptr; }, 30s));
        EXPECT_EQ(dlg.windowTitle(), Q("종가검색기"));
        SaveShot(dlg.grab().toImage(), (std::string("html_dialog_unreachable_") + std::to_string(closed)).c_str());
        message(dlg)->click();
        ASSERT_TRUE(Until([&] { return main->closed == closed + 1; }, 10s));
        ++closed;
        EXPECT_FALSE(dlg.isVisible());
    }
    // A modal page: Enter on the message ends it as Cancel.
    COVDlg dlg(COVDlg::kTemplateCaption, COVDlg::kPageLoader, nullptr, LinksTo(web->Origin() + "/"));
    Packet p = SearchPacket(web->Origin() + "/no-such-notice.html");
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = Until([&] { return message(dlg) != nullptr; }, 30s);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(message(dlg) ? static_cast<QWidget*>(message(dlg)) : &dlg, &enter);
    });
    EXPECT_EQ(dlg.DoModalPacket(&p), 2);
    EXPECT_TRUE(shown);
}

TEST(NameDialog, EmptyStaysOpenTextIsWrittenCancelChangesNothing)
{
    ovp::test::OffscreenApp();
    {
        CDlgNm dlg;
        Packet p(ov::kind::kPlain);
        p.AddTag("TIT", u"그룹 이름");
        p.AddTag("PV", u"관심종목");
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(dlg.windowTitle(), Q("그룹 이름"));
            EXPECT_EQ(dlg.Edit()->text(), Q("관심종목"));
            dlg.Edit()->clear();
            dlg.OkButton()->click();
            stayedOpen = dlg.isVisible();
            dlg.Edit()->setText(Q("내 <종목>"));
            SaveShot(dlg.grab().toImage(), "name_dialog");
            dlg.OkButton()->click();
        });
        EXPECT_EQ(dlg.DoModalPacket(&p), 1);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(p.GetTag("V"), u"내 ＜종목＞");
    }
    {
        CDlgNm dlg;
        Packet p(ov::kind::kPlain);
        p.AddTag("PV", u"a");
        const std::u16string before = p.GetText();
        QTimer::singleShot(0, [&] {
            dlg.Edit()->setText(Q("b"));
            dlg.CancelButton()->click();
        });
        EXPECT_EQ(dlg.DoModalPacket(&p), 2);
        EXPECT_EQ(p.GetText(), before);
    }
}

TEST(NameDialog, OpensCentredOnTheWindowThatAsks)
{
    ovp::test::OffscreenApp();
    QWidget owner;
    owner.setGeometry(300, 200, 600, 400);
    owner.show();
    auto* inner = new QWidget(&owner);
    inner->setGeometry(10, 10, 50, 50);
    CDlgNm dlg(inner);
    Packet p(ov::kind::kPlain);
    QPoint centre;
    QTimer::singleShot(0, [&] {
        centre = dlg.frameGeometry().center();
        dlg.CancelButton()->click();
    });
    EXPECT_EQ(dlg.DoModalPacket(&p), 2);
    EXPECT_LE((centre - owner.frameGeometry().center()).manhattanLength(), 4);
}

}  // namespace
}  // namespace ov

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    ovp::HtmlPanel::prepareApplication();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
