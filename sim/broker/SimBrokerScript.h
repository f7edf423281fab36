// The simulated broker's scripted behaviour, from fixture files in a data folder: it answers TR
// requests with the reply file of their TR code (data in one or in first, middle and last
// fragments, compressed as the file says and encrypted as the TR information says, then the end
// frame; or a message, or a system error), serves the information files of the file request
// "c0003", keeps the real-time registrations it receives and pushes the records of its feed file
// whose code and key are registered. Attach it to a server before clients connect; the answers
// run on the server's thread, the accessors and pushes on any thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/base/BrokerFeed.h"
#include "sim/broker/SimBrokerServer.h"

// A TR request as the library sent it: the 16-byte TR header, the kind header and the rest.
struct SimTrRequest {
    bool ok = false;
    std::uint8_t signMarker = 0;
    std::string code;  // both parts put together, blanks and '#' removed
    char kind = ' ';
    std::string kindHeader;
    std::string body;  // input block, then the signature when there is one
    static SimTrRequest Parse(const std::string& payload);
};

// The registrations and the records' form are BrokerFeed's (sim/base/BrokerFeed.h).
class SimBrokerScript : public BrokerFeed {
public:
    // Folder layout: trinfo.dat (TR information), idinfo.dat, replies/<TR code>.txt, feed.txt.
    explicit SimBrokerScript(std::filesystem::path dataFolder);
    ~SimBrokerScript();
    void Attach(SimBrokerServer& server);

    std::vector<SimBrokerServer::Reply> Answer(const SimMessage& m);

    // Takes new orders (CSPAT00601) in place of their reply file: fills the reply's message and
    // data (no data: a refusal). Set before clients connect (SimOrderDesk does).
    std::function<bool(const SimTrRequest&, std::string& message, std::string& data)> onNewOrder;
    // Answers the holdings query (t0424) in place of its reply file when it returns true.
    std::function<bool(std::string& data)> onHoldings;
    // Answers the orders-of-the-day query (t0425) in place of its reply file when it returns true.
    std::function<bool(const SimTrRequest&, std::string& data)> onOrders;
    // Answers of their own for further TRs, each from the file of the part that plays it: the
    // answer fills the reply's message and data of block kind `kind` and returns true; false
    // falls back to the TR's reply file. Set before clients connect.
    using TrAnswer = std::function<bool(const SimTrRequest&, std::string& message, std::string& data)>;
    void AnswerTr(const std::string& code, char kind, TrAnswer answer);

    void SetKeyLength(const std::string& code, int length) override;
    std::set<std::pair<std::string, std::string>> Registered() const override;
    // The 'D' payload of every feed record whose code and key are registered; empty when none.
    std::string FeedPayload() const;
    // Sends FeedPayload as one 'D' frame on the newest real-time connection; false when empty.
    bool PushFeed(bool compress = false);
    // Pushes the feed every `periodMs` on a thread of its own until destruction.
    void StartFeed(int periodMs);

    static std::string Utf8ToCp949(const std::string& utf8);
    // Fixture helpers shared by the broker's scripts.
    static std::string ReadFile(const std::filesystem::path& p);
    // The head of a TR reply's data: the reply's TR header and a blank header of kind `kind`
    // ('A' to 'E'), as the library reads a reply.
    static std::string ReplyHead(const std::string& code, char kind);
    static std::vector<std::string> Split(const std::string& s, char sep);

private:
    struct TrPart {
        char kind;
        TrAnswer answer;
    };
    std::map<std::string, TrPart> parts_;  // by TR code; set before clients connect
    struct ReplyScript;
    bool LoadReply(const std::string& code, ReplyScript& out) const;
    int EncryptFlagOf(const std::string& code) const;
    void OnRegistration(char type, const std::string& text);
    int KeyLengthOf(const std::string& code) const;

    std::filesystem::path folder_;
    SimBrokerServer* server_ = nullptr;
    std::map<std::string, int> keyLengths_;  // from the feed file
    std::vector<std::tuple<std::string, std::string, std::string>> feed_;
    mutable std::mutex mu_;
    std::set<std::pair<std::string, std::string>> registered_;
    std::thread feeder_;
    std::atomic<bool> stop_{false};
};
