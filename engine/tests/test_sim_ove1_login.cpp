// The real OVE1 started with a saved login, against ovsim's relay and broker servers and a test
// user interface: the automatic login chain from the relay logon to the frame put away, a broker
// that cannot be reached (the fatal notice, the library loaded again, the connect again), and a
// refused login (the saved secrets removed). Each engine runs in a private D-Bus session with its
// own keyring, where its saved passwords are kept, so nothing of the user's own desktop is used.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "common/config/ConfigFile.h"
#include "engine/PriceHelpers.h"
#include "engine/app/CMainFrame.h"
#include "engine/app/COVE1App.h"
#include "engine/link/UiLink.h"
#include "engine/tests/SimBrokerRequests.h"
#include "engine/tests/SimTestSupport.h"
#include "engine/tests/UiEndpoint.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/process/ProcessControl.h"
#include "platform/testing/SessionBus.h"
#include "platform/text/Codepage.h"
#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"
#include "sim/broker/SimLoginScript.h"
#include "sim/broker/SimOrderDesk.h"
#include "sim/broker/SimScriptPlayer.h"
#include "sim/relay/RelayServer.h"

namespace ove {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kLoginToken = "tok-login-71c3";
constexpr int kMember = 1234;

class Ove1Login : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::PrivateRuntimeFolder("ove1-login"); }
    static const BrokerIdentity& Identity()
    {
        static const BrokerIdentity identity = FixtureCertificates::MakeBroker();
        return identity;
    }

    void SetUp() override
    {
        const fs::path src = std::getenv("OV_SOURCE_DIR");
        const fs::path bin = std::getenv("OV_BIN_DIR");
        folder = test::FreshFolder(std::string("ove1-login-") +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        test::StageEngine(folder);
        fs::create_symlink(bin / "libSKCommIF.so", folder / "libSKCommIF.so");
        fs::create_directories(folder / "home");
        ASSERT_TRUE(IssueKitCertificate(Identity().authority, folder / "kit", "demo0001", "certpw12", 365L * 86400));
        std::ofstream(folder / "VexaCA.pem") << Identity().authority.CertPem();
        BrokerHost("127.0.0.1");

        sim = std::make_unique<SimBrokerServer>(SimBrokerOptions{}, &Identity());
        script = std::make_unique<SimBrokerScript>(src / "sim/data/broker");
        login = std::make_unique<SimLoginScript>(src / "sim/data/broker", Identity().authority);
        login->Attach(*sim, script.get());
        ASSERT_TRUE(sim->Start());
        ProbePort(sim->requestPort());
        relay = std::make_unique<RelayServer>(RelayOptions{.dataFolder = src / "sim/data/relay"});
    }
    void TearDown() override
    {
        if (pid > 0 && ovp::IsProcessAlive(pid)) {
            if (const auto frame = Frame())
                CloseAsUi(frame);
            if (!ovp::WaitForProcess(pid, 10s))
                ::kill(-pid, SIGKILL);
            ovp::WaitForProcess(pid, 5s);
        }
        player.reset();
        desk.reset();
        relay.reset();
        login.reset();
        script.reset();
        sim.reset();
        fs::remove_all(folder);
    }

    // The engine connects to port 20001; the library's port probe finds ovsim's port instead.
    void ProbePort(int port) { std::ofstream(folder / "VexaAPI.ini") << "[API]\nPROBE_PORTS=" << port << "\n"; }
    // The engine reads the broker's address at each connect.
    void BrokerHost(const std::string& host)
    {
        std::ofstream(folder / "ovtrader.ini") << "[config]\nBrokerHost=" << host << "\n";
    }

    // Starts the keyring's session: the saved configuration is written into it, then the engine
    // runs there; after the engine the names of the secrets left are listed in secrets-left.txt.
    void Start(const std::vector<std::string>& saved)
    {
        const fs::path bin = std::getenv("OV_BIN_DIR");
        std::string seed = "\"$SEED\" \"$DIR\" " + std::to_string(kMember);
        for (const auto& s : saved)
            seed += " '" + s + "'";
        const std::string script =
            "printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 9; " + seed +
            " || exit 8; \"$DIR/OVE1\" 127.0.0.1 " + std::to_string(relay->Port()) + " " + std::to_string(kMember) +
            " 0; \"$SEED\" --list \"$DIR\" " + std::to_string(kMember) + " > \"$DIR/secrets-left.txt\"";
        const int fd = ::open((folder / "engine.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const int saved2 = ::dup(2);
        ::dup2(fd, 2);
        pid = ovp::StartProgram(
            "/usr/bin/setsid",
            {"dbus-run-session", ovp::test::SessionBusConfigArgument(folder), "--", "sh", "-c", script},
            {"HOME=" + (folder / "home").string(), "DIR=" + folder.string(),
             "SEED=" + (bin / "ove1_config_seed").string(), "OVE1_UI_TOKEN=" + std::string(kLoginToken),
             "OVE1_TEST_ANSWERS=1,1,1,1", "SKCOMMIF_HOME=" + (folder / "kit").string(), "DBUS_SESSION_BUS_ADDRESS="});
        ::dup2(saved2, 2);
        ::close(saved2);
        ::close(fd);
        ASSERT_GT(pid, 0);
        // The user interface finds the engine, presents its token and says hello: from then on
        // the engine's packets come to it.
        ovp::Hwnd engine;
        ASSERT_TRUE(Wait([&] { return bool(engine = Frame()); }, 20s)) << Log();
        ovp::LRESULT r = 0;
        ASSERT_TRUE(ovp::SendCopyData(engine, ui.hwnd(), UiLink::kTokenCode, kLoginToken, 10s, &r));
        ASSERT_EQ(r, 1);
        ASSERT_TRUE(ovp::SendCopyData(engine, ui.hwnd(), UiLink::kPacketCode,
                                      std::string("<PKT><GBN>1001</GBN></PKT>", 26) + '\0', 10s, &r));
    }
    static std::vector<std::string> SavedLogin()
    {
        return {"OVE_ID=demo0001", "OVE_PWD=demo1234", "OVE_CERT=certpw12",
                "OVE_AUTOLOGIN=1", "ACCT=55501012345", "ACCTPWD=0000"};
    }

    ovp::Hwnd Frame()
    {
        for (const auto& w : ovp::EnumPublishedWindows(CMainFrame::kClassName, CMainFrame::Title(kMember)))
            return w.hwnd;
        return {};
    }
    void CloseAsUi(ovp::Hwnd engine)
    {
        ovp::LRESULT r = 0;
        ovp::SendCopyData(engine, ui.hwnd(), UiLink::kTokenCode, kLoginToken, 10s, &r);
        ovp::PostMessage(engine, CMainFrame::UM_CLOSE_APP, 0, 0);
    }
    std::string Log()
    {
        std::ifstream in(folder / "engine.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The packets the engine sent the user interface so far (pieces put together up to each NUL).
    std::vector<ov::EnginePacket> UiPackets(int kind)
    {
        std::string all;
        for (const auto& piece : ui.Pieces())
            if (piece.code == UiLink::kPacketCode)
                all += piece.bytes;
        std::vector<ov::EnginePacket> out;
        std::size_t start = 0;
        for (std::size_t nul; (nul = all.find('\0', start)) != std::string::npos; start = nul + 1) {
            ov::EnginePacket p(all.substr(start, nul - start));
            if (ov::ToInt(p.GetGBN()) == kind)
                out.push_back(std::move(p));
        }
        return out;
    }
    bool Wait(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end || !ovp::IsProcessAlive(pid))
                return done();
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    bool NoticeArrives(const char* utf8)
    {
        return Wait([&] {
            for (const auto& p : UiPackets(3022))
                if (p.GetTag("R_MSG") == AnsiText(utf8) && p.GetTag("R_CODE") == "5000")
                    return true;
            return false;
        });
    }
    // The user interface has been told that the account is confirmed.
    bool AccountConfirmed()
    {
        for (const auto& p : UiPackets(1001))
            if (p.GetTag("CERT") == "1" && p.GetTag("IsLogin") == "1")
                return true;
        return false;
    }
    int RequestsOf(const std::string& code) { return test::RequestsOf(*sim, code); }
    std::string Trs()
    {
        std::string out;
        for (const auto& m : sim->Messages())
            out += std::to_string(m.channel) + m.type + ":" + SimTrRequest::Parse(m.payload).code + " ";
        for (const auto& p : UiPackets(1004))
            out += "\n1004 " + ovp::Cp949ToUtf8(p.GetText());
        for (const auto& p : UiPackets(1003))
            out += "\n1003 " + ovp::Cp949ToUtf8(p.GetText());
        return out;
    }
    // The real-time registrations the library sent ovsim, in order: "code|key".
    std::vector<std::string> Registrations()
    {
        std::vector<std::string> out;
        for (const auto& m : sim->Messages()) {
            if (m.channel != 1 || m.type != 'A')
                continue;
            std::stringstream groups(m.payload);
            for (std::string g; std::getline(groups, g, ';');)
                if (!g.empty())
                    out.push_back(g);
        }
        return out;
    }

    fs::path folder;
    std::unique_ptr<SimBrokerServer> sim;
    std::unique_ptr<SimBrokerScript> script;
    std::unique_ptr<SimLoginScript> login;
    std::unique_ptr<SimOrderDesk> desk;
    std::unique_ptr<SimScriptPlayer> player;  // plays through the desk: ends before it
    std::unique_ptr<RelayServer> relay;
    test::UiEndpoint ui;
    pid_t pid = 0;
};

TEST_F(Ove1Login, SavedLoginRunsTheWholeChainAndPutsTheFrameAway)
{
    Start(SavedLogin());
    // The relay logon, its reply, then the login view logs in by itself.
    ASSERT_TRUE(relay->WaitFor([](auto& p) { return !p.empty(); }, 20s)) << Log();
    EXPECT_EQ(relay->Packets().front().text, "<PKT><GBN>5001</GBN><OVSEQ>1234</OVSEQ><SF>OVE1</SF></PKT>");
    ASSERT_TRUE(NoticeArrives("Halden 로그인 성공")) << Log();
    EXPECT_TRUE(login->SignatureVerified());
    // The account page submits the saved account password: the account check goes to the broker
    // and its answer confirms the account to the user interface.
    ASSERT_TRUE(Wait([&] { return RequestsOf("CSPAQ12200") > 0; })) << Log() << Trs();
    ASSERT_TRUE(Wait([&] { return AccountConfirmed(); })) << Log();
    // The feeds in their order, then the automatic buy's stock; then the frame hides (no
    // notification area here: no icon either).
    ASSERT_TRUE(Wait([&] { return Log().find("the frame is hidden (no notification area") != std::string::npos; }))
        << Log();
    const std::vector<std::string> fixed = {"SC0|", "SC1|",    "SC2|",    "SC3|",      "SC4|",
                                            "OV1|", "IJ_|001", "IJ_|301", "NWS|NWS001"};
    // The frame goes away once every registration has been sent, not received: each reaches
    // ovsim in its own time, and the library's own registrations of the login (IJ_|999, EXT,
    // LOC, MS1, MST) come first, so a count says nothing of which arrived. Wait for the stock's.
    const auto autoBuyStockAfterNews = [](const std::vector<std::string>& got) {
        const auto nws = std::find(got.begin(), got.end(), "NWS|NWS001");
        return std::any_of(nws, got.end(), [](const std::string& g) { return g.ends_with("|035720"); });
    };
    Wait([&] { return autoBuyStockAfterNews(Registrations()); }, 20s);
    auto got = Registrations();
    std::vector<std::string> ordered;
    for (const auto& g : got)
        if (std::find(fixed.begin(), fixed.end(), g) != fixed.end() &&
            std::find(ordered.begin(), ordered.end(), g) == ordered.end())
            ordered.push_back(g);
    EXPECT_EQ(ordered, fixed);
    EXPECT_TRUE(autoBuyStockAfterNews(got)) << "the automatic buy's stock after the fixed feeds";
    EXPECT_EQ(Log().find("OVE1 asks:"), std::string::npos) << Log();
}

// The broker's server away: the engine keeps its login and tries again after 10, then 20 s (the
// library loaded again before each try), and tells the user interface once, as no loss of the
// engine (a loss makes it start another engine). Once the server answers, the next try logs in.
TEST_F(Ove1Login, AnUnreachableBrokerIsWaitedForWithTheLoginKeptAndToldOnce)
{
    // A port below the kernel's range for automatic ports: no other test's server can be given it
    // while this one runs (a closed server's port can be, and the engine then reaches that server).
    // When no probed port answers, the library connects to the broker's own port; another
    // simulated broker on this machine (a demo's) may listen there, on 127.0.0.1 only, as ours
    // does: the engine is sent to an address nothing listens on.
    BrokerHost("127.0.0.2");
    ProbePort(1);
    Start(SavedLogin());
    ASSERT_TRUE(Wait([&] { return !UiPackets(1004).empty(); })) << Log();
    const auto told = UiPackets(1004).front();
    EXPECT_EQ(told.GetTag("R_CODE"), "99999");
    EXPECT_EQ(told.GetTag("FATAL"), "");
    EXPECT_EQ(told.GetTag("R_MSG"), AnsiText("증권사와의 연결에 실패 했습니다..! 10초후 재접속 시도 합니다."));
    // The second try fails too and the pause grows; the user is not told again.
    ASSERT_TRUE(Wait([&] { return Log().find("library loaded again in 20 s") != std::string::npos; }, 30s)) << Log();
    EXPECT_EQ(UiPackets(1004).size(), 1u);
    // The broker comes back: the library, loaded again, reads its settings again and the next
    // connect logs in with the login the engine kept.
    BrokerHost("127.0.0.1");
    ProbePort(sim->requestPort());
    const auto reloads = [&] {
        const std::string log = Log();
        int n = 0;
        for (auto at = log.find("broker library is loaded again"); at != std::string::npos;
             at = log.find("broker library is loaded again", at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(Wait([&] { return reloads() == 2; }, 30s)) << Log();
    ASSERT_TRUE(NoticeArrives("Halden 로그인 성공")) << Log();
    EXPECT_EQ(UiPackets(1004).size(), 1u);
}

TEST_F(Ove1Login, ARefusedLoginRemovesTheSavedSecrets)
{
    SimLoginSwitches s;
    s.wrongPassword = true;
    login->SetSwitches(s);
    Start(SavedLogin());
    ASSERT_TRUE(NoticeArrives("Halden 로그인 실패")) << Log();
    // The box with the broker's words, after the handler.
    ASSERT_TRUE(Wait([&] { return Log().find("OVE1 asks:") != std::string::npos; })) << Log();
    EXPECT_NE(Log().find("[09001]"), std::string::npos) << Log();
    const auto engine = Frame();
    ASSERT_TRUE(engine);
    CloseAsUi(engine);
    ASSERT_TRUE(ovp::WaitForProcess(pid, 20s));
    std::ifstream in(folder / "secrets-left.txt");
    std::stringstream left;
    left << in.rdbuf();
    // The saved passwords and the automatic login are gone; the id and the account stay.
    EXPECT_EQ(left.str(), "ACCTPWD\n") << left.str();
    ov::EnginePacket config(ov::kind::kPlain);
    ov::ConfigFile file(folder / "config.dat", ov::ConfigFile::BuildKey(COVE1App::KeyPrefixSetting(folder), kMember));
    ASSERT_EQ(file.Load(config, nullptr), ov::ConfigFile::LoadResult::Loaded);
    EXPECT_EQ(config.GetTag("OVE_ID"), "demo0001");
    EXPECT_EQ(config.GetTag("OVE_AUTOLOGIN", "absent"), "absent");
    // One login only: nothing tried the refused password again.
    int failures = 0;
    for (const auto& p : UiPackets(3022))
        failures += p.GetTag("R_MSG") == AnsiText("Halden 로그인 실패");
    EXPECT_EQ(failures, 1);
}

// The stop-loss with nothing forced: the saved login logs the engine in, the relay's stored
// strategy lines give 005930 its CUT -3 rule, the broker's desk holds 35 shares bought at 10,000
// (stop line 9,700) and plays quotes that stay under the stop. The engine's own 1-second tick
// sells the 35 shares at the market once, whatever the quotes do after.
TEST_F(Ove1Login, AHeldStockUnderItsStopIsSoldOnceAtTheMarket)
{
    desk = std::make_unique<SimOrderDesk>(*script, *sim, 1001);
    desk->SetFillDelay(200);
    const fs::path day = folder / "stop-day.txt";
    std::ofstream(day) << "hold 005930 35 10000\n"
                          "0 quote 005930 9690 open=10000 ask=9700 bid=9690\n"
                          "300 quote 005930 9680 open=10000 ask=9690 bid=9680\n"
                          "600 repeat\n";
    player = std::make_unique<SimScriptPlayer>(*desk, *script);
    ASSERT_TRUE(player->Play(day));
    Start(SavedLogin());
    ASSERT_TRUE(Wait([&] { return AccountConfirmed(); })) << Log();
    // The user interface asks for the holdings, as its balance pane does after the login.
    ovp::Hwnd engine = Frame();
    ASSERT_TRUE(engine);
    ovp::LRESULT r = 0;
    ASSERT_TRUE(ovp::SendCopyData(engine, ui.hwnd(), UiLink::kPacketCode,
                                  std::string("<PKT><GBN>1003</GBN><IDX>101</IDX><CALL>1</CALL></PKT>") + '\0', 10s,
                                  &r));
    ASSERT_TRUE(Wait([&] { return !desk->Orders().empty(); }, 20s)) << Log() << Trs();
    const auto first = desk->Orders();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].code, "005930");
    EXPECT_EQ(first[0].side, '1');
    EXPECT_EQ(first[0].qty, 35);
    EXPECT_EQ(first[0].hocode, "03");
    EXPECT_EQ(first[0].price, 0);
    // The relay hears of the stop-loss sell, the user interface gets its fill.
    ASSERT_TRUE(relay->WaitFor(
        [](auto& packets) {
            for (const auto& p : packets)
                if (RelayServer::Kind(p.text) == 1006 && RelayServer::Tag(p.text, "STEP") == "CUT" &&
                    RelayServer::Tag(p.text, "CQTY") == "35" && RelayServer::Tag(p.text, "ORDNO") == "1001")
                    return true;
            return false;
        },
        10s))
        << Log();
    ASSERT_TRUE(Wait([&] {
        for (const auto& p : UiPackets(1002))
            if (p.GetTag("RES") == "SC1")
                return true;
        return false;
    })) << Log();
    // Three more ticks under the stop, quotes still coming: no second sell.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(desk->Orders().size(), 1u);
}

}  // namespace
}  // namespace ove
