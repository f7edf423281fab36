// ovsim: the simulated peers of the product on loopback. Each server is created from its
// options and listens until ovsim gets SIGINT or SIGTERM. Add a server with its option check
// and one Keep in the Build step of its kind below.
#include "sim/base/SimOptions.h"
#include "sim/base/SimServer.h"
#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/HandshakeServer.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"
#include "sim/broker/SimLoginScript.h"
#include "sim/broker/SimOrderDesk.h"
#include "sim/broker/SimOrderableQuantity.h"
#include "sim/broker/SimScriptPlayer.h"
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

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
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
        "  --broker-script-pace N  play FILE N times faster (1 to 100, default 1): every time in it is\n"
        "                      divided by N, so a test walks a scripted day in a fraction of its time\n"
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

// The pace of the broker script (--broker-script-pace, default 1); anything but a whole number
// from 1 to 100 throws.
int BrokerScriptPace(SimOptions& options)
{
    const std::string text = options.Get("broker-script-pace").value_or("1");
    int pace = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pace);
    if (error != std::errc() || end != text.data() + text.size() || pace < 1 || pace > 100)
        throw std::runtime_error("--broker-script-pace takes a whole number from 1 to 100");
    return pace;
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

// Every peer ovsim plays, and what plays through them. They end from the last member up, so each
// ends before what it answers through.
struct Peers {
    const BrokerIdentity broker = FixtureCertificates::MakeBroker();  // fresh keys on every start
    // Declared before the servers, so it ends after the web server that calls into it.
    std::unique_ptr<UpdateSite> updateSite;
    std::vector<std::unique_ptr<SimServer>> servers;
    std::unique_ptr<SimBrokerScript> brokerScript;  // ends before the server it answers for
    std::unique_ptr<SimLoginScript> loginScript;
    std::string marketError;
    std::optional<MarketConfig> marketConfig;
    // One market feeds the relay and the broker, so both see the same prices; declared after the
    // servers so it ends first, and stopped before anything it feeds ends.
    std::unique_ptr<MarketFeed> market;
    std::unique_ptr<MarketBroker> marketBroker;
    std::unique_ptr<MarketRelay> marketRelay;
    // The desk trades on the market: it ends before the market and the script it answers through.
    std::unique_ptr<SimOrderDesk> orderDesk;
    std::unique_ptr<SimScriptPlayer> scriptPlayer;  // plays through the desk: ends before it
    std::unique_ptr<SimOrderableQuantity> orderable;
    std::unique_ptr<RelayDrawings> drawings;  // ends before the relay it answers through
    std::unique_ptr<RelayTraining> training;  // the training's day lists and day ticks, from the market
    std::unique_ptr<TrainingTicks> trainingTicks;
    std::unique_ptr<MarketPages> marketPages;  // the service's market pages: quotes and calendar
    std::unique_ptr<RelayReplay> replay;       // the replay's memo and reference data
    std::unique_ptr<RelayLive> live;           // the live broadcast's consent and start and stop
};

// The server joins the peers as soon as it is made: the parts made on it end before it, also when
// a later option fails and ovsim ends without running.
template <class Server>
Server& Keep(Peers& peers, std::unique_ptr<Server> server)
{
    Server& kept = *server;
    peers.servers.push_back(std::move(server));
    return kept;
}

// The market the options ask for; a malformed option is kept as the market's error.
void ParseMarket(SimOptions& options, Peers& peers)
{
    peers.marketConfig = MarketFeed::ConfigFrom(options, peers.marketError);
    if (peers.marketConfig && peers.marketError.empty())
        peers.market = std::make_unique<MarketFeed>(*peers.marketConfig);
}

void BuildHandshake(SimOptions& options, Peers& peers)
{
    if (auto port = options.Port("handshake-port"))
        Keep(peers, std::make_unique<HandshakeServer>(peers.broker, HandshakeFaults{}, *port));
}

