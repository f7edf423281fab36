// ovsim: the simulated peers of the product on loopback. Each server is created from its
// options and listens until ovsim gets SIGINT or SIGTERM. Add a server with its option check
// and one push_back below.
#include "sim/SimOptions.h"
#include "sim/SimServer.h"
#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/HandshakeServer.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"
#include "sim/broker/SimLoginScript.h"
#include "sim/broker/SimOrderDesk.h"
#include "sim/broker/SimOrderableQuantity.h"
#include "sim/market/MarketBroker.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketRelay.h"
#include "sim/relay/RelayDrawings.h"
#include "sim/relay/RelayLive.h"
#include "sim/relay/RelayReplay.h"
#include "sim/relay/RelayServer.h"
#include "sim/relay/RelayTraining.h"
#include "sim/web/MarketPages.h"
#include "sim/web/NewsPages.h"
#include "sim/web/ReplayPages.h"
#include "sim/web/TrainingTicks.h"
#include "sim/web/UpdateSite.h"
#include "sim/web/WebServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

void Usage()
{
    std::fprintf(
        stderr,
        "usage: ovsim [--handshake-port N] [--broker-port N [--broker-realtime-port N] [--broker-keepalive-ms N]]\n"
        "             [--broker-ca FILE]\n"
        "             [--relay-port N [--relay-data DIR] [--relay-keep DIR]] [--web-port N [--web-data DIR]]\n"
        "             [--market-seed N] [--market-rate N] [--market-stocks N] [--market-start HHMMSS]\n"
        "  --handshake-port N  secure-channel handshake responder (0: any free port)\n"
        "  --broker-port N     the broker's request and real-time connections (0: any free port)\n"
        "  --broker-keepalive-ms N  the real-time connection's keep-alive record every N ms\n"
        "                      (default 10000; 0: none)\n"
        "  --broker-data DIR   answer TRs and feed real-time records from fixtures (sim/data/broker)\n"
        "  --broker-feed-ms N  push the registered feed records every N ms\n"
        "  --broker-script FILE  take orders, fill them and play the scripted quotes of FILE\n"
        "                      (sim/data/broker/demo-day.txt) as an exchange: an order trades N ms after it\n"
        "                      is taken (--broker-fill-ms N, default 500) against the book, a limit order\n"
        "                      rests until the book reaches its price; with --broker-refuse MSG every new order\n"
        "                      is refused with the broker message MSG (\"02714 주문가능수량을 초과하였습니다.\")\n"
        "  --kit-store DIR     issue the demo user's certificate (signed by the broker's CA) into the\n"
        "                      certificate kit's store DIR, its key sealed with --kit-password\n"
        "  --kit-password PW   the demo user's certificate password (needed with --kit-store)\n"
        "  --relay-port N      the relay server's member sessions (0: any free port)\n"
        "  --relay-data DIR    the relay server's fixtures, one folder per member (sim/data/relay)\n"
        "  --relay-keep DIR    where the members' watch-list groups, alarms and close-price lists are kept\n"
        "                      across restarts (default: the --relay-data folder)\n"
        "  --web-port N        the service's web pages for the HTML dialogs (0: any free port)\n"
        "  --web-data DIR      the folder of those pages (sim/data/web)\n"
        "  --broker-ca FILE    write the simulated broker's CA certificate (the client's trust anchor)\n"
        "  --market-seed N     play a market (any --market-* option turns it on): the seed of its stock\n"
        "                      master and its trading day (default 1); quotes go to the relay's and the\n"
        "                      broker's (with --broker-data) clients that registered for them\n"
        "  --market-rate N     trades a second (default 20)\n"
        "  --market-stocks N   stocks in the master (default 2500)\n"
        "  --market-start T    market time HHMMSS of the first trade (default 090000; the day ends 153000)\n"
        "  --drawings-order O  the stored chart drawings (8102) come after the chart answer (after, the\n"
        "                      default), before it, or after the session's next stock change (next-stock)\n"
        "  --chart-fault F     the market's chart answers: drop, delay (--chart-delay-ms N, default 2000),\n"
        "                      damage or unknown-id (answered with chart id 99999)\n"
        "  --live-consent A,D,X  the relay answers 8007 with AGREE A, DISAGREE D, DISABLED X (Y or N;\n"
        "                      default: no answer until the member agrees on the consent page)\n"
        "  --live-event N      the broadcast's event number (default 1)\n"
        "  --live-start-ms N   push 8004 START (CONFIRM 0) N ms after a member's login; with\n"
        "                      --live-stop-ms N, 8004 STOP N ms after that\n"
        "  --hoga-fault F      the training's day-tick page answers 404 or a short body (short);\n"
        "  --hoga-delay-ms N   and waits N ms before each answer\n"
        "  --update-dir DIR    serve the launcher's signed update manifest at /update/manifest.txt, listing\n"
        "                      the files of DIR named by --update-files (default OV2) and starting OV2 with\n"
        "                      the relay's host and port and member --update-member (default 1234);\n"
        "                      --update-bom 0 leaves out the byte-order mark; --update-fault F: 404,\n"
        "                      truncated, no-length, wrong-size, wrong-digest, bad-signature, dotdot-entry,\n"
        "                      absolute-entry or oversized-entry\n");
}

