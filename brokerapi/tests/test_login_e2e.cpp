// The login chain end to end: the library's manager logs the demo user in at ovsim's broker over
// loopback, with the certificate kit stand-in signing with a certificate ovsim's CA issued.
#include "LoginTestSupport.h"

#include "brokerapi/VexaAPI.h"
#include "brokerapi/login/AccountGetters.h"
#include "platform/files/IniFile.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/MessageBoxCodes.h"

#include <algorithm>
#include <functional>

using namespace vexa;
using namespace vexa::test;
using namespace std::chrono_literals;

namespace {

std::string Block(const SimMessage& m)
{
    return SimTrRequest::Parse(m.payload).body;
}

class Login : public LoginFixture {};

TEST_F(Login, RealServerRunsTheWholeChainInOrder)
{
    IssueCertificate();
    SimBroker sim(SharedIdentity(), "127.0.0.2");
    ASSERT_TRUE(sim.Start());
    MakeManager();
    ASSERT_TRUE(Connect("127.0.0.2", sim.server.requestPort()));

    const auto result = LoginAndWait();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, "0000");
    EXPECT_EQ(Cp949ToUtf8(result->second), "로그인 성공");

    // The request connection: handshake first, then the chain's TRs in the order of the login.
    std::string handshake;
    for (auto& f : sim.server.Frames())
        if (f.channel == 0 && (f.type == 'K' || f.type == 'L' || f.type == 'M'))
            handshake += f.type;
    EXPECT_EQ(handshake, "KLM");
    EXPECT_EQ(sim.Trs(), (std::vector<std::string>{"c0003", "w0921", "w0921", "t0262", "t0913", "t0201", "t0202",
                                                   "t0901", "t0213", "c0003"}));
    const auto e = sim.Of(0, 'E');
    EXPECT_NE(Block(e[0]).find("/vexaapi/idinfo.dat"), std::string::npos);
    EXPECT_NE(Block(e[9]).find("/vexaapi/trinfo.dat"), std::string::npos);
    // The login request: ID, password, quote flag, media letter, local address; encrypted.
    const std::string login = Block(e[5]);
    ASSERT_EQ(login.size(), 33u);
    EXPECT_EQ(login.substr(0, 17), "demo0001demo12340");
    EXPECT_EQ(login[17], 's');
    EXPECT_EQ(login.substr(18, 15), "127.000.000.001");
    EXPECT_TRUE(e[5].firstFlags & 0x10);
    // The certificate login: letter '3', the signature ovsim verified against the user's certificate.
    const std::string cert = Block(e[6]);
    EXPECT_EQ(cert[0], '3');
    EXPECT_EQ(cert.size(), 316u + std::size_t(std::atoi(cert.substr(310, 5).c_str())));
    EXPECT_TRUE(sim.login.SignatureVerified());
    // 'Y' after the certificate login, with the key of the certificate that signed.
    ASSERT_EQ(sim.Of(0, 'Y').size(), 1u);
    EXPECT_TRUE(sim.login.PublicKeyMatched());

    // The registrations: one 'G' per account, then the user's; 'O' on both connections. They go
    // out on the real-time connection's own thread, so they may reach ovsim after the result.
    ASSERT_TRUE(sim.server.WaitFor(
        [](auto& fs) {
            int n = 0;
            for (auto& f : fs)
                n += f.channel == 1 && f.type == 'G';
            return n >= 4;
        },
        3s));
    const auto g = sim.Of(1, 'G');
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].payload, "55501012345");
    EXPECT_EQ(g[3].payload, "SSC6XYZdemo");
    ASSERT_TRUE(sim.server.WaitFor(
        [](auto& fs) {
            int o = 0;
            for (auto& f : fs)
                o += f.type == 'O';
            return o == 2;
        },
        3s));
    for (int channel : {0, 1}) {
        const auto o = sim.Of(channel, 'O');
        ASSERT_EQ(o.size(), 1u);
        EXPECT_EQ(o[0].payload.substr(0, 8), "demo0001");
        EXPECT_EQ(o[0].payload.substr(22, 6), "SC6XYZ");
    }
    // The notice feeds and the duplicate-login feeds are registered on the real-time connection.
    ASSERT_TRUE(PumpUntil(
        [&] {
            std::string all;
            for (auto& a : sim.Of(1, 'A'))
                all += a.payload;
            return all.find("MS1|") != std::string::npos && all.find("EXT|") != std::string::npos;
        },
        3s));

    // The accounts, as the engine reads them.
    const AccountGetters accounts(vexa::Login(), Session());
    ASSERT_EQ(accounts.GetAccountListCount(), 3);
    char number[12], name[41];
    ASSERT_EQ(accounts.GetAccountList(1, number, sizeof number), 1);
    EXPECT_STREQ(number, "55501099999");
    ASSERT_EQ(accounts.GetAccountName("55501012345", name, sizeof name), 1);
    EXPECT_EQ(Cp949ToUtf8(name), "홍길동");
    EXPECT_EQ(Session().overseasFutures, 1);
    EXPECT_EQ(Session().fx, 1);
    // The login password is gone; the certificate password stays for order signing.
    EXPECT_TRUE(vexa::Login().password.empty());
    EXPECT_FALSE(vexa::Login().certPassword.empty());
}

