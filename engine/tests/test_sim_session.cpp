// The broker session of the engine's frame against ovsim's broker: the frame binds a copy of the
// broker library from its program folder, as the engine does, and the login submit runs the whole
// road (timer 3102, connect, the library's login chain, the login result). A failed login removes
// the saved secrets; the loss of a session that is up tells the user interface and closes the
// engine; a failed connect, or a connection lost before the session is up, frees and loads the
// library again and connects again; a library time-out answers the waiting request.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include <QApplication>

#include "engine/PriceHelpers.h"
#include "engine/app/CMainFrame.h"
#include "engine/app/COVE1App.h"
#include "engine/tests/RecordingUi.h"
#include "engine/tests/SimBrokerRequests.h"
#include "engine/tests/SimTestSupport.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/shell/DialogService.h"
#include "platform/testing/ScriptedDialogService.h"
#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"
#include "sim/broker/SimLoginScript.h"
#include "sim/relay/RelayServer.h"

namespace ove {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PlainWindow final : public ovp::Window {};

class BrokerSessionRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::PrivateRuntimeFolder("broker-session");
        test::EnsureQtApp();  // for the life of the process, as in the other engine tests
        // One program folder for the suite. Each frame loads the library and frees it at its
        // close, as the engine does: nothing may be lost from one load to the next.
        const fs::path bin = std::getenv("OV_BIN_DIR");
        dir = test::FreshFolder("broker-session");
        for (const char* file : {"libVexaAPI.so", "libSKCommIF.so"})
            fs::copy_file(bin / file, dir / file);
        ::setenv("SKCOMMIF_HOME", (dir / "kit").c_str(), 1);
        ASSERT_TRUE(IssueKitCertificate(Identity().authority, dir / "kit", "demo0001", "certpw12", 365L * 86400));
        std::ofstream(dir / "VexaCA.pem") << Identity().authority.CertPem();
        std::ofstream(dir / "ovtrader.ini") << "[config]\nBrokerHost=127.0.0.1\n";
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    static const BrokerIdentity& Identity()
    {
        static const BrokerIdentity identity = FixtureCertificates::MakeBroker();
        return identity;
    }

    void SetUp() override
    {
        const fs::path src = std::getenv("OV_SOURCE_DIR");
        fs::remove(dir / "config.dat");
        sim = std::make_unique<SimBrokerServer>(SimBrokerOptions{}, &Identity());
        script = std::make_unique<SimBrokerScript>(src / "sim/data/broker");
        login = std::make_unique<SimLoginScript>(src / "sim/data/broker", Identity().authority);
        login->Attach(*sim, script.get());
        ASSERT_TRUE(sim->Start());
        // The engine connects to port 20001; the library's port probe finds ovsim's port instead.
        std::ofstream(dir / "VexaAPI.ini") << "[API]\nPROBE_PORTS=" << sim->requestPort() << "\n";

        relay = std::make_unique<RelayServer>(RelayOptions{.dataFolder = src / "sim/data/relay"});
        ovp::SetDialogServiceForTesting(&dialogs);
        ASSERT_TRUE(ui.Create("ui"));
        endpoint.window = ui.handle();
    }
    void TearDown() override
    {
        frame.reset();
        app.reset();
        relay.reset();
        login.reset();
        script.reset();
        sim.reset();
        ui.Destroy();
        ovp::SetDialogServiceForTesting(nullptr);
    }

    void MakeFrame(bool restart = false)
    {
        EngineArgs args;
        args.host = "127.0.0.1";
        args.port = relay->Port();
        args.memberSeq = 1234;
        args.restart = restart;
        app = std::make_unique<COVE1App>(args, dir, nullptr);
        frame = std::make_unique<CMainFrame>(*app, endpoint);
        ASSERT_TRUE(frame->CreateFrame());
        frame->DispatchPacket(std::make_unique<ov::EnginePacket>("<PKT><GBN>1001</GBN></PKT>"), ui.handle());
        frame->Session().onShowAccountPage = [this](const std::vector<std::string>& a) { shownAccounts = a; };
        // The tests submit the login themselves: the login view does not fill or submit.
        frame->View().KillTimer(CChildView::kTimerFill);
        frame->Core().onLogonReply = nullptr;
    }
    int RequestsOf(const std::string& code) { return test::RequestsOf(*sim, code); }
    // The login view's submit: the three texts and its two boxes.
    void SubmitLogin(const std::string& pwd, bool autoLogin)
    {
        ov::EnginePacket p(ov::kind::kRelayLogin);
        p.AddTag("OVE_ID", "demo0001");
        p.AddTag("OVE_PWD", pwd);
        p.AddTag("OVE_CERT", "certpw12");
        p.AddTagInt64("OVE_IDSAVE", 1);
        p.AddTagInt64("OVE_AUTOLOGIN", autoLogin ? 1 : 0);
        ovp::Send<ov::link::EngineLoginSubmit>(frame->handle(), 1, p);
    }
    bool NoticeArrives(const std::string& utf8)
    {
        return test::PumpUntil(
            [&] {
                for (const auto& p : endpoint.Packets(3022))
                    if (p.GetTag("R_MSG") == AnsiText(utf8) && p.GetTag("R_CODE") == "5000")
                        return true;
                return false;
            },
            20s);
    }

