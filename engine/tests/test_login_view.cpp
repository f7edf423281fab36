// The engine's login view under the offscreen platform: how timer 10111 fills the fields and
// logs in by itself (saved login, restart data, neither), the two submits and what they leave in
// the configuration, the account page's choice and its automatic submit, the keys, and the
// pictures of both pages.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdlib>
#include <filesystem>

#include "common/link/EngineFrameMessages.h"
#include "engine/app/CChildView.h"
#include "engine/app/COVE1App.h"
#include "engine/app/EngineResources.h"
#include "engine/tests/SimTestSupport.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"

namespace ove {
namespace {

using namespace std::chrono_literals;

// The frame's side: records the submits and the commands the view sends it.
class SubmitRecorder final : public ovp::WidgetWindow {
public:
    std::vector<std::pair<ovp::WPARAM, ov::EnginePacket>> submits;
    std::vector<ovp::WPARAM> commands;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(msg, w, l)
            .On<ov::link::EngineLoginSubmit>(
                [this](ovp::WPARAM kind, const ov::EnginePacket& p) { submits.emplace_back(kind, p); })
            .On<ov::link::EngineCommand>([this](ovp::WPARAM id, ovp::LPARAM) { commands.push_back(id); })
            .Or([&] { return WidgetWindow::WindowProc(msg, w, l); });
    }
};

void SaveShot(const QImage& img, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        img.save(QString::fromUtf8(dir) + "/" + name);
}

void PressKey(QWidget* to, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &press);
}

void Click(QWidget* on)
{
    const QPointF at(on->width() / 2, on->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, on->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(on, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, on->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(on, &release);
}

std::string Ansi(const char* utf8)
{
    return ovp::Utf8ToCp949(utf8);
}

class LoginView : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = test::FreshFolder("login-view");
        frame = std::make_unique<ovp::test::Offscreen<SubmitRecorder>>();
    }
    void TearDown() override
    {
        view.reset();
        frame.reset();
        app.reset();
        std::filesystem::remove_all(folder);
    }
    // The configuration as config.dat and the secret store gave it, then the view.
    void Make(const std::string& config, bool restart = false)
    {
        EngineArgs args;
        args.host = "127.0.0.1";
        args.port = 1;
        args.memberSeq = 1234;
        args.restart = restart;
        app = std::make_unique<COVE1App>(args, folder, nullptr);
        app->Config().SetText("<PKT>" + config + "</PKT>");
        view = std::make_unique<ovp::test::Offscreen<CChildView>>(nullptr, frame->handle(), *app);
        // The creation's timer is the test's to fire.
        (*view)->KillTimer(CChildView::kTimerFill);
    }
    // Timer 10111 fires.
    void Fill()
    {
        view->Send(ovp::WM_TIMER, CChildView::kTimerFill);
        ovp::test::ServeFor(0ms);
    }
    CChildView& V() { return **view; }
    bool Shown(QWidget& w) { return !w.isHidden(); }

    std::filesystem::path folder;
    std::unique_ptr<ovp::test::Offscreen<SubmitRecorder>> frame;
    std::unique_ptr<COVE1App> app;
    std::unique_ptr<ovp::test::Offscreen<CChildView>> view;
};