TEST_F(Login, HelloFailingVerificationEndsBeforeAnyRequest)
{
    struct Case {
        const char* name;
        HandshakeFaults faults;
    };
    HandshakeFaults otherSid, noSignature, foreignCert;
    otherSid.signOtherSid = true;
    noSignature.noSignature = true;
    foreignCert.replaceCertText = FixtureCertificates::MakeAuthority("stranger CA").CertPem();
    for (const Case& c : {Case{"signature over another SID", otherSid}, Case{"no signature", noSignature},
                          Case{"certificate of an unknown CA", foreignCert}}) {
        SCOPED_TRACE(c.name);
        SimBroker sim(SharedIdentity(), "127.0.0.2", 0, c.faults);
        ASSERT_TRUE(sim.Start());
        MakeManager();
        ASSERT_TRUE(Connect("127.0.0.2", sim.server.requestPort()));
        const auto result = LoginAndWait();
        ASSERT_TRUE(result);
        EXPECT_NE(result->first, "0000");
        EXPECT_FALSE(result->second.empty());
        EXPECT_TRUE(sim.Of(0, 'E').empty());
        EXPECT_FALSE(vexa::Login().loginInProgress);
        EXPECT_EQ(manager_->requests().requestSlots().busyCount(), 0);
        manager_.reset();
    }
}

TEST_F(Login, DemoServerSkipsSessionCountRedirectAndCertificate)
{
    SimBroker sim(SharedIdentity(), "127.0.0.4");
    ASSERT_TRUE(sim.Start());
    MakeManager();
    ASSERT_TRUE(Connect("demo.halden.invalid", sim.server.requestPort()));
    const auto result = LoginAndWait(1);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, "0000");
    EXPECT_EQ(sim.Trs(), (std::vector<std::string>{"c0003", "t5201", "CACBQ90250", "t0213", "c0003"}));
    EXPECT_NE(Block(sim.Of(0, 'E').back()).find("/vexaapi/demo.trinfo.dat"), std::string::npos);
    EXPECT_TRUE(sim.Of(0, 'Y').empty());
    EXPECT_EQ(Session().serverType, 1);
    EXPECT_EQ(AccountGetters(vexa::Login(), Session()).GetAccountListCount(), 3);
}

TEST_F(Login, RedirectIsFollowedOnceWithANewHandshake)
{
    IssueCertificate();
    SimBroker first(SharedIdentity(), "127.0.0.2");
    ASSERT_TRUE(first.Start());
    SimBroker second(SharedIdentity(), "127.0.0.3", first.server.requestPort());
    ASSERT_TRUE(second.Start());
    auto s = first.login.Switches();
    s.redirectTo = "127.0.0.3";
    first.login.SetSwitches(s);
    s.redirectTo = "127.0.0.2";  // a second redirect in the same login is not followed
    second.login.SetSwitches(s);
    MakeManager();
    ASSERT_TRUE(Connect("127.0.0.2", first.server.requestPort()));

    const auto result = LoginAndWait();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, "0000");
    EXPECT_EQ(first.Trs(), (std::vector<std::string>{"c0003", "w0921", "w0921", "t0262", "t0913"}));
    EXPECT_EQ(second.Trs(),
              (std::vector<std::string>{"c0003", "t0262", "t0913", "t0201", "t0202", "t0901", "t0213", "c0003"}));
    int hellos = 0;
    for (auto& f : second.server.Frames())
        hellos += f.type == 'K';
    EXPECT_EQ(hellos, 1);
    EXPECT_EQ(Session().connectServer, "127.0.0.3");
}

