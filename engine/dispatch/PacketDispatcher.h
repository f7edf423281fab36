#pragma once
// The engine's one entry for packets (CMainFrame::DispatchPacket forwards here) and for the broker
// library's replies, as a router: a packet goes to the handler its kind (GBN) names in the
// dispatcher's table, a broker reply to the handler of what was asked; the handling lives in the
// files beside this one: list queries, order commands, relay packets, broker replies, order
// replies. Its state is in owned parts: the book of requests (request id -> the packet that caused
// it) and releases (RequestBook), the strategies (CStrategyManager, borrowed) and the account
// amounts and the flags of the account check below.
//
// Threads and locks: every entry runs on the main thread with the engine mutex held (the frame
// takes it); the broker library is called only from here. Packets are handed over whole: what is
// neither sent to the user interface nor kept in the request map dies when its handler returns.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "brokerapi/base/HnxRecords.h"
#include "common/packet/Packet.h"
#include "engine/broker/BrokerApi.h"
#include "engine/broker/RequestBlocks.h"
#include "engine/dispatch/EngineHost.h"
#include "engine/dispatch/RequestBook.h"
#include "engine/link/PendingQueryList.h"
#include "engine/practice/PracticeBook.h"
#include "engine/strategy/CStrategyManager.h"

namespace ove {

class ReplyBlock;

class PacketDispatcher {
public:
    using Packet = ov::EnginePacket;
    using PacketPtr = std::unique_ptr<Packet>;
    using Clock = std::function<std::int64_t()>;  // milliseconds, monotonic
    // A request the broker has not answered within this time is answered with ERR "TIMEOUT". An
    // order keeps its place in the request map after that: the broker may still accept it. An
    // end-to-end test that runs the back-offs faster waits it out at the same pace.
    static constexpr std::int64_t kRequestTimeoutMs = 30000;
    // The library's result for a request refused by its per-period limit.
    static constexpr int kRateLimited = -21;

    PacketDispatcher(EngineHost& host, BrokerApi& broker, CStrategyManager& manager, PendingQueryList& pending,
                     Clock clock = {});

    void DispatchPacket(PacketPtr packet);
    // WM_HNX_TRREPLY: wParam 1 data, 2 message, 3 system error, 4 release.
    void OnBrokerData(std::uintptr_t wParam, std::intptr_t lParam);
    // Subscribes a stock's real-time trade feeds and queues its first quote: the feed of its
    // market, or both markets' feeds for a stock outside the signal list (whose market the engine
    // does not know); the broker sends the trades of the one it trades on.
    void AdviseStockRealData(const std::string& code);
    // Lets go of the feeds of every watched stock that nothing needs any more: no holding, no
    // strategy of any kind, no practice registration.
    void ReleaseUnwatched();
    // The same a second after the last strategy change that asked for it (the 500-ms release
    // tick calls it): a strategy deleted and another of the same stock added right after (the
    // relay's pushes come in bursts) keep the stock's feeds and quote.
    void ReleaseUnwatchedWhenDue();
    static constexpr std::int64_t kReleaseAfterMs = 1000;
    // The practice mode's game money and registrations (memory only until the frame gives it its
    // file).
    PracticeBook& Practice() { return practice_; }
    void SetPractice(PracticeBook book) { practice_ = std::move(book); }
    // One entry of the release queue (the 500-ms release tick).
    void ReleaseOne();
    // Answers every request older than the time-out with ERR "TIMEOUT".
    void SweepTimedOut();
    // The library timed a request out: its packet goes back with ERR "TIMEOUT" when it is still
    // waiting, and the library's slot is released in any case.
    void OnRequestTimeout(int requestId);
    // Queues the open-orders and holdings queries (one waiting query of each at most).
    void QueueRefresh();
    // The engine's own list query (kind 1003) of `list`: with `call` (CALL 1) the broker is asked
    // anew, without it the list is answered from what the engine holds.
    static PacketPtr ListQuery(ov::ListKind list, bool call = false);
    // The holdings answer's account amounts (amounts 1-5) as the user interface reads them.
    static std::string AmountsLine(const std::array<std::int64_t, 8>& amounts);

