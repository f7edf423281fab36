// The frame's private messages from the engine's own windows: the login and account submits and
// what they keep in the configuration, with and without the restart flag.
#include <gtest/gtest.h>

#include <thread>

#include "engine/app/CMainFrame.h"
#include "engine/app/COVE1App.h"
#include "engine/tests/SimTestSupport.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/testing/ScriptedDialogService.h"
#include "platform/text/Codepage.h"

namespace ove {
namespace {

// Test bench for one frame: a real application object and frame window over a fresh folder, with
// each packet the frame dispatches kept as text in `dispatched`. The tests drive it through window
// messages or DispatchPacket, then read the configuration and that list.
struct Frame {
    explicit Frame(bool restart, std::string uiToken = {})
    {
        test::EnsureQtApp();
        EngineArgs args;
        args.host = "127.0.0.1";
        args.port = 1;
        args.memberSeq = 1234;
        args.restart = restart;
        args.uiToken = std::move(uiToken);
        folder = test::FreshFolder("frame");
        app = std::make_unique<COVE1App>(args, folder, nullptr);
        frame = std::make_unique<CMainFrame>(*app, noUi);
        // The window alone: no relay connect, no sender thread.
        EXPECT_TRUE(frame->Create(CMainFrame::Title(1234), CMainFrame::kClassName));
        frame->onDispatch = [this](const ov::EnginePacket& p) { dispatched.push_back(p.GetText()); };
    }
    ~Frame()
    {
        // The frame goes first, while the application and `noUi` it was built from still exist;
        // those are members and are destroyed only after this body ends.
        frame.reset();
        std::filesystem::remove_all(folder);
    }
    // `kind` tells the submits apart: 1 is the login, 2 the account. The tests read the
    // configuration right after this call, so they rely on the frame having handled the message by
    // the time it returns.
    void Submit(ovp::WPARAM kind, const ov::EnginePacket& p)
    {
        ovp::Send<ov::link::EngineLoginSubmit>(frame->handle(), kind, p);
    }
    // An absent tag reads as "(none)", so the case tables can state that a value must not be
    // there.
    std::string Config(const char* tag) { return app->Config().GetTag(tag, "(none)"); }

