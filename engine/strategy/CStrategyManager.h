#pragma once
// The engine's store of what automatic trading works on: the member's sell rules, automatic buys
// and close-price buys (from the relay server's logon reply and pushes), the holdings with their
// price lines, the last quote of each watched stock, the relay server's per-stock signal packets,
// the trade log, the market status and the trading dates. One instance lives in the frame.
// Callers hold the engine mutex around every call; OnQuote and the merges also take the manager's
// own (recursive) mutex inside it. Records are owned here; lookups return non-owning pointers that
// stay valid until the next change of that collection.
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/packet/Packet.h"
#include "common/records/CPKT.h"
#include "engine/records/AUTOSTG.h"
#include "engine/records/AccountRecords.h"
#include "engine/records/CJanData.h"
#include "engine/records/JONGASTG.h"
#include "engine/records/MMSTG.h"

namespace ove {

class CStrategyManager {
public:
    // Sends a packet to the relay server; empty while the engine has no relay session.
    using RelaySend = std::function<void(const ov::EnginePacket&)>;
    // The decoder library's text-to-text function (GB_DEC_A).
    using Decoder = std::function<std::string(const std::string&)>;
    using Holdings = std::map<std::string, std::unique_ptr<CJanData>>;

    explicit CStrategyManager(std::time_t now = std::time(nullptr));
    ~CStrategyManager();
    CStrategyManager(const CStrategyManager&) = delete;
    CStrategyManager& operator=(const CStrategyManager&) = delete;

    // Where the automatic checks' packets go: posted to the frame window and handled later on its
    // thread (kind 1006 an order command, 1002 a rule event). Empty: nothing is posted.
    using PostPacket = std::function<void(ov::PacketKind kind, std::unique_ptr<ov::EnginePacket>)>;

    void SetRelaySend(RelaySend send) { relay_ = std::move(send); }
    void SetPoster(PostPacket post) { post_ = std::move(post); }
    void SetDecoder(Decoder decoder) { decoder_ = std::move(decoder); }

    // --- loading (logon reply) ---
    int LoadSellRules(std::string_view text);
    int LoadAutoBuys(std::string_view text);
    int LoadCloseBuys(std::string_view text);
    int LoadTradeLog(std::string_view text);
    void StoreSignals(const std::string& encoded);

    // --- lists for the user interface: one CMMData line per record, each followed by "\n" ---
    std::string GetAutoBuyList();
    std::string GetCloseBuyList();
    std::string GetTradeLogList() const;

    // --- lookups ---
    MMSTG* FindSellRule(std::string_view code, int loanDate);
    AUTOSTG* FindAutoBuy(int seq);
    JONGASTG* FindCloseBuy(int seq);
    const ov::EnginePacket* Signal(std::string_view code) const;
    std::string SignalName(std::string_view code) const;

    // --- holdings and rules ---
    // The sell rules of each stock in their order, for linking a whole holdings reply with one
    // pass over the rules instead of one per holding. Making it settles every rule's hold kind as
    // a link does; it stays valid until a rule is added or removed.
    using SellRuleIndex = std::unordered_map<std::string_view, std::vector<MMSTG*>>;
    SellRuleIndex IndexSellRules();
    bool LinkSellRule(CJanData& holding);
    bool LinkSellRule(CJanData& holding, const SellRuleIndex& rules);
    void ClearRuleLinks();
    void PurgeUnlinkedRules();
    // The holding under "%s_%08d" of code and loan date, or null.
    CJanData* Holding(std::string_view code, int loanDate);
    static std::string HoldingKey(std::string_view code, int loanDate);
    Holdings& CurrentHoldings() { return current_; }
    Holdings& PreviousHoldings() { return previous_; }
    // The first page of a full holdings query: previous <- current, current emptied.
    void RotateHoldings();

    // --- changes from the relay server ---
    MMSTG* MergeSellRule(const ov::EnginePacket& packet, const ov::EnginePacket& config);
    AUTOSTG* MergeAutoBuy(const ov::EnginePacket& packet);
    JONGASTG* MergeCloseBuy(const ov::EnginePacket& packet);
    // What a 5002 push does to the holding of the returned rule, or of the packet's stock when no
    // rule came back. True when a holding of a returned rule exists (its stock is then watched).
    bool ApplySellRuleChange(MMSTG* rule, const ov::EnginePacket& packet);