// The broker pair, with its fixture answers, its order desk and the market's real-time trades.
void BuildBroker(SimOptions& options, Peers& peers)
{
    auto port = options.Port("broker-port");
    if (!port)
        return;
    SimBrokerOptions o{.requestPort = *port, .realTimePort = options.Port("broker-realtime-port").value_or(0)};
    // The keep-alive feed of the real-time connection, as a broker sends it: without it a market
    // that goes quiet for a minute looks like a lost connection to the library.
    o.keepAliveMs = std::atoi(options.Get("broker-keepalive-ms").value_or("10000").c_str());
    SimBrokerServer& pair = Keep(peers, std::make_unique<SimBrokerServer>(o, &peers.broker));
    if (auto dir = options.Get("broker-data")) {
        // TR answers and the real-time feed from fixture files (sim/data/broker).
        peers.brokerScript = std::make_unique<SimBrokerScript>(*dir);
        peers.brokerScript->Attach(pair);
        // The login TRs; everything else goes on to the fixture answers.
        peers.loginScript = std::make_unique<SimLoginScript>(*dir, peers.broker.authority);
        peers.loginScript->Attach(pair, peers.brokerScript.get());
        if (auto ms = options.Get("broker-feed-ms"))
            peers.brokerScript->StartFeed(std::atoi(ms->c_str()));
        if (auto file = options.Get("broker-script")) {
            peers.orderDesk = std::make_unique<SimOrderDesk>(*peers.brokerScript, pair);
            if (peers.market)
                peers.orderDesk->Trade(*peers.market);  // its ticks, limits and books
            peers.orderDesk->SetFillDelay(std::atoi(options.Get("broker-fill-ms").value_or("500").c_str()));
            if (auto refusal = options.Get("broker-refuse"))
                peers.orderDesk->RefuseNewOrders(*refusal);
            peers.scriptPlayer =
                std::make_unique<SimScriptPlayer>(*peers.orderDesk, *peers.brokerScript, BrokerScriptPace(options));
            if (!peers.scriptPlayer->Play(*file))
                throw std::runtime_error("cannot read the broker script " + *file);
        }
        // The orderable-quantity queries, priced at the desk's last quote for a market order.
        std::function<int(const std::string&)> lastPrice;
        if (peers.orderDesk)
            lastPrice = [desk = peers.orderDesk.get()](const std::string& code) { return desk->LastPrice(code); };
        peers.orderable = std::make_unique<SimOrderableQuantity>(*peers.brokerScript, lastPrice);
        if (peers.orderDesk)  // the cash the desk's fills leave
            peers.orderable->FollowCash([desk = peers.orderDesk.get()] { return desk->Buyable(); });
        if (peers.market)
            peers.marketBroker = std::make_unique<MarketBroker>(*peers.brokerScript, pair, *peers.market);
    }
    if (!pair.Start())
        throw std::runtime_error("broker pair: cannot listen");
}

// The relay server with the parts that answer through it: the market's, the drawings, the
// replay's and the live broadcast's.
void BuildRelay(SimOptions& options, Peers& peers)
{
    auto port = options.Port("relay-port");
    if (!port)
        return;
    RelayOptions o{.port = *port, .dataFolder = options.Get("relay-data").value_or(""), .pushStrategies = true};
    // The member's watch-list groups, alarms and close-price list outlive a restart, kept beside
    // the member's strategies unless another folder is named.
    o.keepFolder = options.Get("relay-keep").value_or(o.dataFolder.string());
    RelayServer& relay = Keep(peers, std::make_unique<RelayServer>(o));
    if (peers.market) {
        peers.marketRelay = std::make_unique<MarketRelay>(relay, *peers.market);
        std::string chartError;
        if (auto faults = MarketChartFaults::From(options, chartError))
            peers.marketRelay->Charts().SetFaults(*faults);
        if (!chartError.empty())
            throw std::runtime_error(chartError);
        peers.training = std::make_unique<RelayTraining>(relay, peers.market->Model());
    }
    peers.drawings = std::make_unique<RelayDrawings>(relay, o.dataFolder);
    peers.replay = std::make_unique<RelayReplay>(relay, peers.marketConfig.value_or(MarketConfig{}));
    peers.live = std::make_unique<RelayLive>(relay, LiveOptionsFrom(options));
    if (auto order = options.Get("drawings-order")) {
        if (*order == "before")
            peers.drawings->SetOrder(RelayDrawings::Order::BeforeChart);
        else if (*order == "next-stock")
            peers.drawings->SetOrder(RelayDrawings::Order::AfterNextStock);
        else if (*order != "after")
            throw std::runtime_error("--drawings-order takes after, before or next-stock");
    }
}

