// Shared by the end-to-end tests of the manager window: ovsim's broker pair over loopback with its
// fixture files and login script, a manager connected to it, logged in as the demo user through
// the whole login chain, and three caller windows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "LoginTestSupport.h"
#include "brokerapi/realtime/CRealTimeFeed.h"

namespace vexa::test {

using namespace std::chrono_literals;

// A fixed signature, for the tests that still preset the session instead of logging in.
class FakeKit : public OrderSigner {
public:
    bool Ready() const override { return true; }
    bool Sign(ByteView, Bytes& signature) override
    {
        signature.assign(128, 0x5C);
        return true;
    }
};

class BrokerRequests : public ::testing::Test {
protected:
    // Extra lines of the [API] section of VexaAPI.ini.
    virtual std::string ExtraSettings() const { return {}; }
    // Whether the session comes from a real login at ovsim (the default), or is preset through
    // the session seam for a test whose assertions rest on values only the seam can give.
    virtual bool LogsIn() const { return true; }
    void SetUp() override
    {
        Session() = SessionInfo{};
        dir_ =
            std::filesystem::temp_directory_path() / ("vexaapi-req-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "VexaAPI.ini")
            << "[API]\nPROBE_PORTS=0\n"
            << ExtraSettings()
            << "\n[HOSTS]\nPRIMARY=127.0.0.1\nFALLBACK_HOSTS=\nDEMO=demo.halden.invalid\nDEMO_ADDRESS1=127.0.0.4\n"
               "DEMO_ADDRESS2=127.0.0.4\n";
        if (LogsIn()) {
            // The library's folder holds the settings and Login.ini; the kit is found where the
            // build put it and keeps the demo user's certificate, issued by ovsim's CA.
            SetLibraryVersionForTesting("1,0,0,1");
            std::filesystem::create_directories(dir_ / "kit");
            ::setenv("SKCOMMIF_HOME", (dir_ / "kit").c_str(), 1);
            Session().libraryFolder = dir_.string();
            Session().commonFolder = BinDir().string();
            fakeInfo_.adapterTable =
                std::vector<ovp::NetworkAdapter>{{"eth0", {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, "127.0.0.1", false}};
            ovp::SetSystemInfoForTesting(&fakeInfo_);
            ASSERT_TRUE(
                IssueKitCertificate(SharedIdentity().authority, dir_ / "kit", "demo0001", "certpw12", 365L * 86400));
        } else {
            SetLoginSessionForTesting(LoggedIn());
        }
        ASSERT_TRUE(sim_.Start());
        const std::string ca = SharedIdentity().authority.CertPem();
        CY_Set_Trust_Anchor(ca.data(), int(ca.size()));
        for (auto* w : {&caller, &second, &third})
            ASSERT_TRUE(w->Create("caller"));
        manager_ = std::make_unique<CCommGateWnd>(dir_ / "VexaAPI.ini");
        ASSERT_TRUE(manager_->CreateManager());
        core_ = &manager_->requests();
        if (LogsIn())
            core_->SetSigner(&CCertModule::Instance());
        else
            core_->SetSigner(&kit_);
        feed_ = &manager_->realtime();
        ASSERT_EQ(manager_->Connect(caller.handle(), "127.0.0.1", sim_.requestPort(), 1024, 3000, -1), 1);
        ASSERT_TRUE(sim_.WaitFor(
            [](auto& fs) {
                int a = 0;
                for (auto& f : fs)
                    a += f.type == 'A';
                return a >= 2;
            },
            3s));
        if (LogsIn())
            LogInForReal();
    }
    // The demo user's login through the whole chain; back once its result is "0000" and what the
    // login sends after it (account and user registrations, 'O' on both connections, the notice
    // and duplicate-login feeds) has reached ovsim.
    void LogInForReal()
    {
        std::string result;
        caller.onMessage = [&](const Msg& m) {
            if (m.msg == 1024 + 5)
                result = reinterpret_cast<const char*>(m.w);
        };
        ASSERT_EQ(manager_->Login(caller.handle(), "demo0001", "demo1234", "certpw12", 0, 0), 1);
        const bool done = PumpUntil([&] { return !result.empty(); }, 15s);
        caller.onMessage = nullptr;
        ASSERT_TRUE(done);
        ASSERT_EQ(result, "0000");
        ASSERT_TRUE(Login().loginSucceeded);
        ASSERT_TRUE(sim_.WaitFor(
            [](auto& fs) {
                int g = 0, o = 0;
                for (auto& f : fs) {
                    g += f.channel == 1 && f.type == 'G';
                    o += f.type == 'O';
                }
                return g >= 4 && o >= 2;
            },
            3s));
        ASSERT_TRUE(PumpUntil(
            [&] {
                std::string all;
                for (auto& m : sim_.Messages())
                    if (m.channel == 1 && m.type == 'A')
                        all += m.payload;
                return all.find("MS1|") != std::string::npos && all.find("EXT|") != std::string::npos;
            },
            3s));
        PumpAll();
        caller.got.clear();
    }
    void TearDown() override
    {
        manager_.reset();
        CCertModule::Instance().Reset();
        sim_.Stop();
        for (auto* w : {&caller, &second, &third})
            w->Destroy();
        std::filesystem::remove_all(dir_);
        ovp::SetSystemInfoForTesting(nullptr);
        SetLibraryVersionForTesting({});
        SetLoginSessionForTesting({});
        Session() = SessionInfo{};
    }
    void BringUpSecureChannel()
    {
        const int slot = manager_->StartSecureChannel(caller.handle(), "demo0001", "pw123456");
        ASSERT_GE(slot, 0);
        ASSERT_TRUE(PumpUntil([&] { return Of(11033).size() == 1; }));
        ASSERT_EQ(Of(11033)[0].w, 0u);
        // The login chain releases the handshake's slot when it is done with it.
        core_->ReleaseRequestData(slot);
        caller.got.clear();
    }
    // The TR information: the login chain's file request loaded it already; a preset session asks
    // for it as the chain does, answered by ovsim from its fixture.
    void LoadTrInfo()
    {
        if (LogsIn()) {
            ASSERT_NE(core_->trInfo().Find("t1102"), nullptr);
            return;
        }
        const std::string path = "/vexaapi/trinfo.dat";
        const int id = core_->RequestData(caller.handle(), "c0003", path.data(), int(path.size()), ' ', 0, 0, 0, 0, 30);
        ASSERT_GE(id, 0);
        ASSERT_TRUE(PumpUntil([&] { return !Of(1027, HNX_REPLY_RELEASE).empty(); }));
        auto data = Of(1027, HNX_REPLY_DATA);
        ASSERT_EQ(data.size(), 1u);
        const auto& b = *reinterpret_cast<const TrReplyBlock*>(data[0].l);
        core_->trInfo().Load(std::string_view(b.data, std::size_t(b.dataLength)), false);
        core_->ReleaseRequestData(id);
        caller.got.clear();
    }
    std::vector<Msg> Of(ovp::UINT msg, int kind = -1, CallerWindow* w = nullptr)
    {
        std::vector<Msg> out;
        for (auto& m : (w ? *w : caller).got)
            if (m.msg == msg && (kind < 0 || int(m.w) == kind))
                out.push_back(m);
        return out;
    }

    std::filesystem::path dir_;
    SimBroker broker_{SharedIdentity(), "127.0.0.1"};
    SimBrokerServer& sim_ = broker_.server;
    SimBrokerScript* script_ = &broker_.script;
    ovp::FakeSystemInfo fakeInfo_;
    CallerWindow caller, second, third;
    std::unique_ptr<CCommGateWnd> manager_;
    CRequestCore* core_ = nullptr;
    CRealTimeFeed* feed_ = nullptr;
    FakeKit kit_;
};

inline std::vector<SimMessage> RequestsAt(const SimBrokerServer& sim)
{
    std::vector<SimMessage> out;
    for (auto& m : sim.Messages())
        if (m.channel == 0 && m.type == 'E')
            out.push_back(m);
    return out;
}

}  // namespace vexa::test