    test::NoUi noUi;
    std::filesystem::path folder;
    std::unique_ptr<COVE1App> app;
    std::unique_ptr<CMainFrame> frame;
    std::vector<std::string> dispatched;
};

ov::EnginePacket Login(const char* idSave, const char* autoLogin)
{
    ov::EnginePacket p(ov::kind::kPlain);
    // The id carries tag markup on purpose. The configuration is itself tag text, so an id stored
    // as typed would add an ACCT tag; the cases expect full-width brackets in its place.
    p.AddTag("OVE_ID", "trader<ACCT>9</ACCT>");
    p.AddTag("OVE_PWD", "pw");
    p.AddTag("OVE_CERT", "cert");
    p.AddTag("OVE_IDSAVE", idSave);
    p.AddTag("OVE_AUTOLOGIN", autoLogin);
    return p;
}

TEST(FrameSubmits, LoginSubmitKeepsWhatTheUserAskedFor)
{
    // The password is kept only when both flags are "1". With "1","0" the id stays and the
    // password goes; with "0","1" both go, since automatic login alone keeps nothing.
    struct Case {
        const char* idSave;
        const char* autoLogin;
        bool restart;
        const char* id;
        const char* pwd;
    } cases[] = {
        {"1", "1", false, "trader＜ACCT＞9＜/ACCT＞", "pw"},
        {"1", "0", false, "trader＜ACCT＞9＜/ACCT＞", "(none)"},
        {"0", "1", false, "(none)", "(none)"},
        {"1", "1", true, "old-id", "old-pwd"},  // a restart start leaves the configuration alone
    };
    for (const auto& c : cases) {
        Frame f(c.restart);
        // Seeded values make each outcome visible: "(none)" then means an earlier entry was
        // removed, not merely never written, and the restart case can show both left untouched.
        f.app->Config().AddTag("OVE_ID", "old-id");
        f.app->Config().AddTag("OVE_PWD", "old-pwd");
        f.Submit(1, Login(c.idSave, c.autoLogin));
        // The configuration holds CP949 text while this source is UTF-8, so the expected id is
        // converted first. The password is plain ASCII and compares as it is.
        EXPECT_EQ(f.Config("OVE_ID"), ovp::Utf8ToCp949(c.id)) << c.idSave << c.autoLogin << c.restart;
        EXPECT_EQ(f.Config("OVE_PWD"), c.pwd) << c.idSave << c.autoLogin << c.restart;
        EXPECT_EQ(f.Config("ACCT"), "(none)");  // typed text never becomes a tag of its own
    }
}

TEST(FrameSubmits, AccountSubmitAndTheAccountCheck)
{
    struct Case {
        const char* saveYn;
        const char* pwd;
    } cases[] = {{"1", "4321"}, {"0", "(none)"}};
    for (const auto& c : cases) {
        Frame f(false);
        // With SAVEYN "1" the new password must replace this one; with "0" the old one must go
        // too, not just the new one be left out.
        f.app->Config().AddTag("ACCTPWD", "old");
        ov::EnginePacket p(ov::kind::kPlain);
        p.AddTag("ACCT", "12345678901");
        p.AddTag("ACCTPWD", "4321");
        p.AddTag("SAVEYN", c.saveYn);
        f.Submit(2, p);
        EXPECT_EQ(f.Config("ACCT"), "12345678901");
        EXPECT_EQ(f.Config("ACCTPWD"), c.pwd);
        // One packet is expected in both cases, so the account check does not depend on whether
        // the password is saved. The assertion also guards the index below.
        ASSERT_EQ(f.dispatched.size(), 1u);
        EXPECT_EQ(f.dispatched[0], "<PKT><GBN>1003</GBN><IDX>112</IDX><CERT>1</CERT></PKT>");
    }
    Frame f(false);
    f.Submit(7, ov::EnginePacket(ov::kind::kPlain));  // another kind: nothing
    EXPECT_TRUE(f.dispatched.empty());
}

TEST(FrameSubmits, SaveAndLoadCommands)
{
    Frame f(false);
    auto command = [&](const char* cmd) {
        auto p = std::make_unique<ov::EnginePacket>(ov::kind::kSettings);
        p->AddTag("CMD", cmd);
        f.frame->DispatchPacket(std::move(p), {});
    };
    f.app->Config().AddTag("SSEC", "20");
    command("LOAD");  // no file yet: the settings held in memory are dropped
    EXPECT_EQ(f.app->Config().GetText(), "<PKT></PKT>");
    f.app->Config().SetText("<PKT><SSEC>25</SSEC></PKT>");
    command("SAVE");
    // Memory is emptied between SAVE and LOAD, so the 25 read at the end can only have come from
    // the file.
    f.app->Config().SetText("<PKT></PKT>");
    command("LOAD");
    EXPECT_EQ(f.Config("SSEC"), "25");
}

// Stands for the user interface's main window in this process; counts the close messages.
class UiStandIn : public ovp::Window {
public:
    int closeAsked = 0;
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg == CMainFrame::UM_CLOSE_APP)
            ++closeAsked;
        return Window::WindowProc(msg, w, l);
    }
};

TEST(FrameSubmits, TrayExit)
{
    // An `answer` of 0 means no message box is expected, so none is scripted.
    struct Case {
        bool uiAlive;
        int answer;
        bool saved;
    } cases[] = {
        {true, 0, false},  // the user interface is asked to close; nothing else changes
        {false, ovp::IDCANCEL, false},
        {false, ovp::IDOK, true},  // restart copies removed, settings saved, frame closed
    };
    for (const auto& c : cases) {
        ovp::ScriptedDialogService dialogs;
        ovp::SetDialogServiceForTesting(&dialogs);
        if (c.answer)
            dialogs.answerMessageBox(c.answer);
        Frame f(false);
        UiStandIn ui;
        // This window exists in every case, but the frame is told of it only when `uiAlive` is
        // set. Otherwise it must receive no close message, although its title matches.
        ui.Create(UiLink::kUiWindowTitle, "OV2Frame");
        if (c.uiAlive)
            f.frame->Link().NoteUiWindow(ui.handle());
        f.app->Config().AddTag("OVE_ID", "trader");
        f.app->Config().AddTag("RE_ID", "trader");
        ovp::PostMessage(f.frame->handle(), CMainFrame::WM_COMMAND, CMainFrame::kAppExitCommand, 0);
        // The command is posted, so it runs only once messages are served. The condition is never
        // true, which spends the full 100 ms and gives unwanted effects time to show.
        test::PumpUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(ui.closeAsked, c.uiAlive ? 1 : 0);
        EXPECT_EQ(dialogs.asked().size(), c.uiAlive ? 0u : 1u);
        if (!c.uiAlive) {
            EXPECT_EQ(dialogs.asked()[0].text.toStdString(), "오르반트레이더-Halden증권 접속을 종료하시겠습니까?");
        }
        EXPECT_EQ(std::filesystem::exists(f.folder / "config.dat"), c.saved);
        EXPECT_EQ(f.Config("RE_ID"), c.saved ? "(none)" : "trader");
        EXPECT_EQ(f.Config("OVE_ID"), "trader");
        // The service points at a local of this iteration, so it is taken back before `dialogs`
        // goes out of scope.
        ovp::SetDialogServiceForTesting(nullptr);
    }
}