// The web server with the service's pages, the update site and the market's pages.
void BuildWeb(SimOptions& options, Peers& peers)
{
    auto port = options.Port("web-port");
    if (!port)
        return;
    WebOptions o{.port = *port, .dataFolder = options.Get("web-data").value_or("")};
    WebServer& web = Keep(peers, std::make_unique<WebServer>(o));
    ReplayPages::Install(web, peers.marketConfig.value_or(MarketConfig{}));
    NewsPages{web};  // the news list pages (their records live with the route)
    if (peers.live)
        peers.live->Install(web);  // the consent page's agreement reaches the relay's answer
    if (auto dir = options.Get("update-dir"))
        peers.updateSite = MakeUpdateSite(options, web, *dir, peers.servers);
    if (peers.market) {
        peers.trainingTicks = std::make_unique<TrainingTicks>(web, peers.market->Model());
        peers.marketPages = std::make_unique<MarketPages>(web, peers.market->Model());
    }
    std::string ticksError;
    if (auto faults = TrainingTicks::FaultsFrom(options, ticksError))
        web.SetFaults(*faults);
    if (!ticksError.empty())
        throw std::runtime_error(ticksError);
}

// The broker's certificate files the options ask for: its CA certificate and the demo user's
// certificate in the kit's store. Returns the exit status of a failure, else 0.
int WriteBrokerFiles(SimOptions& options, const BrokerIdentity& broker)
{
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
    return 0;
}

// Every peer the options name, each server listening. Returns the exit status of a failure, else 0.
int BuildPeers(SimOptions& options, Peers& peers)
{
    ParseMarket(options, peers);
    try {
        BuildHandshake(options, peers);
        BuildBroker(options, peers);
        BuildRelay(options, peers);
        BuildWeb(options, peers);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovsim: %s\n", e.what());
        return 1;
    }
    return WriteBrokerFiles(options, peers.broker);
}

// After every server asked for its options: an option nobody asked for, a malformed one or no
// server at all is a usage error (2), else 0.
int CheckOptions(const SimOptions& options, const Peers& peers)
{
    if (!options.Unused().empty()) {
        for (const std::string& unknown : options.Unused())
            std::fprintf(stderr, "ovsim: unknown option %s\n", unknown.c_str());
        Usage();
        return 2;
    }
    if (!options.Ok() || !peers.marketError.empty() || peers.servers.empty()) {
        if (!options.Ok())
            std::fprintf(stderr, "ovsim: %s\n", options.Error().c_str());
        if (!peers.marketError.empty())
            std::fprintf(stderr, "ovsim: %s\n", peers.marketError.c_str());
        Usage();
        return 2;
    }
    return 0;
}

// Says where each server listens, starts the market and waits for SIGINT or SIGTERM.
void Run(Peers& peers)
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    for (const auto& server : peers.servers)
        std::printf("ovsim: %s on 127.0.0.1:%u\n", server->Name().c_str(), server->Port());
    if (peers.market) {
        const MarketModel& model = peers.market->Model();
        std::printf("ovsim: market of %zu stocks, %d trades a second from %06d\n", model.Stocks().size(),
                    model.Config().rate, model.Config().startTime);
        peers.market->Start();
    }
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
}

// The market stops before anything it feeds ends; the peers end with `peers`, in its order.
void Stop(Peers& peers)
{
    if (peers.market)
        peers.market->Stop();
}

}  // namespace

int main(int argc, char** argv)
{
    SimOptions options(argc, argv);
    Peers peers;
    if (const int status = BuildPeers(options, peers); status != 0)
        return status;
    if (const int status = CheckOptions(options, peers); status != 0)
        return status;
    Run(peers);
    Stop(peers);
    return 0;
}