// Each of ovsim's failure switches gives the code and text of the login chain, and afterwards a
// new login on the same manager succeeds.
TEST_F(Login, FailureTableThenANewLoginSucceeds)
{
    IssueCertificate();
    SimBroker sim(SharedIdentity(), "127.0.0.2");
    ASSERT_TRUE(sim.Start());
    MakeManager();
    ASSERT_TRUE(Connect("127.0.0.2", sim.server.requestPort()));
    struct Case {
        const char* name;
        std::function<void(SimLoginSwitches&)> set;
        const char* code;
        const char* text;  // a part of the text
    };
    const std::vector<Case> cases = {
        {"wrong password", [](auto& s) { s.wrongPassword = true; }, "5101", "[09001] 비밀번호가 일치하지 않습니다."},
        {"locked account", [](auto& s) { s.lockedAccount = true; }, "2004", "5회 오류"},
        {"expired certificate", [](auto& s) { s.expiredCertificate = true; }, "2001", "공인인증서가 만료되었습니다."},
        {"free member", [](auto& s) { s.freeMember = true; }, "8001", "프리멤버는 사용이 불가능합니다."},
        {"version too old", [](auto& s) { s.requiredVersion = "2,0,0,0"; }, "8007", "최신 버전을 사용하시기 바랍니다."},
        {"too many sessions", [](auto& s) { s.openSessions = 3; }, "8101", "접속가능한 횟수를 초과"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimLoginSwitches s;
        c.set(s);
        sim.login.SetSwitches(s);
        auto result = LoginAndWait();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->first, c.code);
        EXPECT_NE(Cp949ToUtf8(result->second).find(c.text), std::string::npos) << Cp949ToUtf8(result->second);
        EXPECT_FALSE(vexa::Login().loginSucceeded);
        EXPECT_TRUE(vexa::Login().password.empty());
        EXPECT_TRUE(vexa::Login().certPassword.empty());

        sim.login.SetSwitches({});
        result = LoginAndWait();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->first, "0000");
    }
}

// A step the server never answers ends the login when its time-out has passed.
TEST_F(Login, AStepWithoutReplyTimesOut)
{
    IssueCertificate();
    SimBroker sim(SharedIdentity(), "127.0.0.2");
    ASSERT_TRUE(sim.Start());
    MakeManager();
    ASSERT_TRUE(Connect("127.0.0.2", sim.server.requestPort()));
    SimLoginSwitches s;
    s.silent.insert("t0201");
    sim.login.SetSwitches(s);
    clock_.advance(2s);
    ASSERT_EQ(manager_->Login(caller.handle(), kUser, kPassword, kCertPassword, 0, 0), 1);
    ASSERT_TRUE(PumpUntil([&] {
        const auto trs = sim.Trs();
        return !trs.empty() && trs.back() == "t0201";
    }));
    PumpAll();
    EXPECT_TRUE(results.empty());
    clock_.advance(3s);
    ASSERT_TRUE(PumpUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results.back().first, "5201");
    EXPECT_NE(Cp949ToUtf8(results.back().second).find("서버 접속시간이 초과되었습니다."), std::string::npos);
    // The t0201 slot stays taken until it times out; an earlier step's release may still be on its way.
    PumpUntil([&] { return manager_->requests().requestSlots().busyCount() <= 1; });
    EXPECT_EQ(manager_->requests().requestSlots().busyCount(), 1);

    sim.login.SetSwitches({});
    const auto again = LoginAndWait();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->first, "0000");
}

