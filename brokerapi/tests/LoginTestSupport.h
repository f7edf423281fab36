// Shared by the login tests: ovsim's broker with its login script on a loopback address, the
// demo user's kit certificate issued by that broker's CA, and a manager whose library folder,
// settings and kit store live in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "RequestTestSupport.h"
#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/cert/CCertModule.h"
#include "brokerapi/login/LibraryVersion.h"
#include "brokerapi/requests/CRequestCore.h"
#include "platform/clock/Clock.h"
#include "platform/testing/FakeSystemInfo.h"
#include "platform/text/Codepage.h"
#include "securechannel/CyphaneS.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"
#include "sim/broker/SimLoginScript.h"

namespace vexa::test {

inline std::filesystem::path SourceDir()
{
    const char* s = std::getenv("OV_SOURCE_DIR");
    return s ? s : OV_SOURCE_FALLBACK;
}
inline std::filesystem::path BinDir()
{
    const char* s = std::getenv("OV_BIN_DIR");
    return s ? s : OV_BIN_FALLBACK;
}

// One simulated broker: its server, the fixture script and the login script.
struct SimBroker {
    SimBroker(const BrokerIdentity& identity, const std::string& host, int port = 0, HandshakeFaults faults = {})
        : server(SimBrokerOptions{.host = host, .requestPort = port, .handshake = faults}, &identity),
          script(SourceDir() / "sim/data/broker"), login(SourceDir() / "sim/data/broker", identity.authority)
    {
        script.Attach(server);
        login.Attach(server, &script);
    }
    // The server's thread calls into both scripts: it stops before they go.
    ~SimBroker() { server.Stop(); }
    SimBroker(const SimBroker&) = delete;
    SimBroker& operator=(const SimBroker&) = delete;
    bool Start() { return server.Start(); }
    // The TR codes of the whole 'E' requests on the request connection, in order.
    std::vector<std::string> Trs() const
    {
        std::vector<std::string> out;
        for (auto& m : server.Messages())
            if (m.channel == 0 && m.type == 'E')
                out.push_back(SimTrRequest::Parse(m.payload).code);
        return out;
    }
    std::vector<SimMessage> Of(int channel, char type) const
    {
        std::vector<SimMessage> out;
        for (auto& m : server.Messages())
            if (m.channel == channel && m.type == type)
                out.push_back(m);
        return out;
    }
    SimBrokerServer server;
    SimBrokerScript script;
    SimLoginScript login;
};

inline const BrokerIdentity& SharedIdentity()
{
    static const BrokerIdentity id = FixtureCertificates::MakeBroker();
    return id;
}

class LoginFixture : public ::testing::Test {
protected:
    static constexpr const char* kUser = "demo0001";
    static constexpr const char* kPassword = "demo1234";
    static constexpr const char* kCertPassword = "certpw12";

    void SetUp() override
    {
        // Time moves only when a test moves it: the chain's own requests count against the
        // per-second limits, and a step without reply times out when the test says so.
        ovp::SetClockForTesting(&clock_);
        Session() = SessionInfo{};
        SetLoginSessionForTesting({});
        SetLibraryVersionForTesting("1,0,0,1");
        dir_ =
            std::filesystem::temp_directory_path() / ("vexaapi-login-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "lib");
        std::filesystem::create_directories(dir_ / "kit");
        ::setenv("SKCOMMIF_HOME", (dir_ / "kit").c_str(), 1);
        // The library's own folder holds the settings and Login.ini; the kit is found in the
        // second folder, where the build put it.
        Session().libraryFolder = (dir_ / "lib").string();
        Session().commonFolder = BinDir().string();
        WriteIni("");
        fakeInfo_.adapterTable =
            std::vector<ovp::NetworkAdapter>{{"eth0", {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, "127.0.0.2", false}};
        ovp::SetSystemInfoForTesting(&fakeInfo_);
        const std::string ca = SharedIdentity().authority.CertPem();
        CY_Set_Trust_Anchor(ca.data(), int(ca.size()));
        ASSERT_TRUE(caller.Create("caller"));
        caller.onMessage = [this](const Msg& m) {
            if (m.msg == 1024 + 5) {
                results.push_back({reinterpret_cast<const char*>(m.w), reinterpret_cast<const char*>(m.l)});
            }
        };
    }
    void TearDown() override
    {
        manager_.reset();
        CCertModule::Instance().Reset();
        caller.Destroy();
        ovp::SetSystemInfoForTesting(nullptr);
        SetLibraryVersionForTesting({});
        SetLoginSessionForTesting({});
        Session() = SessionInfo{};
        ovp::SetClockForTesting(nullptr);
        std::filesystem::remove_all(dir_);
    }
    // VexaAPI.ini: no probing, the real server at 127.0.0.2, the demo server at 127.0.0.4.
    void WriteIni(const std::string& extra)
    {
        std::ofstream(dir_ / "lib/VexaAPI.ini")
            << "[API]\nPROBE_PORTS=0\nLOGIN_STEP_TIMEOUT=2\n"
            << extra
            << "\n[HOSTS]\nPRIMARY=127.0.0.2\nFALLBACK_HOSTS=\nDEMO=demo.halden.invalid\nDEMO_ADDRESS1=127.0.0.4\n"
               "DEMO_ADDRESS2=127.0.0.4\n";
    }
    void IssueCertificate(long validFor = 365L * 86400)
    {
        ASSERT_TRUE(IssueKitCertificate(SharedIdentity().authority, dir_ / "kit", kUser, kCertPassword, validFor));
    }
    void MakeManager()
    {
        manager_ = std::make_unique<CCommGateWnd>(dir_ / "lib/VexaAPI.ini");
        ASSERT_TRUE(manager_->CreateManager());
        manager_->requests().SetSigner(&CCertModule::Instance());
    }
    bool Connect(const char* server, int port)
    {
        return manager_->Connect(caller.handle(), server, port, 1024, 3000, -1) == 1;
    }
    // Starts a login and waits for its result; the result pair, or nothing on a time-out.
    std::optional<std::pair<std::string, std::string>> LoginAndWait(int serverType = 0, const char* user = kUser,
                                                                    const char* password = kPassword,
                                                                    const char* certPassword = kCertPassword)
    {
        const std::size_t before = results.size();
        clock_.advance(std::chrono::seconds(2));
        if (manager_->Login(caller.handle(), user, password, certPassword, serverType, 0) != 1) {
            if (results.size() > before)
                return results.back();
            return std::nullopt;
        }
        if (!PumpUntil([&] { return results.size() > before; }, std::chrono::seconds(15)))
            return std::nullopt;
        PumpAll();
        return results.back();
    }
    std::string Cp949ToUtf8(const std::string& s) { return ovp::Cp949ToUtf8(s); }

    std::filesystem::path dir_;
    ovp::ManualClock clock_{1'000'000};
    ovp::FakeSystemInfo fakeInfo_;
    CallerWindow caller;
    std::unique_ptr<CCommGateWnd> manager_;
    std::vector<std::pair<std::string, std::string>> results;
};

}  // namespace vexa::test
