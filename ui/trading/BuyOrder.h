#pragma once
// The buy order of the buy panel without its window: what "매수" (and the "가" button) make of the
// panel's fields, in the fixed order of checks, as one step for the panel to carry out: a message
// (nothing sent), the engine's orderable-quantity query (credit), the confirmation to show, or the
// 1006 order to send. It also keeps the one piece of state between presses: the credit orderable
// quantity and the query waiting for it, so a refused, stale or second answer places no order.
// GUI thread only (the panel's).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/packet/Packet.h"

namespace ovui {

// The panel's fields as they read at the press.
struct BuyInputs {
    std::u16string priceText;  // price field
    std::u16string qtyText;    // quantity field
    int priceTypeRow = 0;      // row of the price-type list, -1 for none
    bool credit = false;       // the "신용" box
    bool marketBox = false;    // the "시장가" box
    bool priceEnabled = true;  // the price field takes input (limit-type rows)
    std::u16string targetText, cutText, holdText;
    int holdTypeRow = 0;  // row of the hold-type list
};

// What the order reads besides the fields.
struct BuyContext {
    std::shared_ptr<const ov::Packet> stock;  // the panel's stock (master record); null before one is loaded
    std::int64_t currentPrice = 0;            // the quote's
    std::int64_t bestOffer = 0;               // the quote's best offer (DATA field 21)
    std::int64_t buyable = 0;                 // the engine link's buyable amount
    int tradeDate = 0;                        // yyyymmdd
    const ov::Packet* settings = nullptr;     // config.dat's settings (BUYCF, TARGETBJ, SCNT, SSEC)
    // Whether the account holds the stock; with credit only loans from the settlement date on.
    std::function<bool(std::u16string_view code, bool credit)> holds;
};

struct BuyStep {
    enum class Kind {
        None,      // nothing to do (a query is already on its way)
        Message,   // show the message; nothing is sent
        Quantity,  // write `text` into the quantity field
        Query,     // send `packet` (1006 IDX 8) to the engine
        Confirm,   // run the buy confirmation on `packet`, then ConfirmAccepted
        Send,      // send `packet` (1006 IDX 1) to the engine
    };
    enum class Box {
        Order,  // the order-error box with both buttons (the answer is not used)
        Ok,     // the one-button message popup
    };
    enum class Focus { None, Price, Quantity };
    Kind kind = Kind::None;
    Box box = Box::Ok;
    std::u16string title, text;
    Focus focus = Focus::None;
    ov::Packet packet;
};

// Price types by row of the list: code, name, and whether the order's price is sent as 0.
struct PriceType {
    const char16_t* code;
    const char16_t* name;
    bool marketLike;
};
inline constexpr PriceType kPriceTypes[] = {
    {u"00", u"지정가", false},      {u"03", u"시장가", true},        {u"05", u"조건부지정가", false},
    {u"06", u"최유리지정가", true}, {u"07", u"최우선지정가", true},  {u"61", u"장개시전시간외종가", true},
    {u"81", u"시간외종가", true},   {u"82", u"시간외단일가", false},
};
// The name of a price-type code, empty when unknown.
std::u16string PriceTypeName(std::u16string_view code);

inline constexpr const char16_t* kHoldTypeNames[] = {
    u"자동설정",     u"목표가보유선",     u"최고가대비",     u"고정보유선",
    u"(완)자동설정", u"(완)목표가보유선", u"(완)최고가대비", u"(완)고정보유선",
};

// The cash rule: the buyable amount less a 0.2% fee, divided by the price (0 for a price <= 0).
std::int64_t CashOrderableQty(std::int64_t buyable, std::int64_t price);
// A value as the checks see it: rounded to two decimals, as the packet carries it.
double Round2(double v);

class BuyOrder {
public:
    // "매수" pressed.
    BuyStep OnOrder(const BuyInputs& in, const BuyContext& ctx);
    // "가" pressed (buyCall false), or an order that needs the credit quantity first (true).
    BuyStep QueryOrderableQty(const BuyInputs& in, const BuyContext& ctx, bool buyCall);
    // The engine's 1006 IDX 8 answer. With the order waiting for it, the panel runs OnOrder again
    // (`rerun`); otherwise the step writes the quantity, or tells a refusal.
    struct Answer {
        BuyStep step;
        bool rerun = false;
    };
    Answer OnOrderableAnswer(const ov::Packet& answer, const BuyInputs& in, const BuyContext& ctx);
    // The confirmation ended with "매수": the order as it goes to the engine.
    static ov::Packet ConfirmAccepted(ov::Packet confirmed);

    // A new stock was loaded: the kept quantity and any waiting query no longer apply.
    void Reset();
    std::int64_t CreditOrderableQty() const { return creditQty_; }
    bool QueryPending() const { return pending_.has_value(); }
    // Set while the confirmation runs, so a second press or answer shows no second one.
    bool confirming = false;

private:
    struct Pending {
        std::u16string code;
        std::int64_t price = 0;
        bool buyCall = false;
    };
    std::int64_t creditQty_ = -1;
    std::optional<Pending> pending_;
};

}  // namespace ovui
