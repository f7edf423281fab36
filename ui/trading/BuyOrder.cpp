/*
 * Decides, without touching the window or the network, what a press on the buy panel leads to, and
 * returns it as a BuyStep for the caller to carry out: a message, a quantity, a query, a
 * confirmation or an order to send. A credit order takes two rounds: OnOrder first yields a query,
 * OnOrderableAnswer keeps the quantity and asks for a rerun, and the second OnOrder goes through.
 * The object remembers that quantity and the waiting query until Reset. An order the user
 * confirmed must pass through ConfirmAccepted before it is sent.
 */
#include "ui/trading/BuyOrder.h"

#include <cmath>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"
#include "ui/trading/BuyConfirmRules.h"
#include "ui/trading/OrderLimits.h"

namespace ovui {
namespace {

// Without settings the default applies, so a panel whose settings have not come can still order.
std::int64_t SettingInt(const BuyContext& ctx, const char* key, std::int64_t def)
{
    return ctx.settings ? ctx.settings->GetTagInt64(key, def) : def;
}

std::int64_t StockInt(const BuyContext& ctx, const char* key)
{
    return ctx.stock ? ctx.stock->GetTagInt64(key, 0) : 0;
}

BuyStep Message(BuyStep::Box box, std::u16string title, std::u16string text,
                BuyStep::Focus focus = BuyStep::Focus::None)
{
    BuyStep s;
    s.kind = BuyStep::Kind::Message;
    s.box = box;
    s.title = std::move(title);
    s.text = std::move(text);
    s.focus = focus;
    return s;
}

// What "매수" and "가" do before a stock is loaded: every rule reads the stock's limits.
BuyStep NoStock()
{
    return Message(BuyStep::Box::Ok, kOrderError, u"종목을 선택하세요!");
}

const PriceType* TypeOfRow(int row)
{
    return row >= 0 && row < static_cast<int>(std::size(kPriceTypes)) ? &kPriceTypes[row] : nullptr;
}

// Reads through ctx.stock without a test; the public methods return early when there is no stock,
// before they come here.
std::u16string Code(const BuyContext& ctx)
{
    return ctx.stock->GetTag(ov::tag::SHCODE);
}

}  // namespace

std::u16string PriceTypeName(std::u16string_view code)
{
    for (const PriceType& t : kPriceTypes)
        if (code == t.code)
            return t.name;
    return {};
}

std::int64_t CashOrderableQty(std::int64_t buyable, std::int64_t price)
{
    if (price <= 0)
        return 0;
    // 0.2 % of the money is held back for costs: 1,000,000 leaves 998,000, which at a price of
    // 10,000 buys 99 shares and not 100.
    const auto fee = static_cast<std::int64_t>(static_cast<double>(buyable) * -0.002);
    const double q = std::floor(static_cast<double>(buyable + fee) / static_cast<double>(price));
    // A double this large may not fit 64 bits, and such a cast is undefined, so the result is
    // capped before it.
    if (q >= 9.2e18)
        return INT64_MAX;
    return static_cast<std::int64_t>(q);
}

double Round2(double v)
{
    // Halves go away from zero on both sides: 0.125 becomes 0.13 and -0.125 becomes -0.13.
    return std::round(v * 100.0) / 100.0;
}

void BuyOrder::Reset()
{
    // -1 means not asked yet, which differs from an answered 0. Dropping the pending query as well
    // makes a late answer count for nothing.
    creditQty_ = -1;
    pending_.reset();
}

// Cash is worked out here from the buyable amount; credit needs the broker, so it returns a query
// and the quantity comes later through OnOrderableAnswer. buyCall marks a query made on behalf of
// an order, which continues once the answer is in.
BuyStep BuyOrder::QueryOrderableQty(const BuyInputs& in, const BuyContext& ctx, bool buyCall)
{
    if (!ctx.stock)
        return NoStock();
    // With the price box disabled the day's upper limit stands in: the dearest price the order
    // could fill at, and so the smallest quantity.
    std::int64_t price = StockInt(ctx, ov::tag::UPLMTPRICE);
    if (in.priceEnabled) {
        const FieldValue typed = ReadPrice(in.priceText);
        if (!typed.refusal.empty())
            return Message(BuyStep::Box::Ok, kOrderError, typed.refusal, BuyStep::Focus::Price);
        price = typed.value;
    }
    if (price <= 0)
        return Message(BuyStep::Box::Ok, kProduct, u"가격을 설정하세요!");
    if (!in.credit) {
        BuyStep s;
        s.kind = BuyStep::Kind::Quantity;
        s.text = ov::FormatNumberWithCommas(std::max<std::int64_t>(0, CashOrderableQty(ctx.buyable, price)), false);
        return s;
    }
    const std::int64_t queryPrice = in.marketBox ? StockInt(ctx, ov::tag::UPLMTPRICE) : price;
    const std::u16string code = Code(ctx);
    if (pending_) {
        // One query at a time: an order pressed while "가" waits goes out with its answer.
        if (buyCall && pending_->code == code && pending_->price == queryPrice)
            pending_->buyCall = true;
        return {};
    }
    BuyStep s;
    s.kind = BuyStep::Kind::Query;
    s.packet = ov::Packet(ov::kind::kOrderCommand);
    s.packet.AddTagInt64(ov::tag::IDX, ov::command::kOrderableQty);
    s.packet.AddTagInt64(ov::tag::BS, 2);
    s.packet.AddTag(ov::tag::SHCODE, ov::Packet::FreeText(code));
    s.packet.AddTagInt64(ov::tag::SIN, 1);
    s.packet.AddTagInt64(ov::tag::PRC, queryPrice);
    if (buyCall)
        s.packet.AddTagInt64(ov::tag::BUYCALL, 1);
    // Code and price are kept to recognise the answer by; OnOrderableAnswer compares both.
    pending_ = Pending{code, queryPrice, buyCall};
    return s;
}

BuyOrder::Answer BuyOrder::OnOrderableAnswer(const ov::Packet& answer, const BuyInputs& in, const BuyContext& ctx)
{
    Answer a;
    if (!pending_ || !ctx.stock)
        return a;
    // Only the answer to the query waiting, for the panel's stock and price, counts: an old answer
    // or one for a stock the user has left places nothing.
    if (answer.GetTag(ov::tag::SHCODE) != pending_->code || answer.GetTagInt64(ov::tag::PRC, -1) != pending_->price ||
        pending_->code != Code(ctx))
        return a;
    // Copied before the reset destroys it, since buyCall is still needed below.
    const Pending asked = *pending_;
    pending_.reset();
    // "?" stands for a missing QTY. Without it a reply that lacks the tag would read as 0 and look
    // like a real answer.
    if (answer.GetTagInt64(ov::tag::ERR, 0) == 1 || answer.GetTag(ov::tag::QTY, u"?") == u"?") {
        a.step = Message(BuyStep::Box::Ok, kOrderError, u"주문가능수량을 조회하지 못했습니다.");
        return a;
    }
    const std::int64_t qty = answer.GetTagInt64(ov::tag::QTY, 0);
    // If the user has switched to cash meanwhile, the quantity is shown but not kept, and the
    // waiting order is not continued.
    if (in.credit) {
        creditQty_ = qty;
        if (asked.buyCall) {
            // The caller is to run OnOrder again. creditQty_ now holds the answer, so that run
            // passes the credit step instead of asking once more.
            a.rerun = true;
            return a;
        }
    }
    a.step.kind = BuyStep::Kind::Quantity;
    a.step.text = ov::FormatNumberWithCommas(qty, false);
    return a;
}

BuyStep BuyOrder::OnOrder(const BuyInputs& in, const BuyContext& ctx)
{
    // A further press while the confirmation is open gives an empty step, so one order cannot open
    // two confirmations.
    if (confirming)
        return {};
    if (!ctx.stock)
        return NoStock();
    // 0. Only fields that wholly hold numbers, within what any stock trades at, make an order.
    const PriceType* type = TypeOfRow(in.priceTypeRow);
    // A row outside the table gives no type and is treated as limit-type: its price is read and
    // checked.
    const bool marketLike = type && type->marketLike;
    const FieldValue qtyRead = ReadQuantity(in.qtyText);
    if (!qtyRead.refusal.empty())
        return Message(BuyStep::Box::Ok, kOrderError, qtyRead.refusal, BuyStep::Focus::Quantity);
    FieldValue priceRead;
    if (!marketLike) {
        priceRead = ReadPrice(in.priceText);
        if (!priceRead.refusal.empty())
            return Message(BuyStep::Box::Ok, kOrderError, priceRead.refusal, BuyStep::Focus::Price);
    }
    const PercentValue targetRead = ReadPercent(in.targetText, u"목표가", -kMaxTargetPercent, kMaxTargetPercent);
    if (!targetRead.refusal.empty())
        return Message(BuyStep::Box::Ok, kOrderError, targetRead.refusal);
    const PercentValue cutRead = ReadPercent(in.cutText, u"손절가", kMinLossPercent, -kMinLossPercent);
    if (!cutRead.refusal.empty())
        return Message(BuyStep::Box::Ok, kOrderError, cutRead.refusal);
    const int holdRow = in.holdTypeRow + 1;
    if (ov::IsPercentHold(holdRow)) {
        const PercentValue holdRead = ReadPercent(in.holdText, u"보유선", kMinLossPercent, -kMinLossPercent);
        if (!holdRead.refusal.empty())
            return Message(BuyStep::Box::Ok, kOrderError, holdRead.refusal);
    } else if (ov::IsFixedPriceHold(holdRow) && !in.holdText.empty()) {
        // An empty field gets past this check because step 2 fills in a price for it.
        const FieldValue holdRead = ReadPrice(in.holdText);
        if (!holdRead.refusal.empty())
            return Message(BuyStep::Box::Ok, kOrderError, u"보유선: " + holdRead.refusal);
    }
    // 1. A credit order needs the broker's orderable quantity first; it follows the answer.
    if (in.credit && creditQty_ == -1)
        return QueryOrderableQty(in, ctx, true);

    // 2. The packet up to YMD.
    const std::int64_t upper = StockInt(ctx, ov::tag::UPLMTPRICE);
    // With no offer in the book the upper limit takes its place, here as a hold price and further
    // down as the base of the confirmation.
    const std::int64_t bestOffer = ctx.bestOffer > 0 ? ctx.bestOffer : upper;
    ov::Packet p(ov::kind::kOrderCommand);
    p.AddTagInt64(ov::tag::IDX, ov::command::kBuy);
    p.AddTag(ov::tag::SHCODE, ov::Packet::FreeText(Code(ctx)));
    const std::int64_t price = priceRead.value;
    const std::int64_t qty = qtyRead.value;
    p.AddTagInt64(ov::tag::PRC, price);
    p.AddTagInt64(ov::tag::QTY, qty);
    if (type) {
        p.AddTag(ov::tag::HOCODE, type->code);
        p.AddTag(ov::tag::HOCODE_NM, type->name);
    }
    p.AddTag(ov::tag::SINCODE, in.credit ? u"003" : u"000");
    p.AddTag(ov::tag::SINCODE_S, in.credit ? u"03" : u"00");
    p.AddTag(ov::tag::TARGET, ov::FormatFixed2(ov::ParseDouble(in.targetText), true));
    p.AddTag(ov::tag::CUT, ov::FormatFixed2(ov::ParseDouble(in.cutText), false));
    const int holdType = in.holdTypeRow + 1;
    p.AddTagInt64(ov::tag::HOLDTP, holdType);
    if (ov::IsPercentHold(holdType)) {
        const double v = ov::ParseDouble(in.holdText);
        p.AddTag(ov::tag::HOLDV, ov::FormatFixed2(v > 0 ? -v : v, false));
    } else if (ov::IsFixedPriceHold(holdType)) {
        std::int64_t v = ov::ParseInt64(in.holdText);
        // An empty or zero hold price becomes the price the order is expected to fill at: the best
        // offer with the market box on, otherwise the typed price.
        if (v == 0)
            v = in.marketBox ? bestOffer : price;
        p.AddTagInt64(ov::tag::HOLDV_PRC, v);
    }
    p.AddTagInt64(ov::tag::YMD, ctx.tradeDate);

    // 3. A limit-type order's price within the day's limits and on the tick of the stock's market
    //    and kind: the exchange refuses any other.
    if (!marketLike) {
        // The checks in step 0 know only general limits; this one needs the stock itself, and a
        // market-like order has no price to put to it.
        if (std::u16string why = PriceRefusal(price, *ctx.stock); !why.empty())
            return Message(BuyStep::Box::Order, kOrderError, std::move(why), BuyStep::Focus::Price);
    }
    // 4. Market-like orders go without a price.
    if (marketLike)
        p.SetTagInt64(ov::tag::PRC, 0);
    // 5. The split-sell settings.
    const std::int64_t targetShare = SettingInt(ctx, ov::tag::TARGETBJ, 50);
    p.AddTagInt64(ov::tag::TARGETBJ, targetShare);
    p.AddTagInt64(ov::tag::SCNT, SettingInt(ctx, ov::tag::SCNT, 10));
    p.AddTagInt64(ov::tag::SSEC, SettingInt(ctx, ov::tag::SSEC, 10));
    // 6. A quantity (a negative one is no quantity either).
    if (qty <= 0)
        return Message(BuyStep::Box::Order, kOrderError, u"수량을입력하세요", BuyStep::Focus::Quantity);
    // 7. Within what the account can buy.
    const std::int64_t sentPrice = marketLike ? 0 : price;
    // A market-like cash order is measured at the upper limit, since it may fill that high. With
    // 1,000,000 to spend and a limit of 13,000, 76 shares pass and 77 are refused.
    const std::int64_t orderable =
        in.credit ? creditQty_ : CashOrderableQty(ctx.buyable, sentPrice > 0 ? sentPrice : upper);
    if (qty > orderable)
        return Message(BuyStep::Box::Ok, kOrderError, u"주문가능수량을 초과했습니다.", BuyStep::Focus::Quantity);
    // 8. Whether the account holds the stock already (its strategy then stays).
    const bool held = ctx.holds && ctx.holds(Code(ctx), in.credit);
    // The confirmation reads this tag too: at 1, AcceptConfirm neither checks nor writes the
    // strategy.
    p.SetTagInt64(ov::tag::ISJAN, held ? 1 : 0);

    // 9-10. The confirmation, when the settings ask for it.
    if (SettingInt(ctx, ov::tag::BUYCF, 1) == 1) {
        // The confirmation divides by this base to show its percentages, so an order with neither
        // a price nor an offer or limit to stand in stops here.
        const std::int64_t base = sentPrice > 0 ? sentPrice : bestOffer;
        if (base <= 0)
            return Message(BuyStep::Box::Ok, kOrderError, u"가격을 설정하세요!", BuyStep::Focus::Price);
        p.AddTag(ov::tag::TIT, u"매수주문확인");
        p.AddTagInt64(ov::tag::WW, 510);
        p.AddTagInt64(ov::tag::HH, 510);
        p.AddTag(ov::tag::HNAME, ov::Packet::FreeText(ctx.stock->GetTag(ov::tag::HNAME)));
        p.AddTag(ov::tag::MARKET, ov::Packet::FreeText(ctx.stock->GetTag(ov::tag::MARKET)));
        p.AddTag(ov::tag::ETFGUBUN, ov::Packet::FreeText(ctx.stock->GetTag(ov::tag::ETFGUBUN)));
        p.AddTagInt64(ov::tag::CPRC, ctx.currentPrice);
        // ConfirmBase falls back to HOPRC when PRC is 0, which is how a market-like order gets its
        // target and stop prices.
        p.AddTagInt64(ov::tag::HOPRC, bestOffer);
        BuyStep s;
        s.kind = BuyStep::Kind::Confirm;
        s.packet = std::move(p);
        return s;
    }

    // 11. Sent at once.
    if (!held) {
        // Everything in this block concerns the strategy of a new holding; a stock already held
        // skips it.
        std::int64_t holdTp = holdType;
        // One share at 50 % makes 50 / 100 = 0, so the type steps back; two shares give 1 and it
        // stays.
        if (holdTp > ov::ToInt(ov::HoldKind::kFixedPrice) && qty * targetShare / 100 <= 0) {
            // A full-sell hold type falls back to its plain form when the first target sells nothing.
            holdTp -= ov::kAfterTargetStep;
            p.SetTagInt64(ov::tag::HOLDTP, holdTp);
        }
        if (ov::IsFixedPriceHold(holdTp))
            p.SetTag(ov::tag::HOLDV, p.GetTag(ov::tag::HOLDV_PRC));
        // A stop above zero gets its own message before CheckLines, which would refuse it too; a
        // stop of 0 or -0.05 is left to CheckLines.
        if (Round2(ov::ParseDouble(p.GetTag(ov::tag::CUT))) > 0)
            return Message(BuyStep::Box::Ok, kProduct, u"손절가설정을 확인하세요");
        // Without the confirmation the same lines are refused as with it.
        if (const ConfirmCheck lines =
                CheckLines(ov::ParseDouble(p.GetTag(ov::tag::TARGET)), ov::ParseDouble(p.GetTag(ov::tag::CUT)));
            !lines.accepted)
            return Message(BuyStep::Box::Ok, kProduct, lines.message);
    }
    BuyStep s;
    s.kind = BuyStep::Kind::Send;
    s.packet = std::move(p);
    return s;
}

// Strips the tags that served the popup: its title and size, the prices it reckoned from and the
// stock's description. The strategy that AcceptConfirm wrote stays in.
ov::Packet BuyOrder::ConfirmAccepted(ov::Packet p)
{
    for (const char* tag : {ov::tag::TIT, ov::tag::WW, ov::tag::HH, ov::tag::CPRC, ov::tag::HOPRC})
        p.RemoveTag(tag);
    const std::int64_t holdType = p.GetTagInt64(ov::tag::HOLDTP, 0);
    // The hold price is copied into HOLDV as on the direct path, so both ways of sending give a
    // fixed-price hold in the same form.
    if (ov::IsFixedPriceHold(holdType))
        p.SetTag(ov::tag::HOLDV, p.GetTag(ov::tag::HOLDV_PRC));
    // What only the confirmation shows does not travel to the engine: a stock name from the relay
    // server must not reach the order as tags.
    for (const char* tag : {ov::tag::HNAME, ov::tag::MARKET, ov::tag::ETFGUBUN})
        p.RemoveTag(tag);
    return p;
}

}  // namespace ovui