TEST_F(LoginView, TimerFillsTheFieldsAndLogsInOnlyWhenAskedTo)
{
    struct Case {
        const char* name;
        std::string config;
        bool restart;
        bool submits;
        const char* id;  // the id submitted or shown
        bool autoLoginKept;
        bool restartAfter;
    };
    const Case cases[] = {
        {"saved automatic login",
         "<OVE_ID>demo0001</OVE_ID><OVE_PWD>pw1</OVE_PWD><OVE_CERT>c1</OVE_CERT>"
         "<OVE_AUTOLOGIN>1</OVE_AUTOLOGIN>",
         false, true, "demo0001", true, false},
        {"automatic login without the certificate password",
         "<OVE_ID>demo0001</OVE_ID><OVE_PWD>pw1</OVE_PWD><OVE_AUTOLOGIN>1</OVE_AUTOLOGIN>", false, false, "demo0001",
         false, false},
        {"saved id only", "<OVE_ID>demo0001</OVE_ID>", false, false, "demo0001", false, false},
        {"restart data", "<OVE_ID>saved</OVE_ID><RE_ID>again01</RE_ID><RE_PWD>pw2</RE_PWD><RE_CERT>c2</RE_CERT>", true,
         true, "again01", false, true},
        {"restart without its id", "<OVE_ID>demo0001</OVE_ID><RE_PWD>pw2</RE_PWD>", true, false, "demo0001", false,
         false},
        {"nothing saved", "", false, false, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*frame)->submits.clear();
        Make(c.config, c.restart);
        Fill();
        EXPECT_EQ(V().Edit(CChildView::IDC_USER_ID).text().toStdString(), c.id);
        // The restart's pass fills the fields without touching "아이디저장".
        EXPECT_EQ(V().CheckBox(CChildView::IDC_SAVE_ID).GetCheck(), !c.restartAfter && std::string(c.id) != "");
        EXPECT_EQ(app->Restart(), c.restartAfter);
        EXPECT_EQ(app->Config().GetTag("OVE_AUTOLOGIN", "absent") != "absent", c.autoLoginKept);
        ASSERT_EQ((*frame)->submits.size(), c.submits ? 1u : 0u);
        // An automatic login never shows the fields it fills; the banner stands in their place.
        EXPECT_EQ(Shown(V().Edit(CChildView::IDC_PASSWORD)), !c.submits);
        EXPECT_EQ(V().BannerShown(), c.submits);
        if (c.submits) {
            // A later fill (the relay's logon reply after a reconnect) does not log in again;
            // after a refused login the page fills again (here with the same saved data).
            Fill();
            EXPECT_EQ((*frame)->submits.size(), 1u);
            V().LoginFailed();
            Fill();
            EXPECT_EQ((*frame)->submits.size(), 2u);
            const auto& [kind, p] = (*frame)->submits.front();
            EXPECT_EQ(kind, 1u);
            EXPECT_EQ(p.GetTag("OVE_ID"), c.id);
            EXPECT_EQ(p.GetTag("OVE_AUTOLOGIN"), "1");
            // The submitted texts are the restart data of the next start.
            EXPECT_EQ(app->Config().GetTag("RE_ID"), c.id);
            EXPECT_EQ(app->Config().GetTag("RE_PWD"), p.GetTag("OVE_PWD"));
            EXPECT_EQ(app->Config().GetTag("RE_CERT"), p.GetTag("OVE_CERT"));
        }
        view.reset();
    }
}

TEST_F(LoginView, LoginSubmitStopsAtTheFirstEmptyFieldAndCarriesTheBoxes)
{
    Make("");
    Fill();
    V().Edit(CChildView::IDC_USER_ID).setText("demo0001");
    V().Edit(CChildView::IDC_CERT_PASSWORD).setText("cert<pw>");
    V().OnLogin();
    EXPECT_TRUE((*frame)->submits.empty());
    EXPECT_TRUE(V().Edit(CChildView::IDC_PASSWORD).hasFocus());
    EXPECT_EQ(app->Config().GetTag("RE_ID", "absent"), "absent");

    V().Edit(CChildView::IDC_PASSWORD).setText(QString::fromUtf8("비번1"));
    // A click ticks the skinned box; the submit reads it.
    Click(&V().CheckBox(CChildView::IDC_SAVE_ID));
    EXPECT_TRUE(V().CheckBox(CChildView::IDC_SAVE_ID).GetCheck());
    // The LOGIN button's click reaches the view as its command.
    ovp::SendMessage(V().handle(), ov::link::WM_COMMAND, CChildView::IDC_LOGIN, 0);
    ASSERT_EQ((*frame)->submits.size(), 1u);
    const auto& [kind, p] = (*frame)->submits.front();
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(p.GetGBN(), ov::kind::kRelayLogin);
    EXPECT_EQ(p.GetTag("OVE_PWD"), Ansi("비번1"));
    EXPECT_EQ(p.GetTag("OVE_IDSAVE"), "1");
    EXPECT_EQ(p.GetTag("OVE_AUTOLOGIN"), "0");
    // What was typed cannot add tags to the packet.
    EXPECT_EQ(p.GetTag("pw", "absent"), "absent");
    EXPECT_NE(p.GetTag("OVE_CERT").find("cert"), std::string::npos);
}

