#pragma once
// The orders of the sell panel and of the modify / cancel panel without their windows: what
// "매도", "정정" and "취소" make of the fields, in the fixed order of checks, as one step for the
// panel to carry out (a message, a confirmation, or the 1006 packet to send). The holding and the
// open order are copies the panel was given, never records of the engine link's lists. GUI thread
// (the panels').
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "common/packet/Packet.h"
#include "common/ui/grid/GridRecords.h"
#include "ui/core/records/AccountRecords.h"
#include "ui/trading/BuyOrder.h"

namespace ovui {

// The steps are the buy panel's: Message (a Message step with an empty text only focuses its
// field), Confirm (run the confirmation on `packet`, then send it through ForEngine) and Send.
using OrderStep = BuyStep;

// The repayment types of a credit sell by row, with the SINCODE each sends and the credit code of
// a holding that preselects it.
struct RepayType {
    const char16_t* name;
    const char16_t* sincode;
    const char16_t* creditCode;
};
inline constexpr RepayType kRepayTypes[] = {
    {u"유통융자상환", u"101", u"01"},
    {u"자기융자상환", u"103", u"03"},
    {u"담보대출상환", u"180", u"80"},
};
// The row a loan's credit code preselects, -1 for none. The engine reports no loan's type: its
// holdings all come as "00" (or with the field missing), and such a loan is taken for 자기융자,
// the only credit this program buys, whose repayment "신용" also chooses.
int RepayRowOfCreditCode(std::u16string_view creditCode);

struct SellInputs {
    std::u16string qtyText, priceText;
    int priceTypeRow = 0;  // -1 for none
    bool credit = false;
    int repayRow = -1;            // -1 for none
    std::u16string loanDateText;  // the chosen loan date, empty for none
};

struct SellContext {
    std::shared_ptr<const ov::Packet> stock;      // master record; null before one is loaded
    std::optional<CJanData> holding;              // the holding the main view chose
    std::map<std::u16string, CJanData> balances;  // the engine link's balances by key
    std::int64_t currentPrice = 0;                // CPRC
    std::int64_t bestBid = 0;                     // HOPRC
    const ov::Packet* settings = nullptr;         // SELLCF
};

// "매도" pressed; Kind::None without a stock, the refusal "매도가능종목이 아닙니다." without a holding.
OrderStep SellOnOrder(const SellInputs& in, const SellContext& ctx);

struct ModifyInputs {
    std::u16string qtyText, priceText;
    bool marketBox = false;
};

// The open order being worked on (an open-order row: field 0 code, 1 order number, 2 side text,
// 4 order price, 7 unfilled quantity, 11 price-type code) and the panel's stock.
struct ModifyContext {
    std::optional<ov::grid::AccountRow> order;
    std::shared_ptr<const ov::Packet> stock;
    const ov::Packet* settings = nullptr;  // MODIFYCF, CANCLECF
};

// "정정" and "취소" pressed; Kind::None without an order of the panel's stock.
OrderStep ModifyOnOrder(const ModifyInputs& in, const ModifyContext& ctx);
OrderStep CancelOnOrder(const ModifyInputs& in, const ModifyContext& ctx);

// The order as it goes to the engine: what only the confirmation shows is left out, so that text
// relayed from the server (a stock name) never travels as the order's tags.
ov::Packet ForEngine(ov::Packet order);

}  // namespace ovui
