#pragma once
// The user interface's link to the trading engine OVE1: starts it (absolute path, argument vector
// "<host> <port> <member> <restart>", a fresh per-run token in its environment only), attaches to
// the engine window of exactly the process it started — or, after a restart of the user interface,
// of the process named in the engine's private token file — presents the token, and sends it
// packets as copy-data 2027 (CP949 text with its NUL). A window of any other process that claims
// the engine's title is never used, and only processes this link started or attached are ended.
//
// The link is a router: the engine's answers (and the relay quotes of the balance rows) are handled
// on its own dispatch thread, each by the handler its kind names in the link's table
// (CEngineLinkPackets.cpp). The state lives in small owned parts: what the link knows of the
// engine (EngineEndpoint), the account records and totals (LinkLists) and the day's restart
// (DailyRestart); the windows are told what changed through Windows.
//
// Threads: SendPacket and LaunchEngine may be called from any thread. SendPacket never waits on the
// engine: the packet goes to the link's one sending thread (EngineSender), which sends the packets
// in the order the callers gave them, waits for a busy engine up to the time-out and, when it
// finds a logged-in engine gone, brings it back (a launch pauses up to 31 seconds): a window's
// thread goes on painting meanwhile. A packet is sent only to the engine the link knew when it
// was given: one given before the engine was attached, or before it was replaced, is reported as
// not sent, as it was when the caller sent it itself. The transport lock is held only around one
// copy-data send, never while the caller is told anything. A launch runs on one thread at a time;
// a send that finds a launch running on another thread does not wait for it: its packet is
// reported as not sent.
// The record lists are replaced whole under their own lock, which is never held while a window is
// told anything or a packet is sent; windows get copies of the records and keys to look them up.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "common/packet/Packet.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketWorker.h"
#include "common/records/HubView.h"
#include "platform/window/Hwnd.h"
#include "ui/core/link/EngineEndpoint.h"
#include "ui/core/link/EngineSender.h"
#include "ui/core/link/LinkLists.h"

namespace ovui {
class EngineWatch;
}

namespace ovui {

class CEngineLink {
public:
    // What the link asks of the rest of the program. Called with no lock of the link held, on the
    // thread that called the link or, for what a send finds, on the link's sending thread; an
    // implementation that shows windows posts to the GUI thread.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void Log(int level, const std::u16string& text) = 0;
        // The engine program is not in the program folder (the missing-program popup).
        virtual void ShowMissingProgram() = 0;
        // The engine did not come up within the pauses (the "cannot run" message box).
        virtual void ShowEngineNotStarted() = 0;
        // UM_ENGINE_ATTACHED to the main window.
        virtual void EngineAttached() = 0;
        // A restart after the engine went away failed: the "cannot connect" box, then UM_CLOSE_APP.
        virtual void EngineLost() = 0;
        // An order packet (1006) did not reach the engine; it is never resent by itself.
        virtual void OrderNotSent(const ov::Packet& packet) = 0;
        // One of the one-second pauses while the engine starts.
        virtual void Pause(std::chrono::milliseconds d) = 0;
    };

    // What the handling of the engine's answers tells the windows. Called on the dispatch thread
    // with no lock of the link held; an implementation posts to the GUI thread and drops what goes
    // to a window that does not exist. (A synchronous send cannot deadlock the link, but it would
    // keep the link's stop waiting on the GUI thread at exit.)
    class Windows {
    public:
        virtual ~Windows() = default;
        virtual void EngineRetry() = 0;                               // UM_ENGINE_RETRY to the main view
        virtual void EngineReady() = 0;                               // UM_PACKET(1001, 0) to the main view
        virtual void Notify(std::unique_ptr<ov::Packet> notice) = 0;  // UM_NOTIFY to the main view
        virtual void BalanceListClear() = 0;                          // UM_BALANCE_LIST_CLEAR(101)
        virtual void ListChanged(ov::ListKind list, bool balancePane, bool mainView) = 0;  // UM_LIST_CHANGED
        // UM_PACKET(kind::kOrderEvent or kind::kQuote) to the balance pane with the record's key
        // (balance key or stock code), which the pane looks up in the link's lists.
        virtual void RecordChanged(ov::PacketKind kind, const std::u16string& key) = 0;
        virtual void QuotesRefreshed() = 0;                                  // UM_PACKET(kind::kBalanceQuotes, 0)
        virtual void OrderQuantity(std::unique_ptr<ov::Packet> answer) = 0;  // to the order container
        // The log line also sent to the relay server (3022).
        virtual void LogAndSend(int level, const std::u16string& text) = 0;
    };

    // What the handling needs of the data hub: the stock master, the server clock, the market
    // status and the date two trading days ahead.
    class HubHost : public ov::HubView {
    public:
        virtual void SetServerTime(const std::u16string& text) = 0;
        virtual void SetMarketStatus(int market, int status) = 0;
        virtual int DatePlus2() const = 0;
    };