// The launcher's update site on the web server: the files of dir named by --update-files, the
// EXEC record pointing at the relay server started before it.
std::unique_ptr<UpdateSite> MakeUpdateSite(SimOptions& options, WebServer& web, const std::string& dir,
                                           const std::vector<std::unique_ptr<SimServer>>& servers)
{
    UpdateSiteOptions o;
    for (const auto& server : servers)
        if (server->Name() == "relay")
            o.relayPort = server->Port();
    o.member = options.Get("update-member").value_or("1234");
    o.byteOrderMark = options.Get("update-bom").value_or("1") != "0";
    if (auto name = options.Get("update-fault"); name && !ParseUpdateFault(*name, o.fault))
        throw std::runtime_error("unknown --update-fault " + *name);
    std::vector<std::pair<std::string, std::string>> files;
    const std::string names = options.Get("update-files").value_or("OV2");
    for (std::size_t start = 0; start <= names.size();) {
        std::size_t end = names.find(',', start);
        if (end == std::string::npos)
            end = names.size();
        const std::string name = names.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        std::ifstream in(std::filesystem::path(dir) / name, std::ios::binary);
        if (!in)
            throw std::runtime_error("update: cannot read " + (std::filesystem::path(dir) / name).string());
        files.emplace_back(name, std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
    return std::make_unique<UpdateSite>(web, o, std::move(files));
}

// The live broadcast's switches; a malformed consent throws.
LiveOptions LiveOptionsFrom(SimOptions& options)
{
    LiveOptions o;
    if (auto consent = options.Get("live-consent")) {
        const std::string& c = *consent;
        auto yn = [](char v) { return v == 'Y' || v == 'N'; };
        if (c.size() != 5 || c[1] != ',' || c[3] != ',' || !yn(c[0]) || !yn(c[2]) || !yn(c[4]))
            throw std::runtime_error("--live-consent takes three of Y or N, as Y,N,N");
        o.consent = LiveOptions::Consent{std::string(1, c[0]), std::string(1, c[2]), std::string(1, c[4])};
    }
    o.eventSeq = std::atoi(options.Get("live-event").value_or("1").c_str());
    o.startAfterMs = std::atoi(options.Get("live-start-ms").value_or("-1").c_str());
    o.stopAfterMs = std::atoi(options.Get("live-stop-ms").value_or("-1").c_str());
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    SimOptions options(argc, argv);
    const BrokerIdentity broker = FixtureCertificates::MakeBroker();  // fresh keys on every start

    // Declared before the servers, so it ends after the web server that calls into it.
    std::unique_ptr<UpdateSite> updateSite;
    std::vector<std::unique_ptr<SimServer>> servers;
    std::unique_ptr<SimBrokerScript> brokerScript;  // ends before the server it answers for
    std::unique_ptr<SimLoginScript> loginScript;
    std::string marketError;
    const auto marketConfig = MarketFeed::ConfigFrom(options, marketError);
    // One market feeds the relay and the broker, so both see the same prices; declared after the
    // servers so it ends first, and stopped before anything it feeds ends.
    std::unique_ptr<MarketFeed> market;
    std::unique_ptr<MarketBroker> marketBroker;
    std::unique_ptr<MarketRelay> marketRelay;
    // The desk trades on the market: it ends before the market and the script it answers through.
    std::unique_ptr<SimOrderDesk> orderDesk;
    std::unique_ptr<SimOrderableQuantity> orderable;
    std::unique_ptr<RelayDrawings> drawings;  // ends before the relay it answers through
    std::unique_ptr<RelayTraining> training;  // the training's day lists and day ticks, from the market
    std::unique_ptr<TrainingTicks> trainingTicks;
    std::unique_ptr<MarketPages> marketPages;  // the service's market pages: quotes and calendar
    std::unique_ptr<RelayReplay> replay;  // the replay's memo and reference data
    std::unique_ptr<RelayLive> live;      // the live broadcast's consent and start and stop
    if (marketConfig && marketError.empty())
        market = std::make_unique<MarketFeed>(*marketConfig);
    try {
        if (auto port = options.Port("handshake-port"))
            servers.push_back(std::make_unique<HandshakeServer>(broker, HandshakeFaults{}, *port));
        if (auto port = options.Port("broker-port")) {
            SimBrokerOptions o{.requestPort = *port, .realTimePort = options.Port("broker-realtime-port").value_or(0)};
            // The keep-alive feed of the real-time connection, as a broker sends it: without it a
            // market that goes quiet for a minute looks like a lost connection to the library.
            o.keepAliveMs = std::atoi(options.Get("broker-keepalive-ms").value_or("10000").c_str());
            auto pair = std::make_unique<SimBrokerServer>(o, &broker);
            if (auto dir = options.Get("broker-data")) {
                // TR answers and the real-time feed from fixture files (sim/data/broker).
                brokerScript = std::make_unique<SimBrokerScript>(*dir);
                brokerScript->Attach(*pair);
                // The login TRs; everything else goes on to the fixture answers.
                loginScript = std::make_unique<SimLoginScript>(*dir, broker.authority);
                loginScript->Attach(*pair, brokerScript.get());
                if (auto ms = options.Get("broker-feed-ms"))
                    brokerScript->StartFeed(std::atoi(ms->c_str()));
                if (auto file = options.Get("broker-script")) {
                    orderDesk = std::make_unique<SimOrderDesk>(*brokerScript, *pair);
                    if (market)
                        orderDesk->Trade(*market);  // its ticks, limits and books
                    orderDesk->SetFillDelay(std::atoi(options.Get("broker-fill-ms").value_or("500").c_str()));
                    if (auto refusal = options.Get("broker-refuse"))
                        orderDesk->RefuseNewOrders(*refusal);
                    if (!orderDesk->Play(*file))
                        throw std::runtime_error("cannot read the broker script " + *file);
                }
                // The orderable-quantity queries, priced at the desk's last quote for a market order.
                std::function<int(const std::string&)> lastPrice;
                if (orderDesk)
                    lastPrice = [desk = orderDesk.get()](const std::string& code) { return desk->LastPrice(code); };
                orderable = std::make_unique<SimOrderableQuantity>(*brokerScript, lastPrice);
                if (orderDesk)  // the cash the desk's fills leave
                    orderable->FollowCash([desk = orderDesk.get()] { return desk->Buyable(); });
                if (market)
                    marketBroker = std::make_unique<MarketBroker>(*brokerScript, *pair, *market);
            }
            if (!pair->Start())
                throw std::runtime_error("broker pair: cannot listen");
            servers.push_back(std::move(pair));
        }
        if (auto port = options.Port("relay-port")) {
            RelayOptions o{.port = *port, .dataFolder = options.Get("relay-data").value_or(""), .pushStrategies = true};
            // The member's watch-list groups, alarms and close-price list outlive a restart,
            // kept beside the member's strategies unless another folder is named.
            o.keepFolder = options.Get("relay-keep").value_or(o.dataFolder.string());
            auto relay = std::make_unique<RelayServer>(o);
            if (market) {
                marketRelay = std::make_unique<MarketRelay>(*relay, *market);
                std::string chartError;
                if (auto faults = MarketChartFaults::From(options, chartError))
                    marketRelay->Charts().SetFaults(*faults);
                if (!chartError.empty())
                    throw std::runtime_error(chartError);
                training = std::make_unique<RelayTraining>(*relay, market->Model());
            }
            drawings = std::make_unique<RelayDrawings>(*relay, o.dataFolder);
            replay = std::make_unique<RelayReplay>(*relay, marketConfig.value_or(MarketConfig{}));
            live = std::make_unique<RelayLive>(*relay, LiveOptionsFrom(options));
            if (auto order = options.Get("drawings-order")) {
                if (*order == "before")
                    drawings->SetOrder(RelayDrawings::Order::BeforeChart);
                else if (*order == "next-stock")
                    drawings->SetOrder(RelayDrawings::Order::AfterNextStock);
                else if (*order != "after")
                    throw std::runtime_error("--drawings-order takes after, before or next-stock");
            }
            servers.push_back(std::move(relay));
        }
        if (auto port = options.Port("web-port")) {
            WebOptions o{.port = *port, .dataFolder = options.Get("web-data").value_or("")};
            auto web = std::make_unique<WebServer>(o);
            ReplayPages::Install(*web, marketConfig.value_or(MarketConfig{}));
            NewsPages{*web};  // the news list pages (their records live with the route)
            if (live)
                live->Install(*web);  // the consent page's agreement reaches the relay's answer
            if (auto dir = options.Get("update-dir"))
                updateSite = MakeUpdateSite(options, *web, *dir, servers);
            if (market) {
                trainingTicks = std::make_unique<TrainingTicks>(*web, market->Model());
                marketPages = std::make_unique<MarketPages>(*web, market->Model());
            }
            std::string ticksError;
            if (auto faults = TrainingTicks::FaultsFrom(options, ticksError))
                web->SetFaults(*faults);
            if (!ticksError.empty())
                throw std::runtime_error(ticksError);
            servers.push_back(std::move(web));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovsim: %s\n", e.what());
        return 1;
    }
    if (auto caFile = options.Get("broker-ca")) {
        std::ofstream out(*caFile, std::ios::binary | std::ios::trunc);
        out << broker.authority.CertPem();
        if (!out) {
            std::fprintf(stderr, "ovsim: cannot write %s\n", caFile->c_str());
            return 1;
        }
    }
    if (auto store = options.Get("kit-store")) {
        const auto password = options.Get("kit-password");
        if (!password || password->empty()) {
            std::fprintf(stderr, "ovsim: --kit-store needs --kit-password\n");
            return 2;
        }
        if (!IssueKitCertificate(broker.authority, *store, "demo0001", *password)) {
            std::fprintf(stderr, "ovsim: cannot write the demo certificate into %s\n", store->c_str());
            return 1;
        }
    }
    if (!options.Unused().empty()) {
        for (const std::string& unknown : options.Unused())
            std::fprintf(stderr, "ovsim: unknown option %s\n", unknown.c_str());
        Usage();
        return 2;
    }
    if (!options.Ok() || !marketError.empty() || servers.empty()) {
        if (!options.Ok())
            std::fprintf(stderr, "ovsim: %s\n", options.Error().c_str());
        if (!marketError.empty())
            std::fprintf(stderr, "ovsim: %s\n", marketError.c_str());
        Usage();
        return 2;
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    for (const auto& server : servers)
        std::printf("ovsim: %s on 127.0.0.1:%u\n", server->Name().c_str(), server->Port());
    if (market) {
        std::printf("ovsim: market of %zu stocks, %d trades a second from %06d\n", market->Model().Stocks().size(),
                    market->Model().Config().rate, market->Model().Config().startTime);
        market->Start();
    }
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    if (market)
        market->Stop();
    return 0;
}
