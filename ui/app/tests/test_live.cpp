// The live broadcast in this process (offscreen), the program started as OV2 starts against
// ovsim's relay server in the test's process and the live-program stand-in in the program's
// folder: the relay's broadcast request starts the program by its absolute path, topmost, in the
// live layout, and its start and end are reported; the stop button ends it; a code from any
// other window is ignored; the start check after the notice request and the consent button follow
// the member's consent; withdrawing it ends the program; the supervision asks for the consent and
// restarts the program.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "common/link/CopyDataCodes.h"
#include "common/ui/ControlMessages.h"
#include "platform/dynlib/NativeName.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/process/ProcessControl.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"
#include "sim/relay/RelayServer.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/log/CLogWnd.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program's command line as the system holds it, arguments joined by blanks.
std::string CommandLine(pid_t pid)
{
    std::string text = ReadBytes("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : text)
        if (c == '\0')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

class Live : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovp::test::OffscreenApp();
        const fs::path bin = std::getenv("OV_BIN_DIR");
        folder = fs::weakly_canonical(bin / ".." / "ui-live-tmp" / std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::create_symlink(bin / "libOVCommDEC.so", folder / "libOVCommDEC.so");
        fs::create_symlink(bin / ovp::NativeProgramPath("OVELive.exe"), folder / ovp::NativeProgramPath("OVELive.exe"));
        ::setenv("OVELIVE_LOG", (folder / "ovelive.log").c_str(), 1);
        ::setenv("OV2_TEST_ANSWERS", "", 1);
        relay = new RelayServer(RelayOptions{});
        app = new COV2App(folder);
        ASSERT_TRUE(app->InitInstance({"127.0.0.1", std::to_string(relay->Port()), "1234"}));
        ASSERT_TRUE(ovp::test::ServeUntil([] { return relay->Sessions() >= 1; }, 20s));
        View().Popups().SetPageRunnerForTesting([](const ov::Packet& p) { pages.push_back(p.GetText()); });
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        delete relay;
        relay = nullptr;
        fs::remove_all(folder);
        ::unsetenv("OVELIVE_LOG");
    }
    void SetUp() override
    {
        pages.clear();
        seen = relay->Packets().size();
    }
    void TearDown() override
    {
        // No program is left running for the next case.
        if (ovp::Hwnd w = Main().LiveProgramWindow()) {
            const pid_t pid = static_cast<pid_t>(w.pid());
            Command(CChildView::kLiveEnd);
            EXPECT_TRUE(ovp::test::ServeUntil([&] { return !ovp::IsProcessAlive(pid); }, 10s));
        }
    }
    static CMainFrame& Main() { return *app->MainFrame(); }
    static CChildView& View() { return Main().View(); }
    static void Command(int id) { ovp::SendMessage(View().handle(), ov::WM_COMMAND, ovp::WPARAM(id), 0); }
    static void SetConsent(const char16_t* agree, const char16_t* disagree, const char16_t* disabled)
    {
        app->liveAgree = agree;
        app->liveDisagree = disagree;
        app->liveDisabled = disabled;
    }
    // The relay's packets of that kind that arrived since the case began, their texts.
    static std::vector<std::string> Sent(int kind)
    {
        std::vector<std::string> out;
        const auto all = relay->Packets();
        for (std::size_t i = seen; i < all.size(); ++i)
            if (RelayServer::Kind(all[i].text) == kind)
                out.push_back(all[i].text);
        return out;
    }
    static bool WaitSent(int kind, std::size_t n)
    {
        return ovp::test::ServeUntil([&] { return Sent(kind).size() >= n; }, 20s);
    }
    static pid_t WaitProgram()
    {
        ovp::Hwnd w;
        if (!ovp::test::ServeUntil([&] { return static_cast<bool>(w = Main().LiveProgramWindow()); }, 20s))
            return 0;
        return static_cast<pid_t>(w.pid());
    }
    static bool Topmost() { return Main().windowFlags() & Qt::WindowStaysOnTopHint; }
    // The log strip's lines that hold the text.
    static int LogLines(const QString& part)
    {
        auto* log = dynamic_cast<CLogWnd*>(View().PaneWidget(CChildView::Pane::LogStrip));
        int n = 0;
        if (log)
            for (const auto& e : log->Entries())
                n += QString::fromStdU16String(e->GetTag("MSG")).contains(part);
        return n;
    }
    static bool LiveLayout()
    {
        return View().Control(CChildView::kLiveEnd)->isVisibleTo(&View()) &&
               !View().Control(CChildView::kExit)->isVisibleTo(&View());
    }

    static inline fs::path folder;
    static inline RelayServer* relay = nullptr;
    static inline COV2App* app = nullptr;
    static inline std::vector<std::u16string> pages;
    static inline std::size_t seen = 0;
};

TEST_F(Live, ABroadcastStartsTheProgramTopmostAndTheStopButtonEndsIt)
{
    const auto start = "<PKT><GBN>8004</GBN><STAT>START</STAT><EVT_SEQ>77</EVT_SEQ><CONFIRM>0</CONFIRM></PKT>";
    ASSERT_GE(relay->Push(0, start), 1);
    const pid_t pid = WaitProgram();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(CommandLine(pid), (folder / ovp::NativeProgramPath("OVELive.exe")).string() + " 1 2 5 1234 1");
    EXPECT_TRUE(Topmost());
    EXPECT_EQ(app->liveRunning, 1);
    EXPECT_TRUE(LiveLayout());
    // The program reports the broadcast's start (2145): the relay hears 8005 with its size.
    ASSERT_TRUE(WaitSent(8005, 1));
    EXPECT_EQ(Sent(8005)[0],
              "<PKT><GBN>8005</GBN><MBRNO>1234</MBRNO><EVT_SEQ>77</EVT_SEQ><STAT>START</STAT><WW>300</WW><HH>200</HH>"
              "</PKT>");

    // An end of broadcast (2146) from any other window than the program's changes nothing.
    ovp::WidgetWindow other("other", {});
    ovp::COPYDATASTRUCT cd{ov::link::kCopyLiveStopped, 0, nullptr};
    EXPECT_EQ(Main().OnCopyData(other.handle(), cd), 0);
    EXPECT_TRUE(ovp::IsProcessAlive(pid));
    EXPECT_TRUE(Topmost());
    EXPECT_TRUE(Sent(8006).empty());

    // The stop button: the program ended, the frame no longer topmost, the normal layout, 8006.
    Command(CChildView::kLiveEnd);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return !ovp::IsProcessAlive(pid); }, 10s));
    EXPECT_FALSE(Topmost());
    EXPECT_EQ(app->liveRunning, 0);
    EXPECT_FALSE(LiveLayout());
    ASSERT_TRUE(WaitSent(8006, 1));
    EXPECT_EQ(Sent(8006)[0], "<PKT><GBN>8006</GBN><MBRNO>1234</MBRNO><EVT_SEQ>77</EVT_SEQ><STAT>STOP</STAT></PKT>");
}