    // --- quotes and session state ---
    void OnQuote(const ov::CPKT& quote);
    void ClearQuotes();
    ov::CPKT* Quote(std::string_view code);
    ov::CPKT& AddQuote(const std::string& code);
    void RemoveQuote(const std::string& code) { quotes_.erase(code); }
    void SetServerDate(std::string_view text);
    bool IsClosingSession() const;
    void ResetAutoBuyFlags();
    // Raises a holding's hold line from its price; the automatic selling sets it. Called by
    // OnQuote and by a sell-rule change that moves a holding to a trailing kind.
    std::function<void(CJanData&)> raiseHoldLine;

    // --- automatic selling (the 1000-ms holdings tick, under the engine mutex) ---
    // Check results: 1 sell everything at the market, 2 sell one split, 0 wait, -1 no line,
    // -3 no usable price, -4 no ask in the quote, -5 nothing to sell.
    void CheckHoldings();
    int CheckStop(CJanData& h, const ov::CPKT& q);
    int CheckTarget(CJanData& h, const ov::CPKT& q);
    int CheckHoldPrice(CJanData& h, const ov::CPKT& q);
    // Arms the hold line once the target is reached and trails the highest price; never lowers it.
    void RaiseHoldLine(CJanData& h);
    // The trailing line's percent for hold kinds 1 and 5, from the highest price's gain in percent.
    static double TrailingPercent(double gain);

    // --- automatic buying ---
    // The 1000-ms tick while the market status is 21.
    void CheckAutoBuy();
    // The 5000-ms tick in the closing period, from its second tick on.
    void CheckCloseBuy();
    // The first tick of a closing period: recomputes every close-price strategy's skip mark and
    // returns the stocks still to buy, whose quotes must be watched.
    std::vector<std::string> PrepareCloseBuys();

    // --- trade log ---
    CMMData& TradeLogEntry(int orderNo);

    // --- plain state ---
    std::vector<std::unique_ptr<MMSTG>>& SellRules() { return sellRules_; }
    std::vector<std::unique_ptr<AUTOSTG>>& AutoBuys() { return autoBuys_; }
    std::vector<std::unique_ptr<JONGASTG>>& CloseBuys() { return closeBuys_; }
    const std::map<int, std::unique_ptr<CMMData>>& TradeLog() const { return tradeLog_; }
    int marketStatus = 0;
    int closePass = 0;
    std::string openOrderCodes;
    int Today() const { return today_; }
    int TimeOfDay() const { return timeOfDay_; }
    int TodayPlus2() const { return todayPlus2_; }

    // The price line of a percent from a base price (rounded to the holding's tick).
    static int PriceLine(int base, double percent, int market, int etf);

private:
    // The holding takes the rule's settings (its name and market from the signal list first);
    // false without a rule.
    bool ApplySellRule(CJanData& holding, MMSTG* rule);
    void SendToRelay(const ov::EnginePacket& p) const;
    void Post(ov::PacketKind kind, std::unique_ptr<ov::EnginePacket> p) const;
    // A quote usable by the checks: present, of this code, opened and priced.
    const ov::CPKT* UsableQuote(const std::string& code, bool priceAtLeastOne);
    void PostSell(const CJanData& h, const char* step, std::int64_t qty);
    void PostHoldEvent(const CJanData& h, int fromPrice);
    void FillAutoBuyName(AUTOSTG& s) const;
    static int DateOf(std::time_t t);

    std::vector<std::unique_ptr<AUTOSTG>> autoBuys_;
    std::vector<std::unique_ptr<JONGASTG>> closeBuys_;
    std::vector<std::unique_ptr<MMSTG>> sellRules_;
    std::unordered_map<std::string, std::unique_ptr<ov::EnginePacket>> signals_;
    std::unordered_map<std::string, std::unique_ptr<ov::CPKT>> quotes_;
    std::map<int, std::unique_ptr<CMMData>> tradeLog_;
    Holdings current_;
    Holdings previous_;
    int today_ = 0;
    int timeOfDay_ = 0;
    int todayPlus2_ = 0;
    std::time_t serverTime_ = 0;
    RelaySend relay_;
    Decoder decoder_;
    PostPacket post_;
    std::recursive_mutex mutex_;
};

}  // namespace ove
