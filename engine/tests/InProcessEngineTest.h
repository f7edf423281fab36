// The engine's frame with the broker library's core in this process, logged in at ovsim's broker
// with the demo user's kit certificate, and connected to ovsim's relay server and a recording
// user interface. Shared by the end-to-end tests of the order road and of automatic trading.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include <QApplication>

#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/base/HnxMessages.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/cert/CCertModule.h"
#include "brokerapi/login/LibraryVersion.h"
#include "brokerapi/requests/CRequestCore.h"
#include "brokerapi/requests/LoginSession.h"
#include "engine/app/CMainFrame.h"
#include "engine/app/COVE1App.h"
#include "engine/tests/InProcessBroker.h"
#include "engine/tests/RecordingUi.h"
#include "engine/tests/SimTestSupport.h"
#include "platform/testing/FakeSystemInfo.h"
#include "securechannel/CyphaneS.h"
#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"
#include "sim/broker/SimLoginScript.h"
#include "sim/relay/RelayServer.h"

namespace ove::test {

class InProcessEngineTest : public ::testing::Test {
protected:
    using UiEndpoint = RecordingUi;
    class PlainWindow final : public ovp::Window {};

    static void StartApp(const std::string& name)
    {
        PrivateRuntimeFolder(name);
        // The frame's tray code needs the widget application. It lives as long as the process: one
        // destroyed by the exit's handlers would outlive Qt's own per-thread storage, and what the
        // main thread kept there would be left for the leak check to find.
        EnsureQtApp();
    }

    // Before ovsim's broker starts: its fixture folder (dir / "broker") may be changed here.
    virtual void PrepareBroker() {}