TEST_F(Live, TheProgramsOwnEndAndTheRelaysStopEndTheBroadcast)
{
    struct Case {
        const char* what;
        std::function<void(ovp::Hwnd program)> end;
    } cases[] = {
        {"the program closes (2146)", [](ovp::Hwnd program) { ovp::PostMessage(program, ovp::WM_CLOSE); }},
        {"8004 STOP", [](ovp::Hwnd) { relay->Push(0, "<PKT><GBN>8004</GBN><STAT>STOP</STAT></PKT>"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen = relay->Packets().size();
        relay->Push(0, "<PKT><GBN>8004</GBN><STAT>START</STAT><EVT_SEQ>78</EVT_SEQ><CONFIRM>0</CONFIRM></PKT>");
        const pid_t pid = WaitProgram();
        ASSERT_GT(pid, 0);
        c.end(Main().LiveProgramWindow());
        EXPECT_TRUE(ovp::test::ServeUntil([&] { return !ovp::IsProcessAlive(pid); }, 10s));
        EXPECT_TRUE(ovp::test::ServeUntil([] { return !Topmost(); }, 5s));
        ASSERT_TRUE(WaitSent(8006, 1));
        EXPECT_EQ(Sent(8006)[0], "<PKT><GBN>8006</GBN><MBRNO>1234</MBRNO><EVT_SEQ>78</EVT_SEQ><STAT>STOP</STAT></PKT>");
    }
}

// After the notice request (timer 2015) and on the consent button, by the member's consent.
TEST_F(Live, TheStartCheckAndTheConsentButtonFollowTheConsent)
{
    constexpr ovp::UINT_PTR kStartCheck = 2015;
    struct Case {
        const char16_t *agree, *disagree, *disabled;
        bool running;  // the program runs before
        bool starts;   // timer 2015 starts it
        bool asks;     // timer 2015 shows the consent page
        bool buttonAsks;
    } cases[] = {
        {u"Y", u"N", u"N", false, true, false, true},    // agreed: started, not broadcasting
        {u"Y", u"N", u"N", true, false, false, true},    // agreed and running: nothing
        {u"N", u"N", u"N", false, false, true, true},    // not answered: asked
        {u"N", u"N", u"Y", false, false, false, false},  // disabled: never asked
        {u"N", u"Y", u"N", false, false, false, true},   // refused: only the button asks
    };
    app->liveEventSeq = 31;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(std::u16string(c.agree) + c.disagree + c.disabled).toStdString() +
                     (c.running ? " running" : ""));
        pages.clear();
        pid_t before = 0;
        if (c.running) {
            SetConsent(u"Y", u"N", u"N");
            ovp::SendMessage(Main().handle(), ovp::WM_TIMER, CMainFrame::kLiveSupervision, 0);
            ASSERT_GT(before = WaitProgram(), 0);
        }
        SetConsent(c.agree, c.disagree, c.disabled);
        ovp::SendMessage(View().handle(), ovp::WM_TIMER, kStartCheck, 0);
        if (c.starts) {
            const pid_t pid = WaitProgram();
            ASSERT_GT(pid, 0);
            EXPECT_EQ(CommandLine(pid), (folder / ovp::NativeProgramPath("OVELive.exe")).string() + " 1 2 5 1234 0");
            EXPECT_EQ(app->liveRunning, 0);
        } else if (c.running) {
            ovp::test::ServeFor(200ms);
            EXPECT_EQ(static_cast<pid_t>(Main().LiveProgramWindow().pid()), before);
        } else {
            EXPECT_FALSE(Main().LiveProgramWindow());
        }
        ASSERT_EQ(pages.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            const ov::Packet page(pages[0]);
            const QPoint corner = View().mapToGlobal(QPoint(0, 0));
            EXPECT_EQ(page.GetTagInt64("XX", 0), corner.x() + 100);
            EXPECT_EQ(page.GetTagInt64("YY", 0), corner.y() + 100);
            EXPECT_EQ(page.GetTagInt64("WW", 0), 800);
            EXPECT_EQ(page.GetTagInt64("HH", 0), 602);
            EXPECT_EQ(page.GetTag("DLGTIT"), u"동의창");
            EXPECT_EQ(page.GetTag("URL"), u"http://127.0.0.1:8080/bc_agree.aspx?mbrno=1234&evt_seq=31");
        }
        pages.clear();
        Command(CChildView::kConsentOff);
        Command(CChildView::kConsentOn);
        EXPECT_EQ(pages.size(), c.buttonAsks ? 2u : 0u);
        TearDown();
    }
}

TEST_F(Live, TheRelaysConsentAnswerSetsTheValuesAndTheButton)
{
    relay->Push(0, "<PKT><GBN>8007</GBN><EVT_SEQ>12</EVT_SEQ><AGREE>Y</AGREE><DISAGREE>N</DISAGREE>"
                   "<DISABLED>N</DISABLED></PKT>");
    ASSERT_TRUE(ovp::test::ServeUntil([] { return app->liveAgree == u"Y"; }, 10s));
    EXPECT_EQ(app->liveEventSeq, 12);
    EXPECT_EQ(app->liveDisagree, u"N");
    EXPECT_EQ(app->liveDisabled, u"N");
    EXPECT_TRUE(View().Control(CChildView::kConsentOn)->isVisibleTo(&View()));
    EXPECT_FALSE(View().Control(CChildView::kConsentOff)->isVisibleTo(&View()));
    relay->Push(0, "<PKT><GBN>8007</GBN><EVT_SEQ>12</EVT_SEQ><AGREE>N</AGREE><DISAGREE>N</DISAGREE>"
                   "<DISABLED>Y</DISABLED></PKT>");
    ASSERT_TRUE(ovp::test::ServeUntil([] { return app->liveDisabled == u"Y"; }, 10s));
    EXPECT_FALSE(View().Control(CChildView::kConsentOn)->isVisibleTo(&View()));
    EXPECT_FALSE(View().Control(CChildView::kConsentOff)->isVisibleTo(&View()));
}

// The member withdraws the consent (the page's answer, then the relay's 8007 saying so): the
// program started on it ends, and the box shows unticked.
TEST_F(Live, WithdrawingTheConsentEndsTheProgram)
{
    SetConsent(u"Y", u"N", u"N");
    ovp::SendMessage(Main().handle(), ovp::WM_TIMER, CMainFrame::kLiveSupervision, 0);
    const pid_t pid = WaitProgram();
    ASSERT_GT(pid, 0);
    relay->Push(0, "<PKT><GBN>8007</GBN><EVT_SEQ>12</EVT_SEQ><AGREE>N</AGREE><DISAGREE>Y</DISAGREE>"
                   "<DISABLED>N</DISABLED></PKT>");
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return !ovp::IsProcessAlive(pid); }, 10s));
    EXPECT_FALSE(Main().LiveProgramWindow());
    EXPECT_EQ(app->liveRunning, 0);
    EXPECT_TRUE(View().Control(CChildView::kConsentOff)->isVisibleTo(&View()));
    EXPECT_FALSE(View().Control(CChildView::kConsentOn)->isVisibleTo(&View()));
}

