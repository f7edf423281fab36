#pragma once
// The engine link's record lists: the lists the engine's answers replace (holdings, automatic-buy
// and close-price strategies, fills, open orders, the trade log), the practice mode's records and
// trades, the account totals and the balance pane's texts. One lock for all of it, never held
// while a window is told anything or a packet is sent: a list answer is read aside and swapped in
// whole, and every read is a copy, so a list replaced on the link's dispatch thread never pulls a
// record from under a window. Any thread. The balance rows' code list, which every relay quote
// reads, is apart from that lock: an immutable text replaced whole, readers share it.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"
#include "common/records/HubView.h"
#include "ui/core/records/AccountRecords.h"
#include "ui/core/records/CMultiMM.h"

namespace ovui {

// The account totals of the balance pane's summary strip, in won.
struct LinkTotals {
    std::int64_t totalPurchase = 0;    // " 총매입"
    std::int64_t estimatedAssets = 0;  // " 추정자산"
    std::int64_t todayProfit = 0;      // " 당일손익"
    std::int64_t todaySales = 0;       // " 당일매도"
    std::int64_t buyable = 0;          // " 매수가능액"
    std::int64_t totalEvaluation = 0;  // " 총평가"
    std::int64_t gameMoney = 0;
    friend bool operator==(const LinkTotals&, const LinkTotals&) = default;
};

class LinkLists {
public:
    // --- what the engine's answers change (the link's dispatch thread) ---
    // A list answer (1003): its DATA (and, for the holdings, the amounts of DATA1) replace the
    // list `idx` names. False for a list this program does not keep.
    bool TakeList(ov::ListKind idx, std::u16string_view data, std::u16string_view amounts, const ov::HubView* hub);
    // How many fills the last fills list (103) named without a price: they are left out of it.
    std::size_t UnpricedFillsDropped() const;
    // A sell-rule event of kind '1': the holdings of its strategy take its prices. The keys of the
    // holdings changed.
    std::vector<std::u16string> TakeRuleEvent(const OV1EVENT& ev);
    bool HasAutoStrategy(std::u16string_view code) const;
    // An automatic buy the engine booked (a rule event of kind '2'): its strategy's record takes the
    // quantity still to buy, so that the bought count follows each buy without a list answer.
    // False when no record of the list is that strategy.
    bool TakeBuyEvent(const OV1EVENT& ev);
    // A quote (CPRC) of `code` for the rows of the list `shown` (the balance pane's, read once by
    // the caller); the keys of the rows it changed.
    std::vector<std::u16string> TakeQuote(const ov::Packet& quote, std::u16string_view code, ov::ListKind shown);
    // The quote snapshots of a 3025 answer ("|"-separated, the code last in each line).
    void TakeQuoteSnapshots(std::u16string_view data, ov::ListKind shown);

    // --- the windows' operations and reads (copies) ---
    void Clear(ov::ListKind list);
    void RecalcTotals();
    std::optional<CMMData> FindJonga(std::u16string_view code) const;
    // One record by its key (a holding's "%s_%08d", an automatic-trading strategy's code), copied.
    std::optional<CJanData> FindBalance(std::u16string_view key) const;
    std::optional<CMMData> FindAutoStrategy(std::u16string_view code) const;
    // A holding of `code`; with `flag`, only one whose loan date is at or after `datePlus2`.
    bool HasBalance(std::u16string_view code, int flag, int datePlus2) const;
    // The practice records' codes, each followed by "|".
    std::u16string QlmCodes() const;
    std::map<std::u16string, CJanData> Balances() const;
    std::vector<CCheData> Fills() const;
    std::vector<CCheData> OpenOrders() const;
    std::map<std::u16string, CMMData> AutoStrategies() const;
    std::vector<CMMData> CloseStrategies() const;
    std::vector<CMMData> TradeLog() const;
    std::vector<CMultiMM> QlmRecords() const;
    void SetQlmRecords(std::vector<CMultiMM> records);
    std::vector<ov::Packet> QlmTrades() const;
    void ClearQlmTrades();
    void AddQlmTrade(const ov::Packet& trade);
    void SetGameMoney(std::int64_t money);
    LinkTotals Totals() const;
    // The balance pane's selected list (101-107, 110, 115) and the codes of its rows ("A|B|").
    void SetShownList(ov::ListKind list) { shownList_ = list; }
    ov::ListKind ShownList() const { return shownList_; }
    // The codes never change under a reader: a new list replaces the pointer.
    using CodeListPtr = std::shared_ptr<const std::u16string>;
    void SetCodeList(std::u16string codes);
    CodeListPtr CodeList() const;
    void SetSelectedBalanceKey(std::u16string key);
    std::u16string SelectedBalanceKey() const;

private:
    void RecalcTotalsLocked();

    mutable std::mutex lock_;  // everything below but shownList_
    std::map<std::u16string, CJanData> balances_;
    std::vector<CCheData> fills_;
    std::vector<CCheData> openOrders_;
    std::size_t unpricedFills_ = 0;
    std::map<std::u16string, CMMData> autoStrategies_;
    std::vector<CMMData> closeStrategies_;
    std::vector<CMMData> tradeLog_;
    std::vector<CMultiMM> qlmRecords_;
    std::vector<ov::Packet> qlmTrades_;
    LinkTotals totals_;
    mutable std::mutex codeListLock_;  // only around the pointer's copy
    CodeListPtr codeList_ = std::make_shared<const std::u16string>();
    std::u16string selectedBalanceKey_;
    std::atomic<ov::ListKind> shownList_{};
};

}  // namespace ovui