    void SetUp() override
    {
        using namespace std::chrono_literals;
        namespace fs = std::filesystem;
        EnsureQtApp();
        const fs::path src = std::getenv("OV_SOURCE_DIR");
        const fs::path bin = std::getenv("OV_BIN_DIR");
        dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_suite()->name());
        fs::copy(src / "sim/data/broker", dir / "broker", fs::copy_options::recursive);
        fs::create_directories(dir / "lib");
        std::ofstream(dir / "lib/VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n[HOSTS]\nPRIMARY=127.0.0.2\nFALLBACK_HOSTS=\n";
        PrepareBroker();

        static const BrokerIdentity identity = FixtureCertificates::MakeBroker();
        ::setenv("SKCOMMIF_HOME", (dir / "kit").c_str(), 1);
        ASSERT_TRUE(IssueKitCertificate(identity.authority, dir / "kit", "demo0001", "certpw12", 365L * 86400));
        vexa::Session() = vexa::SessionInfo{};
        vexa::SetLoginSessionForTesting({});
        vexa::SetLibraryVersionForTesting("1,0,0,1");
        vexa::Session().libraryFolder = (dir / "lib").string();
        vexa::Session().commonFolder = bin.string();
        sysinfo.adapterTable =
            std::vector<ovp::NetworkAdapter>{{"eth0", {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, "127.0.0.2", false}};
        ovp::SetSystemInfoForTesting(&sysinfo);
        const std::string ca = identity.authority.CertPem();
        CY_Set_Trust_Anchor(ca.data(), int(ca.size()));

        sim = std::make_unique<SimBrokerServer>(SimBrokerOptions{.host = "127.0.0.2"}, &identity);
        script = std::make_unique<SimBrokerScript>(dir / "broker");
        login = std::make_unique<SimLoginScript>(dir / "broker", identity.authority);
        script->Attach(*sim);
        login->Attach(*sim, script.get());
        AttachToBroker();
        ASSERT_TRUE(sim->Start());

        connector.test = this;
        ASSERT_TRUE(connector.Create("connector"));
        ASSERT_TRUE(ui.Create("ui"));
        manager = std::make_unique<vexa::CCommGateWnd>(dir / "lib/VexaAPI.ini");
        ASSERT_TRUE(manager->CreateManager());
        manager->requests().SetSigner(&vexa::CCertModule::Instance());
        ASSERT_EQ(manager->Connect(connector.handle(), "127.0.0.2", sim->requestPort(), 1024, 3000, -1), 1);
        ASSERT_EQ(manager->Login(connector.handle(), "demo0001", "demo1234", "certpw12", 0, 0), 1);
        ASSERT_TRUE(PumpUntil([&] { return !loginCode.empty(); }, 20s));
        ASSERT_EQ(loginCode, "0000");
        ASSERT_FALSE(vexa::Login().accounts.empty());
        const std::string account(vexa::Login().accounts[0].number, 11);

        relay = std::make_unique<RelayServer>(RelayOptions{.dataFolder = src / "sim/data/relay"});
        EngineArgs args;
        args.host = "127.0.0.1";
        args.port = relay->Port();
        args.memberSeq = 1234;
        app = std::make_unique<COVE1App>(args, dir, nullptr);
        broker = std::make_unique<InProcessBroker>(*manager);
        endpoint.window = ui.handle();
        frame = std::make_unique<CMainFrame>(*app, endpoint, broker.get());
        ASSERT_TRUE(frame->CreateFrame());
        // The relay logon reply has loaded the member's strategies.
        ASSERT_TRUE(PumpUntil(
            [&] {
                std::lock_guard lock(frame->EngineMutex());
                return !frame->Core().Manager().SellRules().empty();
            },
            5s));
        // The user interface says hello (it becomes the reply window); the account is set as the
        // account submit sets it.
        frame->DispatchPacket(std::make_unique<ov::EnginePacket>("<PKT><GBN>1001</GBN></PKT>"), ui.handle());
        {
            std::lock_guard lock(frame->EngineMutex());
            frame->Core().Dispatcher().account = BrokerAccount{"demo0001", account, "pass0000"};
        }
    }
    // After the broker's scripts are attached, before it starts.
    virtual void AttachToBroker() {}
    virtual void DetachFromBroker() {}

    void TearDown() override
    {
        frame.reset();
        app.reset();
        relay.reset();
        manager.reset();
        vexa::CCertModule::Instance().Reset();
        DetachFromBroker();
        login.reset();
        script.reset();
        sim.reset();
        ui.Destroy();
        connector.Destroy();
        ovp::SetSystemInfoForTesting(nullptr);
        vexa::SetLibraryVersionForTesting({});
        vexa::SetLoginSessionForTesting({});
        vexa::Session() = vexa::SessionInfo{};
        std::filesystem::remove_all(dir);
    }

    // The new-order requests ovsim's broker received.
    std::vector<SimTrRequest> Requests(const std::string& code)
    {
        std::vector<SimTrRequest> out;
        for (const auto& m : sim->Messages())
            if (m.channel == 0 && m.type == 'E') {
                auto r = SimTrRequest::Parse(m.payload);
                if (r.ok && r.code == code)
                    out.push_back(r);
            }
        return out;
    }
    std::vector<SimTrRequest> Orders() { return Requests("CSPAT00601"); }

    class Connector final : public ovp::Window {
    public:
        InProcessEngineTest* test = nullptr;
        ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
        {
            if (msg == 1024 + 5 && test && w)
                test->loginCode = reinterpret_cast<const char*>(w);
            return ovp::Window::WindowProc(msg, w, l);
        }
    };

    std::filesystem::path dir;
    ovp::FakeSystemInfo sysinfo;
    std::unique_ptr<SimBrokerServer> sim;
    std::unique_ptr<SimBrokerScript> script;
    std::unique_ptr<SimLoginScript> login;
    Connector connector;
    PlainWindow ui;
    std::unique_ptr<vexa::CCommGateWnd> manager;
    std::unique_ptr<RelayServer> relay;
    std::unique_ptr<COVE1App> app;
    std::unique_ptr<InProcessBroker> broker;
    UiEndpoint endpoint;
    std::unique_ptr<CMainFrame> frame;
    std::string loginCode;
};

}  // namespace ove::test