// The member agrees on the page (the relay's 8007 then says so): the program starts at once, and
// the log says it is starting, instead of nothing on screen until the next supervision a minute
// later. An agreement already known starts nothing more.
TEST_F(Live, AnAgreementStartsTheProgramAtOnce)
{
    SetConsent(u"N", u"N", u"N");
    const QString starting = QStringLiteral("중계 프로그램을 시작합니다");
    const int said = LogLines(starting);
    relay->Push(0, "<PKT><GBN>8007</GBN><EVT_SEQ>12</EVT_SEQ><AGREE>Y</AGREE><DISAGREE>N</DISAGREE>"
                   "<DISABLED>N</DISABLED></PKT>");
    ASSERT_TRUE(ovp::test::ServeUntil([] { return app->liveAgree == u"Y"; }, 10s));
    const pid_t pid = WaitProgram();
    ASSERT_GT(pid, 0) << "no program before the next supervision";
    EXPECT_EQ(CommandLine(pid), (folder / ovp::NativeProgramPath("OVELive.exe")).string() + " 1 2 5 1234 0");
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return LogLines(starting) == said + 1; }, 5s));
    // The same answer again (a relay login asks anew): the program runs, nothing more starts.
    relay->Push(0, "<PKT><GBN>8007</GBN><EVT_SEQ>12</EVT_SEQ><AGREE>Y</AGREE><DISAGREE>N</DISAGREE>"
                   "<DISABLED>N</DISABLED></PKT>");
    ovp::test::ServeFor(300ms);
    EXPECT_EQ(LogLines(starting), said + 1);
    EXPECT_TRUE(ovp::IsProcessAlive(pid));
}

// Every minute: without consent the relay is asked again; with it a program gone is restarted.
TEST_F(Live, TheSupervisionAsksForTheConsentAndRestartsTheProgram)
{
    SetConsent(u"N", u"N", u"N");
    ovp::SendMessage(Main().handle(), ovp::WM_TIMER, CMainFrame::kLiveSupervision, 0);
    ASSERT_TRUE(WaitSent(8007, 1));
    EXPECT_EQ(Sent(8007)[0], "<PKT><GBN>8007</GBN></PKT>");
    EXPECT_FALSE(Main().LiveProgramWindow());

    SetConsent(u"Y", u"N", u"N");
    ovp::SendMessage(Main().handle(), ovp::WM_TIMER, CMainFrame::kLiveSupervision, 0);
    const pid_t pid = WaitProgram();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(CommandLine(pid), (folder / ovp::NativeProgramPath("OVELive.exe")).string() + " 1 2 5 1234 0");
    EXPECT_EQ(Sent(8007).size(), 1u);
}

}  // namespace
}  // namespace ovui