// A user who takes longer than a step's time-out to answer the chain's question: like the real
// box, this one runs its own event loop while the time passes, and then says yes.
class SlowUser final : public ovp::DialogService {
public:
    SlowUser(ovp::ManualClock& clock, std::function<bool()> ended) : clock_(clock), ended_(std::move(ended)) {}
    int messageBox(QWidget*, const QString&, const QString&, ovp::UINT) override
    {
        ++asked;
        clock_.advance(5s);
        // Long enough for the watchdog's one-second timer to look at the clock.
        PumpUntil(ended_, 2500ms);
        return ovp::IDYES;
    }
    std::optional<QString> getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    int runModal(QWidget&) override { return ovp::IDCANCEL; }
    void endModal(QWidget&, int) override {}
    int asked = 0;

private:
    ovp::ManualClock& clock_;
    std::function<bool()> ended_;
};

// The watchdog waits while the user answers a question of the chain: an answer given after the
// step's time-out goes on with the login instead of ending it with "5201".
TEST_F(Login, AQuestionAnsweredAfterTheStepTimeOutStillLogsIn)
{
    IssueCertificate();
    SimBroker sim(SharedIdentity(), "127.0.0.2");
    ASSERT_TRUE(sim.Start());
    SimLoginSwitches s;
    s.loginLetter = 'Y';  // no certificate: the chain asks whether to go on without one
    sim.login.SetSwitches(s);
    MakeManager();
    ASSERT_TRUE(Connect("127.0.0.2", sim.server.requestPort()));
    SlowUser user(clock_, [&] { return !results.empty(); });
    ovp::SetDialogServiceForTesting(&user);
    const auto result = LoginAndWait();
    ovp::SetDialogServiceForTesting(nullptr);
    EXPECT_EQ(user.asked, 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, "0000") << Cp949ToUtf8(result->second);
    EXPECT_EQ(results.size(), 1u);
}

// What the certificate step gives for each state of the user's certificate in the kit.
TEST_F(Login, CertificateOutcomes)
{
    SimBroker sim(SharedIdentity(), "127.0.0.2");
    ASSERT_TRUE(sim.Start());
    MakeManager();
    ASSERT_TRUE(Connect("127.0.0.2", sim.server.requestPort()));
    struct Case {
        const char* name;
        long validFor;  // 0: no certificate in the store
        const char* certPassword;
        const char* code;
        char certLoginLetter;  // '\0': no certificate login sent
    };
    const std::vector<Case> cases = {
        {"no certificate", 0, kCertPassword, "2003", '\0'},
        {"expired certificate", -3600, kCertPassword, "2001", '\0'},
        {"wrong certificate password: reported to the server", 86400, "wrongpw", "2005", '2'},
        {"password prompt cancelled", 86400, "", "2008", '\0'},
        {"signed", 86400, kCertPassword, "0000", '3'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_ / "kit");
        if (c.validFor != 0)
            IssueCertificate(c.validFor);
        const std::size_t before = sim.Of(0, 'E').size();
        const auto result = LoginAndWait(0, kUser, kPassword, c.certPassword);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->first, c.code);
        char letter = '\0';
        const auto e = sim.Of(0, 'E');
        for (std::size_t i = before; i < e.size(); ++i)
            if (SimTrRequest::Parse(e[i].payload).code == "t0202")
                letter = Block(e[i])[0];
        EXPECT_EQ(letter, c.certLoginLetter);
    }
}

// A login reply without certificate ('Y') and Login.ini's PASS_NO_DLG: the certificate login goes
// as '1', 316 bytes, and the login completes.
TEST_F(Login, NoCertificateLoginWithPassNoDialog)
{
    SimBroker sim(SharedIdentity(), "127.0.0.2");
    ASSERT_TRUE(sim.Start());
    SimLoginSwitches s;
    s.loginLetter = 'Y';
    sim.login.SetSwitches(s);
    std::ofstream(dir_ / "lib/Login.ini") << "[CERT]\nPASS_NO_DLG=1\n";
    MakeManager();
    ASSERT_TRUE(Connect("127.0.0.2", sim.server.requestPort()));
    const auto result = LoginAndWait();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, "0000");
    const auto e = sim.Of(0, 'E');
    const std::string cert = Block(e[6]);
    EXPECT_EQ(cert[0], '1');
    EXPECT_EQ(cert.size(), 316u);
    EXPECT_TRUE(sim.Of(0, 'Y').empty());
    // The adapter address went to Login.ini.
    EXPECT_EQ(ovp::IniFile::GetString(dir_ / "lib/Login.ini", "LOGIN", "MACAddr", ""), "0A1B2C3D4E5F");
}

