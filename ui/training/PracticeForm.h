#pragma once
// The practice mode's packets and the rules of its two popups, apart from any window: the
// game-money packet (kind 1007 IDX 1) and the registration packet (IDX 2) of a stock, what the
// registration popup writes when it opens (a stock already registered is changed: PROC 2 with its
// SEQ), on "확인" (the trade type, the alarm price of an alarm trade, the remove-after-one-trade
// flag) and on "등록삭제" (PROC 3). Every tag written replaces its earlier value. Any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"
#include "ui/core/records/CMultiMM.h"

namespace ovui::training::practice {

// The trade types, as the registration popup's list offers them.
enum TradeType { kLeaveToMode = 0, kAlarmTrade = 1, kClosePriceTrade = 2 };
inline constexpr int kPopupWidth = 510;
inline constexpr int kPopupHeight = 470;
// The texts the popups carry as their titles.
inline constexpr std::u16string_view kSettingsTitle = u"Quick Lesson Mode 환경";
inline constexpr std::u16string_view kRegisterTitle = u"Quick Lesson Mode 등록";
inline constexpr std::u16string_view kMessageTitle = u"Quick Ledger Mode";
inline constexpr std::u16string_view kDeleteTitle = u"Quick Ledger Mode 종목 삭제확인";

// {GBN 1007, IDX 1, TIT, WW, HH, GAMEMONEY}: what the game-money popup edits.
ov::Packet SettingsPacket(std::int64_t gameMoney);
// {GBN 1007, IDX 2, TIT, WW, HH} and the stock's SHCODE, HNAME, MARKET, ETFGUBUN and UPLMTPRICE
// from its master packet.
ov::Packet RegistrationPacket(const ov::Packet& master);

// The game-money popup's entry, in 10,000 won (separators allowed), as won; empty gives 0. None
// when the amount in won is beyond what the program counts in (the popup refuses it).
std::optional<std::int64_t> GameMoneyOfEntry(std::u16string_view text);
// What the game-money popup says when it refuses an entry.
inline constexpr std::u16string_view kGameMoneyTooLarge = u"설정액이 너무 큽니다. 다시 입력하세요.";

// The registration of a stock among the link's, none when it has none.
std::optional<CMultiMM> FindRegistration(const std::vector<CMultiMM>& registrations, std::u16string_view code);
// When the popup opens: PROC 1; for a stock already registered PROC 2 and its SEQ. Returns that
// registration (the popup shows its type and flag and offers "등록삭제").
std::optional<CMultiMM> BeginRegistration(ov::Packet& p, const std::vector<CMultiMM>& registrations);

// Why "확인" keeps the popup open.
struct Refusal {
    std::u16string message;
    std::u16string title;
};
// "확인": PROC 1, or 2 when SEQ is above 0; MMTP; BUYPRC only for an alarm trade, whose price
// (separators allowed) must be above 0; AUTOREM. A refusal leaves the packet unchanged.
std::optional<Refusal> ConfirmRegistration(ov::Packet& p, int tradeType, std::u16string_view alarmPriceText,
                                           bool autoRemove);
// "등록삭제" confirmed: PROC 3.
void DeleteRegistration(ov::Packet& p);
// The confirmation popup's question for a stock.
std::u16string DeleteQuestion(const ov::Packet& p);

}  // namespace ovui::training::practice