    using Totals = LinkTotals;

    static constexpr std::size_t kMaxProcessed = ov::PacketWorker::kKept;

    struct Settings {
        std::filesystem::path programFolder;
        std::string relayHost;
        int relayPort = 8484;
        int memberSeq = 0;
        int maxPauses = 31;
    };

    static constexpr std::chrono::milliseconds kSendTimeout{5000};

    CEngineLink(Settings settings, Host& host);
    ~CEngineLink();

    // The main window: the sender of every copy-data, and where the engine sends its answers.
    void SetMainWindow(ovp::Hwnd mainWnd);

    // 0 when attached (at once, or after starting the engine), -1 when not. restart 1 first ends
    // the engine this link started or attached and waits for it to go.
    int LaunchEngine(int restart);
    // Queues the packet for the sending thread and returns at once: 0, or -1 when the link sends
    // no more (the engine was closed with the program, or the link is ending; an order is then
    // reported as not sent). What the send finds is told through Host. On the sending thread
    // itself (a restart's login question) the packet is sent at once.
    int SendPacket(const ov::Packet& packet);
    // Ready once the packets given before the call have been sent or reported (at once when the
    // link sends no more). Not to be waited for on the sending thread.
    std::future<void> Sent();
    // Sent(), waited for up to `limit`: false when it passed first.
    bool WaitSent(std::chrono::milliseconds limit);
    // Closing the program: after the packets given before it, the engine is asked to save and
    // close (UM_CLOSE_APP, waited for up to `bound`) and its end is waited for up to `bound`; its
    // end is no loss, and nothing is sent after it. The future is ready when that is done (or
    // there was no engine); the caller's thread never waits on the engine itself.
    std::future<void> CloseEngine(std::chrono::milliseconds bound);

    // The windows and the hub the answers reach; set before StartThread (either may be null).
    void Wire(Windows* windows, HubHost* hub);

    // --- dispatch ---
    // Starts the dispatch thread unless it runs; stopped (bounded: it never waits on a window
    // while stopping) by StopThread or the destructor.
    void StartThread();
    void StopThread();
    bool Running() const;
    // An engine answer or a routed relay packet (any thread).
    void Push(std::unique_ptr<ov::Packet> packet);
    // Handles one packet on the calling thread (the dispatch thread, or a test).
    void ProcessPacket(const ov::Packet& packet);
    std::size_t ProcessedCount() const;

    // --- record lists (any thread; copies, see LinkLists) ---
    void ClearList(ov::ListKind list) { lists_.Clear(list); }
    void RecalcTotals() { lists_.RecalcTotals(); }
    std::optional<CMMData> FindJonga(std::u16string_view code) const { return lists_.FindJonga(code); }
    std::optional<CJanData> FindBalance(std::u16string_view key) const { return lists_.FindBalance(key); }
    std::optional<CMMData> FindAutoStrategy(std::u16string_view code) const { return lists_.FindAutoStrategy(code); }
    bool HasBalance(std::u16string_view code, int flag) const;
    void SendQlmCodes();
    std::map<std::u16string, CJanData> Balances() const { return lists_.Balances(); }
    std::vector<CCheData> Fills() const { return lists_.Fills(); }
    std::vector<CCheData> OpenOrders() const { return lists_.OpenOrders(); }
    std::map<std::u16string, CMMData> AutoStrategies() const { return lists_.AutoStrategies(); }
    std::vector<CMMData> CloseStrategies() const { return lists_.CloseStrategies(); }
    std::vector<CMMData> TradeLog() const { return lists_.TradeLog(); }
    std::vector<CMultiMM> QlmRecords() const { return lists_.QlmRecords(); }
    void SetQlmRecords(std::vector<CMultiMM> records) { lists_.SetQlmRecords(std::move(records)); }
    // The practice mode's trade list (the main view fills it from the engine's series) and game
    // money (from its settings answer).
    std::vector<ov::Packet> QlmTrades() const { return lists_.QlmTrades(); }
    void ClearQlmTrades() { lists_.ClearQlmTrades(); }
    void AddQlmTrade(const ov::Packet& trade) { lists_.AddQlmTrade(trade); }
    void SetGameMoney(std::int64_t money) { lists_.SetGameMoney(money); }
    Totals GetTotals() const { return lists_.Totals(); }
    // The balance pane's selected list (101-107, 110, 115) and the codes of its rows ("A|B|").
    void SetShownList(ov::ListKind list) { lists_.SetShownList(list); }
    ov::ListKind ShownList() const { return lists_.ShownList(); }
    void SetCodeList(std::u16string codes) { lists_.SetCodeList(std::move(codes)); }
    LinkLists::CodeListPtr CodeList() const { return lists_.CodeList(); }
    void SetSelectedBalanceKey(std::u16string key) { lists_.SetSelectedBalanceKey(std::move(key)); }
    std::u16string SelectedBalanceKey() const { return lists_.SelectedBalanceKey(); }