TEST_F(LoginView, AccountPageChoosesTheSavedAccountAndSubmitsASavedPassword)
{
    struct Case {
        const char* name;
        std::string config;
        bool restart;
        const char* chosen;
        const char* submittedPassword;  // null: nothing submitted
    };
    const Case cases[] = {
        {"saved account and password", "<ACCT>55501012346</ACCT><ACCTPWD>0000</ACCTPWD>", false, "55501012346", "0000"},
        {"saved account not listed", "<ACCT>99999999999</ACCT>", false, "55501012345", nullptr},
        {"restart password", "<ACCT>55501012346</ACCT><ACCTPWD>1111</ACCTPWD><RE_ACCTPWD>2222</RE_ACCTPWD>", true,
         "55501012346", "2222"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*frame)->submits.clear();
        Make(c.config, c.restart);
        V().SetAccounts({"55501012345", "55501012346"});
        V().ShowAccountPage();
        EXPECT_TRUE(V().OnAccountPage());
        EXPECT_FALSE(Shown(V().Edit(CChildView::IDC_USER_ID)));
        EXPECT_FALSE(Shown(V().Button(CChildView::IDC_LOGIN)));
        EXPECT_TRUE(Shown(V().Accounts()));
        EXPECT_TRUE(Shown(V().Button(CChildView::IDC_REGISTER)));
        EXPECT_EQ(V().Accounts().currentText().toStdString(), c.chosen);
        if (!c.submittedPassword) {
            EXPECT_TRUE((*frame)->submits.empty());
        } else {
            ASSERT_EQ((*frame)->submits.size(), 1u);
            const auto& [kind, p] = (*frame)->submits.front();
            EXPECT_EQ(kind, 2u);
            EXPECT_EQ(p.GetTag("ACCT"), c.chosen);
            EXPECT_EQ(p.GetTag("ACCTPWD"), c.submittedPassword);
            EXPECT_EQ(p.GetTag("SAVEYN"), c.restart ? "0" : "1");
            // Only a first start keeps the password for a restart.
            EXPECT_EQ(app->Config().GetTag("RE_ACCTPWD"), c.restart ? "2222" : c.submittedPassword);
        }
        view.reset();
    }
}

// A restart's (or a saved) account password the broker refused is not submitted again after the
// box: each submit of a wrong password counts towards locking the account, so the user types it.
TEST_F(LoginView, ARefusedAccountPasswordIsNotSubmittedAgainByItself)
{
    for (bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "saved");
        (*frame)->submits.clear();
        Make("<ACCT>55501012346</ACCT><ACCTPWD>1111</ACCTPWD><RE_ACCTPWD>2222</RE_ACCTPWD>", restart);
        V().SetAccounts({"55501012345", "55501012346"});
        V().ShowAccountPage();
        ASSERT_EQ((*frame)->submits.size(), 1u);
        // The refusal's box is answered: the frame shows the account page again.
        V().AccountRefused();
        V().ShowAccountPage();
        V().ShowAccountPage();
        EXPECT_EQ((*frame)->submits.size(), 1u);
        EXPECT_TRUE(V().Edit(CChildView::IDC_ACCOUNT_PASSWORD).text().isEmpty());
        EXPECT_EQ(app->Config().GetTag("RE_ACCTPWD"), "");
        // What the user types goes.
        V().Edit(CChildView::IDC_ACCOUNT_PASSWORD).setText("3333");
        V().OnAccount();
        ASSERT_EQ((*frame)->submits.size(), 2u);
        EXPECT_EQ((*frame)->submits.back().second.GetTag("ACCTPWD"), "3333");
        view.reset();
    }
}