// With CHECK_LOGINLIST on and the session limit reached, the last session is closed ("t0260",
// then "t0200") while the login goes on.
TEST_F(Login, SessionLimitForceClosesTheLastSession)
{
    IssueCertificate();
    SimBroker sim(SharedIdentity(), "127.0.0.2");
    ASSERT_TRUE(sim.Start());
    SimLoginSwitches s;
    s.openSessions = 3;
    sim.login.SetSwitches(s);
    WriteIni("CHECK_LOGINLIST=1\n");
    MakeManager();
    ASSERT_TRUE(Connect("127.0.0.2", sim.server.requestPort()));
    const auto result = LoginAndWait();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, "0000");
    ASSERT_TRUE(PumpUntil([&] {
        const auto trs = sim.Trs();
        return std::count(trs.begin(), trs.end(), "t0200") == 1;
    }));
    std::string forceClose, confirm;
    for (auto& m : sim.Of(0, 'E')) {
        const auto r = SimTrRequest::Parse(m.payload);
        if (r.code == "t0260")
            forceClose = r.body;
        if (r.code == "t0200")
            confirm = r.body;
    }
    EXPECT_EQ(forceClose, "demo0001K000033010.000.000.012");
    EXPECT_EQ(confirm, "20261214091200K00003");
}

// Quote-only logins: type 9 sends only the login information, type 8 the account list first.
TEST_F(Login, QuoteOnlyServerTypes)
{
    SimBroker sim(SharedIdentity(), "127.0.0.2");
    ASSERT_TRUE(sim.Start());
    MakeManager();
    ASSERT_TRUE(Connect("127.0.0.2", sim.server.requestPort()));
    struct Case {
        int type;
        std::vector<std::string> after;  // the TRs after the login request
    };
    for (const Case& c : {Case{9, {"t0213", "c0003"}}, Case{8, {"t0901", "t0213", "c0003"}}}) {
        SCOPED_TRACE(c.type);
        const std::size_t before = sim.Trs().size();
        const auto result = LoginAndWait(c.type);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->first, "0000");
        auto trs = sim.Trs();
        trs.erase(trs.begin(), trs.begin() + std::ptrdiff_t(before));
        const auto login = std::find(trs.begin(), trs.end(), "t0201");
        ASSERT_NE(login, trs.end());
        EXPECT_EQ(std::vector<std::string>(login + 1, trs.end()), c.after);
        EXPECT_TRUE(vexa::Login().quoteOnly);
    }
}

TEST_F(Login, AHundredLoginsLeaveEveryRequestSlotFree)
{
    IssueCertificate();
    SimBroker sim(SharedIdentity(), "127.0.0.2");
    ASSERT_TRUE(sim.Start());
    MakeManager();
    ASSERT_TRUE(Connect("127.0.0.2", sim.server.requestPort()));
    for (int i = 0; i < 100; ++i) {
        const auto result = LoginAndWait();
        ASSERT_TRUE(result) << i;
        ASSERT_EQ(result->first, "0000") << i;
        PumpUntil([&] { return manager_->requests().requestSlots().busyCount() == 0; }, 2s);
        ASSERT_EQ(manager_->requests().requestSlots().busyCount(), 0) << i;
    }
}

TEST_F(Login, NoRequestPassesAfterALoginThatCouldNotStart)
{
    MakeManager();  // not connected: the handshake cannot start
    EXPECT_EQ(manager_->Login(caller.handle(), kUser, kPassword, kCertPassword, 0, 0), 0);
    EXPECT_FALSE(vexa::Login().loginInProgress);
    EXPECT_TRUE(vexa::Login().password.empty());
    const std::string block = "0123456789";
    EXPECT_EQ(manager_->requests().RequestData(caller.handle(), "t1101", block.data(), 10, 'A', 0, 0, 0, 0, 30), -7);
}

}  // namespace