    // --- state the frame and the tests read or set ---
    BrokerAccount account;
    bool loginFlag = false;
    bool certFlag = false;
    bool accountConfirmed = false;
    bool firstLoad = true;
    std::array<std::int64_t, 8> amounts{};  // 1-7 used
    std::string unexecutedOrders;
    std::size_t InFlight() const { return book_.Size(); }
    const std::deque<int>& ReleaseQueue() const { return book_.ReleaseQueue(); }

private:
    // The handlers of packets, one per kind, found in the dispatcher's table of kinds.
    using Handler = void (PacketDispatcher::*)(PacketPtr p);
    struct Route {
        ov::PacketKind kind;
        Handler handle;
    };
    static const Route kRoutes[];

    // --- issuing ---
    void Issue(PacketPtr packet, std::string_view trCode, const std::string& block);
    // Answers the packet with ERR; `settle` undoes what its strategy counted when it was issued.
    void Fail(PacketPtr packet, std::string_view error, bool settle = true);
    // A request ended without being carried out: undo what its strategy counted. A refused rule
    // sell also puts a holdings query first (`rearm`), so the rule re-arms from the broker's
    // quantities instead of leaving the holding unprotected.
    void Settle(const Packet& p, bool rearm = true);
    // An order the broker has not answered in time: the sender hears "TIMEOUT", but nothing it
    // counted is undone, since the broker may still accept it.
    void OnOrderTimedOut(const Packet& p);
    // Puts the request back at the end of the pending list after the library's per-period limit
    // refused it, with its strategy's marks undone so that it counts once when sent again.
    void Requeue(PacketPtr p);
    void QueueHoldingsFirst();
    PacketPtr Take(int requestId) { return book_.Take(requestId); }
    void QueueRelease(int requestId) { book_.QueueRelease(requestId); }
    std::int64_t Now() const;

    // --- handlers (one file each) ---
    void OnSettings(PacketPtr p);         // save or load the settings
    void OnHello(PacketPtr p);            // the login flags, back to the user interface
    void OnServerTimeQuery(PacketPtr p);  // the broker's server time
    void OnSignalList(PacketPtr p);       // the day's signal stocks
    void OnQuoteQuery(PacketPtr p);       // a watched stock's quote (CPRC)
    void OnQuoteFeed(PacketPtr p);        // the market status (JIF)
    void OnKeepAlive(PacketPtr p);        // the relay's keep-alive: server date, market status
    void OnListQuery(PacketPtr p);        // 1003
    void OnOrderCommand(PacketPtr p);     // 1006
    void OnLogonReply(PacketPtr p);       // 5001
    void OnSellRulePush(PacketPtr p);     // 5002
    void OnAutoBuyPush(PacketPtr p);      // 5003
    void OnCloseBuyPush(PacketPtr p);     // 5004
    void OnPractice(PacketPtr p);         // 1007
    // Subscribes a stock of market 1 (KOSPI) or 2 (KOSDAQ), or of either (0: both feeds).
    void Advise(const std::string& code, int market);
    void OnMarketStatus(std::string_view record);
    void StartClosingPeriod();
    void ReportHoldings(PacketPtr p);

    void OnDataReply(const vexa::TrReplyBlock& reply);
    void OnMessage(vexa::TrMessageBlock* message, bool systemError);
    void OnRelease(int requestId);
    void OnHoldingsReply(PacketPtr p, const ReplyBlock& b);
    void OnAccountCheckReply(PacketPtr p, const ReplyBlock& b);
    void OnOrdersReply(PacketPtr p, const ReplyBlock& b);
    void OnQuoteReply(PacketPtr p, const ReplyBlock& b);
    void OnNewOrderReply(PacketPtr p, const ReplyBlock& b, const std::string& message);
    void OnModifyCancelReply(PacketPtr p, const ReplyBlock& b, const std::string& message);
    void OnOrderableQtyReply(PacketPtr p, std::string_view trCode, const ReplyBlock& b);

    EngineHost& host_;
    BrokerApi& broker_;
    CStrategyManager& manager_;
    PendingQueryList& pending_;
    Clock clock_;
    const std::int64_t requestTimeoutMs_;  // kRequestTimeoutMs at this process's pace
    RequestBook book_;
    PracticeBook practice_;
    std::map<std::string, int> advised_;  // stock -> the market of its feeds (0: both)
    std::int64_t releaseAt_ = -1;         // when ReleaseUnwatchedWhenDue lets go; -1: not asked
    void ReleaseSoon() { releaseAt_ = Now() + kReleaseAfterMs; }
};

}  // namespace ove