    static inline fs::path dir;
    std::unique_ptr<SimBrokerServer> sim;
    std::unique_ptr<SimBrokerScript> script;
    std::unique_ptr<SimLoginScript> login;
    std::unique_ptr<RelayServer> relay;
    ovp::ScriptedDialogService dialogs;
    PlainWindow ui;
    test::RecordingUi endpoint;
    std::unique_ptr<COVE1App> app;
    std::unique_ptr<CMainFrame> frame;
    std::vector<std::string> shownAccounts;
};

TEST_F(BrokerSessionRoad, LoginSubmitLogsInAtTheBrokerAndListsTheAccounts)
{
    MakeFrame();
    SubmitLogin("demo1234", true);
    ASSERT_TRUE(NoticeArrives("Halden 로그인 성공"));
    EXPECT_TRUE(login->SignatureVerified());
    const std::vector<std::string> want = {"55501012345"};
    ASSERT_FALSE(shownAccounts.empty());
    EXPECT_EQ(shownAccounts.front(), want.front());
    EXPECT_EQ(shownAccounts, frame->Session().Accounts());
    {
        std::lock_guard lock(frame->EngineMutex());
        EXPECT_TRUE(frame->Core().Dispatcher().loginFlag);
    }
    // The saved login stays for the next start.
    EXPECT_EQ(app->Config().GetTag("OVE_PWD"), "demo1234");
    EXPECT_TRUE(endpoint.Packets(1004).empty());
    EXPECT_TRUE(dialogs.asked().empty());

    // The close shuts the library down before the logout: its usage report reaches the broker.
    EXPECT_EQ(RequestsOf("t0148"), 0);
    frame->Core().Close();
    EXPECT_TRUE(sim->WaitFor([&](auto&) { return RequestsOf("t0148") == 1; }, 5s));
}

TEST_F(BrokerSessionRoad, LoginCodesOtherThanAllZeroFail)
{
    const std::pair<const char*, bool> cases[] = {{"0000", true},  {"0001", false}, {"9999", false}, {"", false},
                                                  {"abcd", false}, {"000", false},  {" 0000", false}};
    for (const auto& [code, ok] : cases)
        EXPECT_EQ(BrokerSession::IsLoginSuccess(code), ok) << '"' << code << '"';
}

TEST_F(BrokerSessionRoad, LostConnectionIsFatalAndClosesTheEngine)
{
    MakeFrame();
    SubmitLogin("demo1234", false);
    ASSERT_TRUE(NoticeArrives("Halden 로그인 성공"));
    // The session is up: the account confirmed, its feeds registered.
    {
        std::lock_guard lock(frame->EngineMutex());
        frame->Core().Dispatcher().accountConfirmed = true;
    }
    frame->Session().RegisterFeeds();
    // ovsim drops both connections: one notice for the loss (a second would make the user
    // interface end the engine it starts in this one's place), then the frame closes.
    sim->CloseChannel(0);
    sim->CloseChannel(1);
    ASSERT_TRUE(test::PumpUntil([&] { return endpoint.Packets(1004).size() >= 1; }, 10s));
    const auto fatal = endpoint.Packets(1004).front();
    EXPECT_EQ(fatal.GetTag("R_CODE"), "99999");
    EXPECT_EQ(fatal.GetTag("FATAL"), "1");
    EXPECT_EQ(fatal.GetTag("R_MSG"), AnsiText("증권사와의 연결이 끊겼습니다.! 잠시후 재접속 시도 합니다."));
    EXPECT_TRUE(test::PumpUntil(
        [&] { return ovp::EnumPublishedWindows(CMainFrame::kClassName, CMainFrame::Title(1234)).empty(); }, 5s));
    EXPECT_EQ(endpoint.Packets(1004).size(), 1u);
}