    void SetLogin(int isLogin) { endpoint_.SetLogin(isLogin); }
    int IsLogin() const { return endpoint_.IsLogin(); }
    ovp::Hwnd EngineWindow() const { return endpoint_.Window(); }
    pid_t EnginePid() const { return endpoint_.Pid(); }

    // Ends the engine this link started or attached and waits for it; false when there was none.
    bool EndEngine();
    // The engine is about to end on purpose (the program asked it to close, or it asked the
    // program to): its end is not taken for a loss. Until the next attach the engine is watched
    // no longer; a send that then finds it gone still restarts it.
    void ExpectEngineEnd();
    // Forgets the engine window (the engine's fatal disconnect), so the next send restarts it.
    void ForgetEngineWindow() { endpoint_.ForgetWindow(); }
    // Tests: the engine window (and, when given, the process) the link knows, one it did not start.
    void AttachForTesting(ovp::Hwnd engine, pid_t pid = 0) { endpoint_.AttachForTesting(engine, pid); }

private:
    int LaunchLocked(int restart);
    ovp::Hwnd WindowOf(pid_t pid) const;
    // The window of the engine process once it has shown it: pauses (1 s each, up to maxPauses)
    // while the process lives without one.
    ovp::Hwnd WaitForWindowOf(pid_t pid);
    bool PresentToken(ovp::Hwnd engine, const std::string& token);
    void ReportDropped(const ov::Packet& packet);
    // On the sending thread: the packet to the engine `given` named when it was handed over.
    int Deliver(const ov::Packet& packet, const EngineEndpoint::Target& given);
    void CloseNow(std::chrono::milliseconds bound);

    // Handlers (CEngineLinkPackets.cpp), on the dispatch thread, one per kind, found in the
    // link's table of kinds.
    using Handler = void (CEngineLink::*)(const ov::Packet& p);
    struct Route {
        ov::PacketKind kind;
        Handler handle;
    };
    static const Route kRoutes[];
    void OnLoginState(const ov::Packet& p);
    void OnEvent(const ov::Packet& p);
    void OnRuleEvent(const ov::Packet& p);
    void OnList(const ov::Packet& p);
    void OnMessage(const ov::Packet& p);
    void OnOrderAnswer(const ov::Packet& p);
    // An order answer with ERR: the user is told the order failed or is unanswered; false for the
    // answers that are not orders.
    bool OrderFailed(const ov::Packet& p, const std::u16string& name, const std::u16string& error);
    void OnQuote(const ov::Packet& p);
    void OnQuoteSnapshots(const ov::Packet& p);
    void OnKeepAlive(const ov::Packet& p);
    void RestartAfterLoss();
    // Watching the engine process (CEngineLinkWatch.cpp): its end is told at once and it is
    // restarted as after a send that found it gone.
    void WatchEngine(pid_t pid);
    void OnEngineEnded(pid_t pid);
    // The engine has gone: told in the log, one restart with the restart flag, then the login
    // question. On failure the user is told and the program closes (Host::EngineLost). `dropped`,
    // when given, is reported as not sent before the loss or after the login question.
    void RestartLostEngine(const ov::Packet* dropped);
    void Send1003(ov::ListKind idx, int call = -1);
    void Log(int level, const std::u16string& text);
    std::u16string StockName(const ov::Packet& p) const;

    const Settings settings_;
    Host& host_;

    EngineEndpoint endpoint_;

    // One copy-data send at a time, so pieces of two packets never mix. Re-entrant: while a send
    // waits for the engine, its thread serves the sends made to its windows, and a handler of
    // those may send to the engine again (a whole packet of its own).
    std::recursive_mutex transport_;
    std::mutex launch_;  // one launch at a time

    Windows* windows_ = nullptr;
    HubHost* hub_ = nullptr;

    std::mutex handling_;        // one packet handled at a time (the dispatch thread's; never the GUI's)
    DailyRestart dailyRestart_;  // the dispatch thread's
    LinkLists lists_;

    // The dispatch thread: after the state its handler reaches, so it stops first.
    ov::PacketWorker worker_{[this](const ov::Packet& p) { ProcessPacket(p); }};
    // Last, so it goes first: its thread calls into the link.
    std::unique_ptr<EngineWatch> watch_;
    // After the program closed the engine nothing more is sent (the sending thread's).
    std::atomic<bool> closed_{false};
    // The engine that told the loss of the broker last (0: none waiting to be handled).
    std::atomic<pid_t> lossFrom_{0};
    // Stopped first, by the destructor: its jobs restart the engine (the watch) and tell the host.
    EngineSender sender_;
};

}  // namespace ovui