ovp::LRESULT CopyData(const Frame& f, const ovp::Window& from, ovp::WPARAM code, const std::string& bytes)
{
    // The structure only borrows the caller's bytes, which must stay valid until SendMessage
    // returns. The size leaves out the closing NUL: "tok-1" is sent as 5 bytes.
    ovp::COPYDATASTRUCT cd;
    cd.dwData = code;
    cd.cbData = static_cast<std::uint32_t>(bytes.size());
    cd.lpData = bytes.data();
    return ovp::SendMessage(f.frame->handle(), ovp::WM_COPYDATA, from.handle().toWParam(),
                            reinterpret_cast<ovp::LPARAM>(&cd));
}

// Replies go to the window that sent the last packet, whatever its kind; a kind the engine does
// not take from the user interface (a relay kind) still names that window but reaches no handler.
TEST(FrameLink, EveryPacketOfOurUserInterfaceNamesTheReplyWindow)
{
    Frame f(false, "tok-1");
    UiStandIn first, second;
    first.Create(UiLink::kUiWindowTitle, "OV2Frame");
    second.Create(UiLink::kUiWindowTitle, "OV2Frame");
    // Only `first` presents the token, yet packets from `second` are expected to be taken as well;
    // both windows belong to this process.
    ASSERT_EQ(CopyData(f, first, UiLink::kTokenCode, "tok-1"), 1);

    // `dispatched` is a running total over the cases: 1, 2, 2, 3. The refused kind 5002 returns 0
    // and leaves it at 2, while the reply window still moves back to `first`.
    struct Case {
        const ovp::Window* from;
        const char* packet;
        ovp::LRESULT result;
        std::size_t dispatched;
    } cases[] = {
        {&first, "<PKT><GBN>1001</GBN></PKT>", 1, 1},
        {&second, "<PKT><GBN>1007</GBN><IDX>4</IDX></PKT>", 1, 2},
        {&first, "<PKT><GBN>5002</GBN><PROC>3</PROC></PKT>", 0, 2},
        {&second, "<PKT><GBN>998</GBN><CMD>LOAD</CMD></PKT>", 1, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CopyData(f, *c.from, UiLink::kPacketCode, c.packet), c.result) << c.packet;
        EXPECT_EQ(f.frame->Link().UiWindow(), c.from->handle()) << c.packet;
        EXPECT_EQ(f.dispatched.size(), c.dispatched) << c.packet;
    }
}

// The frame is the engine's visible window: made with its handle, 520 x 360 without a caption and
// always on top, found by its title, and closed by WM_CLOSE from another thread.
TEST(FrameWindow, VisibleFrameOnTheWidgetWindowBase)
{
    test::EnsureQtApp();
    test::NoUi noUi;
    EngineArgs args;
    args.host = "127.0.0.1";
    args.port = 1;
    args.memberSeq = 1234;
    const auto folder = test::FreshFolder("frame-window");
    COVE1App app(args, folder, nullptr);
    ovp::test::Offscreen<CMainFrame> frame(app, noUi);
    ASSERT_TRUE(ovp::IsWindow(frame.handle()));
    EXPECT_EQ(ovp::FindWindow(CMainFrame::kClassName, CMainFrame::Title(1234)), frame.handle());
    EXPECT_EQ(frame->windowTitle(), QString::fromUtf8("오르반트레이더V1.5(1234)"));
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowStaysOnTopHint);
    const QImage shot = frame.Grab();
    EXPECT_EQ(shot.size(), QSize(520, 360));
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        shot.save(QString::fromUtf8(dir) + "/engine-frame.png");

    // The handle is copied into the thread, which is joined at once, so the message is already
    // posted when this thread starts serving it.
    std::thread([h = frame.handle()] { ovp::PostMessage(h, ovp::WM_CLOSE); }).join();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !frame->isVisible(); }));
    // Closing only hides the frame, and the object lives until the reset. The handle is taken
    // before that, so it can be checked as dead afterwards.
    const ovp::Hwnd h = frame.handle();
    frame.reset();
    EXPECT_FALSE(ovp::IsWindow(h));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ove
