#pragma once
// The logged-in chain's fixture: OV2 starts the real OVE1, which logs in at ovsim's broker by
// itself with a saved login (its passwords in a keyring of the run's own D-Bus session, the demo
// user's certificate issued by the simulated broker), while ovsim's relay server and broker play
// one market.
#include "platform/testing/SessionBus.h"
#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"
#include "sim/broker/SimLoginScript.h"
#include "sim/broker/SimOrderDesk.h"
#include "sim/broker/SimOrderableQuantity.h"
#include "sim/market/MarketBroker.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketRelay.h"
#include "sim/relay/RelayLive.h"
#include "tests/e2e/E2eSupport.h"

namespace e2e {

class LoggedInChain : public ChainTest {
protected:
    static const BrokerIdentity& Identity()
    {
        static const BrokerIdentity identity = FixtureCertificates::MakeBroker();
        return identity;
    }

    void SetUp() override
    {
        ChainTest::SetUp();
        const fs::path src = std::getenv("OV_SOURCE_DIR");
        fs::create_hard_link(Bin() / "OVE1", folder / "OVE1");
        fs::create_symlink(Bin() / "libSKCommIF.so", folder / "libSKCommIF.so");
        fs::create_directories(folder / "home");
        ASSERT_TRUE(IssueKitCertificate(Identity().authority, folder / "kit", "demo0001", "certpw12", 365L * 86400));
        std::ofstream(folder / "VexaCA.pem") << Identity().authority.CertPem();
        std::ofstream(folder / "ovtrader.ini") << "[config]\nBrokerHost=127.0.0.1\n";

        // ovsim as the demo runs it: the broker pair with its fixtures and login, the relay
        // server, one market feeding both.
        MarketConfig market;
        market.rate = 50;
        feed = std::make_unique<MarketFeed>(market);
        // The broker's keep-alive keeps pace with the library's silence limit, which a test's
        // time scale shortens as well.
        SimBrokerOptions options = brokerOptions;
        options.keepAliveMs /= timeScale;
        broker = std::make_unique<SimBrokerServer>(options, &Identity());
        script = std::make_unique<SimBrokerScript>(src / "sim/data/broker");
        script->Attach(*broker);
        login = std::make_unique<SimLoginScript>(src / "sim/data/broker", Identity().authority);
        login->Attach(*broker, script.get());
        marketBroker = std::make_unique<MarketBroker>(*script, *broker, *feed);
        PrepareBroker();
        ASSERT_TRUE(broker->Start());
        // The engine's library connects to a fixed port; its port probe finds the broker's.
        std::ofstream(folder / "VexaAPI.ini") << "[API]\nPROBE_PORTS=" << broker->requestPort() << "\n";
        relay = std::make_unique<RelayServer>(
            RelayOptions{.dataFolder = relayData.empty() ? src / "sim/data/relay" : relayData, .pushStrategies = true});
        marketRelay = std::make_unique<MarketRelay>(*relay, *feed);
        // The member declined the live broadcast earlier: no consent page covers the windows the
        // tests look at (the live broadcast's own test replaces this with a member yet to answer).
        live = std::make_unique<RelayLive>(*relay, LiveOptions{.consent = LiveOptions::Consent{"N", "Y", "N"}});
        feed->Start();
    }
    // More of ovsim's broker before it starts (its script and server are made).
    virtual void PrepareBroker() {}
    // ovsim's order desk at the broker (from PrepareBroker): it takes the orders, plays the
    // exchange on the market's books unless `trades` is false, and keeps the account's holdings,
    // none until the test holds some.
    SimOrderDesk& OpenDesk(bool trades = true)
    {
        desk = std::make_unique<SimOrderDesk>(*script, *broker);
        if (trades)
            desk->Trade(*feed);
        desk->Hold("000000", 0, 0);
        return *desk;
    }

    void TearDown() override
    {
        // The quantities may ask the desk for its cash: they go first.
        orderable.reset();
        desk.reset();
        if (feed)
            feed->Stop();
        marketRelay.reset();
        live.reset();
        ChainTest::TearDown();
        marketBroker.reset();
        login.reset();
        script.reset();
        broker.reset();
        feed.reset();
    }

    // OV2 in a D-Bus session of its own whose keyring holds the engine's saved login; the engine
    // OV2 starts inherits the session.
    std::unique_ptr<Ov2> StartOv2(std::vector<std::pair<QString, QString>> env = {})
    {
        const std::string seed = "\"$SEED\" \"$DIR\" " + std::to_string(kMember) +
                                 " OVE_ID=demo0001 OVE_PWD=demo1234 OVE_CERT=certpw12 OVE_AUTOLOGIN=1"
                                 " ACCT=55501012345 ACCTPWD=0000" +
                                 settings;
        const std::string script =
            "printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 9; " + seed +
            " || exit 8; exec \"$@\"";
        if (ov2Clock)
            env.insert(env.begin(), {ovp::kKoreaShiftVariable, *ov2Clock});
        if (timeScale > 1)
            env.insert(env.begin(), {ovp::kTimeScaleVariable, QString::number(timeScale)});
        env.insert(env.end(), {{"HOME", QString::fromStdString((folder / "home").string())},
                               {"DIR", QString::fromStdString(folder.string())},
                               {"SEED", QString::fromStdString((Bin() / "ove1_config_seed").string())},
                               {"SKCOMMIF_HOME", QString::fromStdString((folder / "kit").string())},
                               {"OVE1_TEST_ANSWERS", "1,1,1,1"}});
        return std::make_unique<Ov2>(folder, "ov2", Args(), env,
                                     std::vector<std::string>{"/usr/bin/setsid", "dbus-run-session",
                                                              ovp::test::SessionBusConfigArgument(folder), "--", "sh",
                                                              "-c", script, "sh"});
    }

    // The shift of Korea's clock OV2 reads (its engine too), when a road sets one (ClockReading).
    std::optional<QString> ov2Clock;
    // How many times faster OV2 and its engine run their back-offs and long waits (1: as a user's).
    int timeScale = 1;
    // The broker pair's options; a fixture sets them in its constructor. The broker's keep-alive
    // feed runs as a real broker's does (sped up with the time scale), so a road that stops the
    // market for longer than the library's silence limit (60 s) keeps its broker connection.
    SimBrokerOptions brokerOptions{.keepAliveMs = 10000};
    // The relay's member fixtures (sim/data/relay unless a fixture names a folder of its own).
    fs::path relayData;
    // More of the saved settings, " TAG=value" each (the popups' amount WON, for one).
    std::string settings;
    std::unique_ptr<MarketFeed> feed;
    std::unique_ptr<SimBrokerServer> broker;
    std::unique_ptr<SimBrokerScript> script;
    std::unique_ptr<SimLoginScript> login;
    std::unique_ptr<MarketBroker> marketBroker;
    std::unique_ptr<MarketRelay> marketRelay;
    std::unique_ptr<RelayLive> live;
    // The order desk (OpenDesk) and the orderable-quantity answers, for the tests that trade.
    std::unique_ptr<SimOrderDesk> desk;
    std::unique_ptr<SimOrderableQuantity> orderable;
};

}  // namespace e2e
