#pragma once
// The packets of the main view's strategy commands, apart from any window: the parameters of the
// three registration popups (a holding's sell strategy, a stock's automatic trading and its
// close-price trading), what a confirmed popup sends, the deletion packets, and the lines set at a
// clicked price of the order book (target, stop, hold). Every function reads copies of the records
// the caller looked up; none sends anything. Any thread.
#include <optional>
#include <string>

#include "common/packet/Packet.h"
#include "common/packet/PacketSubCodes.h"
#include "ui/core/records/AccountRecords.h"
#include "ui/core/slots/PaneSlots.h"

namespace ovui::cmd {

// The kinds of strategy a 1006 names by IDX.
inline constexpr int kSellStrategy = ov::command::kSellRule;
inline constexpr int kAutoTrade = ov::command::kAutoBuy;
inline constexpr int kCloseTrade = ov::command::kCloseBuy;

// --- registration popups ---
// The sell-strategy popup's packet for a holding: its stored strategy when it has one (Proc::kChange),
// else Proc::kAdd with the server's date.
ov::Packet StrategyParams(const CJanData& holding, const ov::Packet& master, int serverDate);
// Whether the confirmed popup's packet goes to the engine, for the holding as it stands now. A
// running hold line lets only a change of the hold line through, marked ISJAN 3.
bool StrategyAnswerSends(ov::Packet& answer, const CJanData& holding);

// The automatic-trading popup's packet. `record` is the stock's stored strategy; `inputs` the buy
// panel's, taken over only for a new registration of the panel's own stock; `bookKprc` the base
// price of the order book's stock, the last price to fall back on.
ov::Packet AutoTradeParams(std::u16string_view code, int price, const std::optional<CMMData>& record,
                           const BuyPanelInputs& inputs, const ov::Packet& master, std::int64_t bookKprc);
// APRC is the lower bound of the buy range, BPRC the upper: a reversed pair is exchanged.
void OrderBuyRange(ov::Packet& answer);
// The close-price-trading popup's packet.
ov::Packet CloseTradeParams(int price, const std::optional<CMMData>& record, const ov::Packet& master);

// --- deletions ---
// The yes/no question of a deletion of kind `idx` for the stock named `name`.
ov::Packet DeletionQuestion(int idx, std::u16string_view name);
// The record's values after the confirmed question. A holding without a strategy adds nothing
// and returns false (nothing is sent).
bool AddStrategyDeletion(ov::Packet& p, const CJanData& holding);
void AddAutoTradeDeletion(ov::Packet& p, std::u16string_view code, const CMMData& record);
void AddCloseTradeDeletion(ov::Packet& p, const CMMData& record);

// --- lines at a clicked price of the order book ---
// What a line command does: refuse with a one-button message, ask a yes/no question first
// (titled), or send at once.
struct BookLine {
    std::u16string refusal;  // non-empty: shown and nothing is sent
    std::u16string question, questionTitle;
    std::optional<ov::Packet> packet;
};
inline constexpr char16_t kProductTitle[] = u"오르반트레이더V2";
// The strategy asked for a stock not held.
inline constexpr char16_t kNoHoldingForStrategy[] =
    u"보유하지 않은 종목입니다.\n매매전략은 보유 종목에만 설정할 수 있습니다.";
BookLine TargetAtPrice(const CJanData& holding, const OrderBookState& book);
BookLine StopAtPrice(const CJanData& holding, const OrderBookState& book);
// `settings` gives SCNT and SSEC of a hold line on a holding without a strategy.
BookLine HoldAtPrice(const CJanData& holding, const OrderBookState& book, const ov::Packet& settings);

}  // namespace ovui::cmd
