// The road of an order through the engine's frame, the broker library and ovsim: a buy packet from
// a user interface endpoint becomes the new-order request that ovsim's broker receives, the
// accepted order comes back with its order number, books a trade-log entry and registers a sell
// rule at ovsim's relay server; a refused order books nothing; a malformed one reaches nothing.
//
// The library runs in this process (its manager window and request core) and logs in through
// its own chain against ovsim's broker with the demo user's kit certificate.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include <QApplication>

#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/HnxMessages.h"
#include "brokerapi/SessionInfo.h"
#include "brokerapi/cert/CCertModule.h"
#include "brokerapi/login/LibraryVersion.h"
#include "brokerapi/requests/LoginSession.h"
#include "engine/app/CMainFrame.h"
#include "engine/app/COVE1App.h"
#include "engine/tests/InProcessBroker.h"
#include "engine/tests/RecordingUi.h"
#include "engine/tests/SimTestSupport.h"
#include "platform/sysinfo/FakeSystemInfo.h"
#include "securechannel/CyphaneS.h"
#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"
#include "sim/broker/SimLoginScript.h"
#include "sim/relay/RelayServer.h"

namespace ove {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using UiEndpoint = test::RecordingUi;

class PlainWindow final : public ovp::Window {};

class OrderRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::PrivateRuntimeFolder("order-road");
        // The frame's tray code needs the widget application.
        static int argc = 1;
        static char name[] = "engine_test_sim_order_road";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            static QApplication app(argc, argv);
    }

    void SetUp() override
    {
        test::EnsureQtApp();
        const fs::path src = std::getenv("OV_SOURCE_DIR");
        const fs::path bin = std::getenv("OV_BIN_DIR");
        dir = test::FreshFolder("order-road");
        fs::copy(src / "sim/data/broker", dir / "broker", fs::copy_options::recursive);
        fs::create_directories(dir / "lib");
        std::ofstream(dir / "lib/VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n[HOSTS]\nPRIMARY=127.0.0.2\nFALLBACK_HOSTS=\n";
        Accept();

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
        ASSERT_TRUE(sim->Start());

        connector.test = this;
        ASSERT_TRUE(connector.Create("connector"));
        ASSERT_TRUE(ui.Create("ui"));
        manager = std::make_unique<vexa::CCommGateWnd>(dir / "lib/VexaAPI.ini");
        ASSERT_TRUE(manager->CreateManager());
        manager->requests().SetSigner(&vexa::CCertModule::Instance());
        ASSERT_EQ(manager->Connect(connector.handle(), "127.0.0.2", sim->requestPort(), 1024, 3000, -1), 1);
        ASSERT_EQ(manager->Login(connector.handle(), "demo0001", "demo1234", "certpw12", 0, 0), 1);
        ASSERT_TRUE(test::PumpUntil([&] { return !loginCode.empty(); }, 20s));
        ASSERT_EQ(loginCode, "0000");
        ASSERT_FALSE(vexa::Login().accounts.empty());
        const std::string account(vexa::Login().accounts[0].number, 11);

        relay = std::make_unique<RelayServer>(RelayOptions{.dataFolder = src / "sim/data/relay"});
        EngineArgs args;
        args.host = "127.0.0.1";
        args.port = relay->Port();
        args.memberSeq = 1234;
        app = std::make_unique<COVE1App>(args, dir, nullptr);
        broker = std::make_unique<test::InProcessBroker>(*manager);
        endpoint.window = ui.handle();
        frame = std::make_unique<CMainFrame>(*app, endpoint, broker.get());
        ASSERT_TRUE(frame->CreateFrame());
        // The relay logon reply has loaded the member's strategies.
        ASSERT_TRUE(test::PumpUntil(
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
    void TearDown() override
    {
        frame.reset();
        app.reset();
        relay.reset();
        manager.reset();
        vexa::CCertModule::Instance().Reset();
        login.reset();
        script.reset();
        sim.reset();
        ui.Destroy();
        connector.Destroy();
        ovp::SetSystemInfoForTesting(nullptr);
        vexa::SetLibraryVersionForTesting({});
        vexa::SetLoginSessionForTesting({});
        vexa::Session() = vexa::SessionInfo{};
        fs::remove_all(dir);
    }
    // The new-order reply as ovsim's broker sends it: a message, then the data with the order
    // number where the engine reads it.
    void Accept()
    {
        std::string data(203, '0');
        data.replace(193, 10, "0000012345");
        std::ofstream(dir / "broker/replies/CSPAT00601.txt")
            << "kind=B\nmessage=00039 현물매수 주문이 완료되었습니다.\ndata=" << data << "\n";
    }
    void Refuse()
    {
        std::ofstream(dir / "broker/replies/CSPAT00601.txt")
            << "kind=B\nmessage=02714 주문가능수량을 초과하였습니다.\n";
    }
    std::vector<SimTrRequest> Orders()
    {
        std::vector<SimTrRequest> out;
        for (const auto& m : sim->Messages())
            if (m.channel == 0 && m.type == 'E') {
                auto r = SimTrRequest::Parse(m.payload);
                if (r.ok && r.code == "CSPAT00601")
                    out.push_back(r);
            }
        return out;
    }

    class Connector final : public ovp::Window {
    public:
        OrderRoad* test = nullptr;
        ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
        {
            if (msg == 1024 + 5 && test && w)
                test->loginCode = reinterpret_cast<const char*>(w);
            return ovp::Window::WindowProc(msg, w, l);
        }
    };

    fs::path dir;
    ovp::FakeSystemInfo sysinfo;
    std::unique_ptr<SimBrokerServer> sim;
    std::unique_ptr<SimBrokerScript> script;
    std::unique_ptr<SimLoginScript> login;
    Connector connector;
    PlainWindow ui;
    std::unique_ptr<vexa::CCommGateWnd> manager;
    std::unique_ptr<RelayServer> relay;
    std::unique_ptr<COVE1App> app;
    std::unique_ptr<test::InProcessBroker> broker;
    UiEndpoint endpoint;
    std::unique_ptr<CMainFrame> frame;
    std::string loginCode;
};

TEST_F(OrderRoad, ABuyReachesTheBrokerAndComesBackWithItsOrderNumber)
{
    // A stock the member has no sell rule for (the relay's stored rules cover 005930).
    frame->DispatchPacket(
        std::make_unique<ov::EnginePacket>(
            "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>000660</SHCODE><QTY>10</QTY><PRC>70000</PRC></PKT>"),
        ui.handle());
    ASSERT_TRUE(test::PumpUntil([&] { return !endpoint.Packets(1006).empty(); }, 5s));
    const auto orders = Orders();
    ASSERT_EQ(orders.size(), 1u);
    const std::string block = orders[0].body.substr(0, 188);
    EXPECT_EQ(block.substr(5, 20), std::string(vexa::Login().accounts[0].number, 11) + std::string(9, ' '));
    EXPECT_EQ(block.substr(25, 8), "pass0000");
    EXPECT_EQ(block.substr(33, 12), "A000660     ");
    EXPECT_EQ(block.substr(45, 16), "0000000000000010");
    EXPECT_EQ(block.substr(61, 13), "0000070000.00");

    const auto reply = endpoint.Packets(1006).back();
    EXPECT_EQ(reply.GetTag("ORDNO"), "12345");
    EXPECT_EQ(reply.GetTag("ERR"), "");
    {
        std::lock_guard lock(frame->EngineMutex());
        EXPECT_EQ(frame->Core().Manager().TradeLog().count(12345), 1u);
    }
    // The engine's socket writes on this thread's event loop: pump while waiting.
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            for (const auto& p : relay->Packets())
                if (RelayServer::Kind(p.text) == 1006 && RelayServer::Tag(p.text, "IDX") == "5" &&
                    RelayServer::Tag(p.text, "PROC") == "1" && RelayServer::Tag(p.text, "ODRNO") == "12345" &&
                    RelayServer::Tag(p.text, "SHCODE") == "000660" && RelayServer::Tag(p.text, "LOANDT") == "0")
                    return true;
            return false;
        },
        5s));
}