TEST_F(LoginView, EscAsksToExitAndEnterSubmitsTheVisiblePage)
{
    Make("<OVE_ID>demo0001</OVE_ID><OVE_PWD>pw1</OVE_PWD><OVE_CERT>c1</OVE_CERT>");
    Fill();
    PressKey(&V().Edit(CChildView::IDC_USER_ID), Qt::Key_Escape);
    ovp::test::ServeUntil([&] { return !(*frame)->commands.empty(); }, 2s);
    ASSERT_EQ((*frame)->commands.size(), 1u);
    EXPECT_EQ((*frame)->commands.front(), ov::link::ID_APP_EXIT);
    EXPECT_TRUE((*frame)->submits.empty());

    PressKey(&V().Edit(CChildView::IDC_CERT_PASSWORD), Qt::Key_Return);
    ASSERT_EQ((*frame)->submits.size(), 1u);
    EXPECT_EQ((*frame)->submits.back().first, 1u);

    V().SetAccounts({"55501012345"});
    V().ShowAccountPage();
    V().Edit(CChildView::IDC_ACCOUNT_PASSWORD).setText("0000");
    PressKey(&V().Edit(CChildView::IDC_ACCOUNT_PASSWORD), Qt::Key_Return);
    ASSERT_EQ((*frame)->submits.size(), 2u);
    EXPECT_EQ((*frame)->submits.back().first, 2u);
    EXPECT_EQ((*frame)->submits.back().second.GetTag("ACCT"), "55501012345");
}

TEST_F(LoginView, PagesArePaintedOnTheirBitmaps)
{
    EXPECT_TRUE(EngineResources().CheckAll().empty());
    Make("<OVE_ID>demo0001</OVE_ID><OVE_PWD>pw1</OVE_PWD><OVE_CERT>c1</OVE_CERT>");
    Fill();
    QImage login = view->Grab();
    SaveShot(login, "engine-login-page.png");
    ASSERT_EQ(login.size(), QSize(CChildView::kWidth, CChildView::kHeight));
    // The three edits on their grey, no banner.
    EXPECT_EQ(QColor(login.pixel(300, 162)), QColor(238, 238, 238));
    EXPECT_NE(QColor(login.pixel(172, 240)), QColor(216, 216, 216));
    // The skinned boxes 105 and 106: the outer 3D frame's shadow grey at the box's top left.
    EXPECT_EQ(QColor(login.pixel(158 + 2, 260 + 3)), QColor(160, 160, 160));
    EXPECT_EQ(QColor(login.pixel(299 + 2, 260 + 3)), QColor(160, 160, 160));
    view.reset();

    Make("<OVE_ID>demo0001</OVE_ID><OVE_PWD>pw1</OVE_PWD><OVE_CERT>c1</OVE_CERT><OVE_AUTOLOGIN>1</OVE_AUTOLOGIN>");
    Fill();
    QImage banner = view->Grab();
    SaveShot(banner, "engine-login-automatic.png");
    EXPECT_EQ(QColor(banner.pixel(172, 238)), QColor(216, 216, 216));
    EXPECT_EQ(QColor(banner.pixel(200, 162)), QColor(216, 216, 216));

    V().SetAccounts({"55501012345", "55501012346"});
    V().ShowAccountPage();
    QImage account = view->Grab();
    SaveShot(account, "engine-account-page.png");
    EXPECT_NE(account, banner);
    // No banner on the account page.
    EXPECT_NE(QColor(account.pixel(172, 238)), QColor(216, 216, 216));
    // The account list's frame in its own grey, its field white; box 109 skinned like 105.
    EXPECT_EQ(QColor(account.pixel(191, 198)), QColor(131, 131, 131));
    EXPECT_EQ(QColor(account.pixel(250, 220)), QColor(131, 131, 131));
    EXPECT_EQ(QColor(account.pixel(193, 200)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(account.pixel(157 + 2, 261 + 3)), QColor(160, 160, 160));
}

}  // namespace
}  // namespace ove