// A connection lost before the session is up, right after the login or as the server takes it (an
// address that accepts while the broker is down): a failed try, as a refused connect. The engine
// stays with its saved login, tells the user interface once and as no loss of the engine (no
// FATAL, or it would end this engine and start another that fails the same way), asks the user
// nothing, and loads the library again to connect anew.
TEST_F(BrokerSessionRoad, AConnectionLostBeforeTheSessionIsUpIsWaitedForWithTheLogin)
{
    enum class Loss { RightAfterTheLogin, AsTheServerTakesIt };
    for (const Loss loss : {Loss::RightAfterTheLogin, Loss::AsTheServerTakesIt}) {
        SCOPED_TRACE(loss == Loss::RightAfterTheLogin ? "right after the login" : "as the server takes it");
        const std::size_t toldBefore = endpoint.Packets(1004).size();
        MakeFrame();
        if (loss == Loss::AsTheServerTakesIt)
            sim->SetAcceptAndClose(true);
        SubmitLogin("demo1234", true);
        if (loss == Loss::RightAfterTheLogin) {
            ASSERT_TRUE(NoticeArrives("Halden 로그인 성공"));
            sim->CloseChannel(0);
            sim->CloseChannel(1);
        }
        ASSERT_TRUE(test::PumpUntil([&] { return endpoint.Packets(1004).size() > toldBefore; }, 10s));
        test::PumpUntil([] { return false; }, 2s);  // the other connection's loss, a close 1 s on
        ASSERT_EQ(endpoint.Packets(1004).size(), toldBefore + 1);
        const auto told = endpoint.Packets(1004).back();
        EXPECT_EQ(told.GetTag("R_CODE"), "99999");
        EXPECT_EQ(told.GetTag("FATAL", "absent"), "absent");
        EXPECT_EQ(told.GetTag("R_MSG"), AnsiText("증권사와의 연결에 실패 했습니다..! 10초후 재접속 시도 합니다."));
        EXPECT_FALSE(ovp::EnumPublishedWindows(CMainFrame::kClassName, CMainFrame::Title(1234)).empty())
            << "the engine closed";
        EXPECT_TRUE(dialogs.asked().empty()) << dialogs.asked().front().text.toStdString();
        EXPECT_EQ(app->Config().GetTag("OVE_PWD"), "demo1234");
        EXPECT_EQ(app->Config().GetTag("OVE_CERT"), "certpw12");
        {
            std::lock_guard lock(frame->EngineMutex());
            EXPECT_FALSE(frame->Core().Dispatcher().loginFlag);
            EXPECT_TRUE(frame->Core().WaitingForBroker());
        }
        sim->SetAcceptAndClose(false);
        frame.reset();
        app.reset();
    }
}

TEST_F(BrokerSessionRoad, FailedLoginForgetsTheSavedSecretsAndSaysSo)
{
    MakeFrame();
    SimLoginSwitches s;
    s.wrongPassword = true;
    login->SetSwitches(s);
    bool refilled = false;
    frame->Session().onRefillLoginPage = [&] { refilled = true; };
    SubmitLogin("demo1234", true);
    ASSERT_TRUE(NoticeArrives("Halden 로그인 실패"));
    // The box is shown after the handler, with the broker's code and message.
    ASSERT_TRUE(test::PumpUntil([&] { return !dialogs.asked().empty(); }, 5s));
    const auto q = dialogs.asked().front();
    EXPECT_TRUE(q.text.contains(QStringLiteral("로그인 실패"))) << q.text.toStdString();
    EXPECT_TRUE(q.text.contains(QStringLiteral("[09001]"))) << q.text.toStdString();
    EXPECT_TRUE(refilled);
    EXPECT_TRUE(shownAccounts.empty());
    for (const char* tag : {"OVE_PWD", "OVE_CERT", "OVE_AUTOLOGIN"})
        EXPECT_EQ(app->Config().GetTag(tag, "absent"), "absent") << tag;
    EXPECT_EQ(app->Config().GetTag("OVE_ID"), "demo0001");
    std::lock_guard lock(frame->EngineMutex());
    EXPECT_FALSE(frame->Core().Dispatcher().loginFlag);
}

// The broker's server stands still (frozen whole) from the login on: the library gives the
// unanswered step up, and the engine keeps the saved login, tells the user interface the
// connection is lost and closes, so that the engine started in its place logs in by itself once
// the server answers again.
TEST_F(BrokerSessionRoad, ALoginTheServerNeverAnswersKeepsTheSavedLoginAndEndsAsALostConnection)
{
    std::ofstream(dir / "VexaAPI.ini") << "[API]\nPROBE_PORTS=" << sim->requestPort() << "\nLOGIN_STEP_TIMEOUT=1\n";
    MakeFrame();
    sim->Freeze();
    SubmitLogin("demo1234", true);
    ASSERT_TRUE(test::PumpUntil([&] { return !endpoint.Packets(1004).empty(); }, 20s));
    const auto fatal = endpoint.Packets(1004).front();
    EXPECT_EQ(fatal.GetTag("R_CODE"), "99999");
    EXPECT_EQ(fatal.GetTag("FATAL"), "1");
    EXPECT_EQ(fatal.GetTag("R_MSG"), AnsiText("증권사와의 연결이 끊겼습니다.! 잠시후 재접속 시도 합니다."));
    EXPECT_TRUE(test::PumpUntil(
        [&] { return ovp::EnumPublishedWindows(CMainFrame::kClassName, CMainFrame::Title(1234)).empty(); }, 5s));
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(app->Config().GetTag("OVE_PWD"), "demo1234");
    EXPECT_EQ(app->Config().GetTag("OVE_CERT"), "certpw12");
    EXPECT_EQ(app->Config().GetTag("OVE_AUTOLOGIN"), "1");
    sim->Thaw();
}

}  // namespace
}  // namespace ove