TEST_F(OrderRoad, ARefusedOrderBooksNothingAndAMalformedOneReachesNothing)
{
    Refuse();
    frame->DispatchPacket(
        std::make_unique<ov::EnginePacket>(
            "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>70000</PRC></PKT>"),
        ui.handle());
    ASSERT_TRUE(test::PumpUntil([&] { return !endpoint.Packets(1006).empty(); }, 5s));
    const auto back = endpoint.Packets(1006).back();
    EXPECT_EQ(back.GetTag("ERR"), "1");
    EXPECT_EQ(back.GetTag("ORDNO"), "0");
    EXPECT_NE(back.GetTag("R_MSG").find(SimBrokerScript::Utf8ToCp949("주문가능수량을 초과하였습니다.")),
              std::string::npos);
    {
        std::lock_guard lock(frame->EngineMutex());
        EXPECT_TRUE(frame->Core().Manager().TradeLog().empty() || frame->Core().Manager().TradeLog().count(12345) == 0);
    }
    test::PumpUntil([] { return false; }, 300ms);  // anything the engine wrote has reached the relay
    for (const auto& p : relay->Packets())
        EXPECT_NE(RelayServer::Tag(p.text, "PROC").value_or(""), "1") << p.text;

    const std::size_t sent = Orders().size();
    frame->DispatchPacket(
        std::make_unique<ov::EnginePacket>(
            "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>1O</QTY><PRC>70000</PRC></PKT>"),
        ui.handle());
    ASSERT_TRUE(test::PumpUntil([&] { return endpoint.Packets(1006).size() == 2; }, 5s));
    EXPECT_EQ(endpoint.Packets(1006).back().GetTag("ERR"), "1");
    test::PumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(Orders().size(), sent);
}

// The relay server pushes strategy changes while the engine runs: the rules change and the user
// interface gets the refreshed lists.
TEST_F(OrderRoad, StrategyPushesFromTheRelayChangeTheRulesWhileRunning)
{
    ASSERT_EQ(relay->Push(1234, "<PKT><GBN>5003</GBN><PROC>1</PROC><SEQ>99</SEQ><SHCODE>000660</SHCODE><QTY>5</QTY>"
                                "<UNITQTY>1</UNITQTY></PKT>"),
              1);
    ASSERT_EQ(relay->Push(1234, "<PKT><GBN>5002</GBN><PROC>3</PROC><SEQNO>7</SEQNO><SHCODE>005930</SHCODE></PKT>"), 1);
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            std::lock_guard lock(frame->EngineMutex());
            return frame->Core().Manager().FindAutoBuy(99) && frame->Core().Manager().SellRules().empty();
        },
        5s));
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            for (const auto& p : endpoint.Packets(1003))
                if (p.GetTag("IDX") == "102" && p.GetTag("DATA").find("000660|0|99|") != std::string::npos)
                    return true;
            return false;
        },
        5s));
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            for (const auto& p : endpoint.Packets(1003))
                if (p.GetTag("IDX") == "101" && !p.GetTag("DATA1").empty())
                    return true;
            return false;
        },
        5s));
}

}  // namespace
}  // namespace ove
