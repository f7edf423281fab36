#include "ui/trading/SellOrder.h"

#include "common/numbers/NumberText.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "ui/trading/OrderLimits.h"

namespace ovui {
namespace {

OrderStep Message(std::u16string title, std::u16string text, OrderStep::Focus focus)
{
    OrderStep s;
    s.kind = OrderStep::Kind::Message;
    s.box = OrderStep::Box::Ok;
    s.title = std::move(title);
    s.text = std::move(text);
    s.focus = focus;
    return s;
}

// The refusal of a sale of a stock that is not (or no longer) among the account's balances.
constexpr const char16_t* kNotHeld = u"매도가능종목이 아닙니다.\n잔고를 확인해주세요!";

// An order asks to be confirmed while its setting is 1, as it is by default.
bool Confirms(const ov::Packet* settings, const char* setting)
{
    return (settings ? settings->GetTagInt64(setting, 1) : 1) == 1;
}

// Confirmed when the setting asks for it, sent at once otherwise.
OrderStep ConfirmOrSend(ov::Packet packet, const ov::Packet* settings, const char* setting)
{
    OrderStep s;
    s.kind = Confirms(settings, setting) ? OrderStep::Kind::Confirm : OrderStep::Kind::Send;
    s.packet = s.kind == OrderStep::Kind::Send ? ForEngine(std::move(packet)) : std::move(packet);
    return s;
}

void CopyFromStock(ov::Packet& p, const ov::Packet& stock, std::initializer_list<const char*> tags)
{
    for (const char* tag : tags)
        p.AddTag(tag, ov::Packet::FreeText(stock.GetTag(tag)));
}

// A cancel or a modification of an unfilled order: when the setting asks for a confirmation, the
// popup's size, its title and the stock's name and market go with the order.
OrderStep ConfirmOrSendOnOrder(ov::Packet p, const ModifyContext& ctx, const char16_t* title, const char* setting)
{
    if (Confirms(ctx.settings, setting)) {
        p.AddTagInt64(ov::tag::WW, 510);
        p.AddTagInt64(ov::tag::HH, 330);
        p.AddTag(ov::tag::TIT, title);
        CopyFromStock(p, *ctx.stock, {ov::tag::HNAME, ov::tag::MARKET, ov::tag::ETFGUBUN});
    }
    return ConfirmOrSend(std::move(p), ctx.settings, setting);
}

// The price types that carry the typed price: 지정가, 조건부지정가, 시간외단일가.
bool SendsPrice(std::u16string_view hocode)
{
    return hocode == u"00" || hocode == u"05" || hocode == u"82";
}

// The order is the panel's only while it belongs to the panel's stock.
bool OrderOfStock(const ModifyContext& ctx)
{
    return ctx.order && ctx.stock && ctx.order->Text(0) == ctx.stock->GetTag(ov::tag::SHCODE);
}

}  // namespace

int RepayRowOfCreditCode(std::u16string_view creditCode)
{
    for (int i = 0; i < static_cast<int>(std::size(kRepayTypes)); ++i)
        if (creditCode == kRepayTypes[i].creditCode)
            return i;
    return creditCode.empty() || creditCode == u"00" ? 1 : -1;
}

OrderStep SellOnOrder(const SellInputs& in, const SellContext& ctx)
{
    if (!ctx.stock)
        return {};
    // A stock the account does not hold: the press is told why nothing is sent, not ignored.
    if (!ctx.holding)
        return Message(kOrderError, kNotHeld, OrderStep::Focus::None);
    std::u16string hocode;
    if (in.priceTypeRow >= 0 && in.priceTypeRow < static_cast<int>(std::size(kPriceTypes)))
        hocode = kPriceTypes[in.priceTypeRow].code;
    // Only fields that wholly hold numbers make an order.
    const FieldValue qtyRead = ReadQuantity(in.qtyText);
    if (!qtyRead.refusal.empty())
        return Message(kOrderError, qtyRead.refusal, OrderStep::Focus::Quantity);
    FieldValue priceRead;
    if (SendsPrice(hocode)) {
        priceRead = ReadPrice(in.priceText);
        if (!priceRead.refusal.empty())
            return Message(kOrderError, priceRead.refusal, OrderStep::Focus::Price);
    }
    ov::Packet p(ov::kind::kOrderCommand);
    p.AddTagInt64(ov::tag::IDX, ov::command::kSell);
    p.AddTagInt64(ov::tag::WW, 510);
    p.AddTagInt64(ov::tag::HH, 330);
    p.AddTag(ov::tag::TIT, u"매도주문확인");
    const std::int64_t qty = qtyRead.value;
    p.AddTagInt64(ov::tag::QTY, qty);
    const bool repayChosen = in.repayRow >= 0 && in.repayRow < static_cast<int>(std::size(kRepayTypes));
    if (in.credit) {
        if (repayChosen)
            p.AddTag(ov::tag::SINCODE, kRepayTypes[in.repayRow].sincode);
        if (!in.loanDateText.empty())
            p.AddTag(ov::tag::LOANDT, ov::Packet::FreeText(in.loanDateText));
    } else {
        p.AddTag(ov::tag::SINCODE, u"000");
    }
    if (!hocode.empty())
        p.AddTag(ov::tag::HOCODE, hocode);
    const std::int64_t price = priceRead.value;
    if (SendsPrice(hocode))
        p.AddTagInt64(ov::tag::PRC, price);
    p.AddTag(ov::tag::HOCODE_NM, PriceTypeName(hocode));
    CopyFromStock(p, *ctx.stock, {ov::tag::SHCODE, ov::tag::HNAME, ov::tag::MARKET, ov::tag::ETFGUBUN});
    p.AddTagInt64(ov::tag::CPRC, ctx.currentPrice);
    p.AddTagInt64(ov::tag::HOPRC, ctx.bestBid);

    // A quantity at or below 0 (a sign typed) is refused as 0 is: the field is chosen again.
    if (qty <= 0)
        return Message({}, {}, OrderStep::Focus::Quantity);
    if (qty > ctx.holding->sellableQty)
        return Message(kOrderError, u"매도가능수량을 초과했습니다.", OrderStep::Focus::Quantity);
    // A credit sell names its loan and how it is repaid: without them the engine would sell the
    // loan's shares as a cash order.
    if (in.credit && (!repayChosen || in.loanDateText.empty()))
        return Message(kOrderError, u"신용매도는 상환구분과 대출일을 선택하세요!", OrderStep::Focus::None);
    // A limit price within the day's limits and on the tick of the stock's market and kind.
    if (SendsPrice(hocode)) {
        if (price <= 0)
            return Message(kOrderError, u"가격을 설정하세요!", OrderStep::Focus::Price);
        if (std::u16string why = PriceRefusal(price, *ctx.stock); !why.empty())
            return Message(kOrderError, std::move(why), OrderStep::Focus::Price);
    }
    const std::u16string key =
        BalanceKey(p.GetTag(ov::tag::SHCODE), static_cast<int>(p.GetTagInt64(ov::tag::LOANDT, 0)));
    const auto found = ctx.balances.find(key);
    if (found == ctx.balances.end() || key != ctx.holding->Key())
        return Message(kOrderError, kNotHeld, OrderStep::Focus::None);
    return ConfirmOrSend(std::move(p), ctx.settings, ov::tag::SELLCF);
}

OrderStep CancelOnOrder(const ModifyInputs& in, const ModifyContext& ctx)
{
    if (!OrderOfStock(ctx))
        return {};
    ov::Packet p(ov::kind::kOrderCommand);
    p.AddTagInt64(ov::tag::IDX, ov::command::kCancel);
    p.AddTag(ov::tag::ODRNO, ov::Packet::FreeText(ctx.order->Text(1)));
    p.AddTag(ov::tag::SHCODE, ov::Packet::FreeText(ctx.stock->GetTag(ov::tag::SHCODE)));
    const FieldValue qtyRead = ReadQuantity(in.qtyText);
    if (!qtyRead.refusal.empty())
        return Message(kProduct, qtyRead.refusal, OrderStep::Focus::Quantity);
    const std::int64_t qty = qtyRead.value;
    p.AddTagInt64(ov::tag::QTY, qty);
    p.AddTag(ov::tag::ORDGB, ov::Packet::FreeText(ctx.order->Text(2)));
    // Above the unfilled quantity is sent as typed; at or below 0 is not a quantity.
    if (qty <= 0)
        return Message(kProduct, u"취소할 수량을 입력하세요!", OrderStep::Focus::Quantity);
    return ConfirmOrSendOnOrder(std::move(p), ctx, u"주문취소확인", ov::tag::CANCLECF);
}

OrderStep ModifyOnOrder(const ModifyInputs& in, const ModifyContext& ctx)
{
    if (!OrderOfStock(ctx))
        return {};
    ov::Packet p(ov::kind::kOrderCommand);
    p.AddTagInt64(ov::tag::IDX, ov::command::kModify);
    p.AddTag(ov::tag::ODRNO, ov::Packet::FreeText(ctx.order->Text(1)));
    p.AddTag(ov::tag::SHCODE, ov::Packet::FreeText(ctx.stock->GetTag(ov::tag::SHCODE)));
    p.AddTag(ov::tag::ORDGB, ov::Packet::FreeText(ctx.order->Text(2)));
    const FieldValue qtyRead = ReadQuantity(in.qtyText);
    if (!qtyRead.refusal.empty())
        return Message(kProduct, qtyRead.refusal, OrderStep::Focus::Quantity);
    const std::int64_t qty = qtyRead.value;
    p.AddTagInt64(ov::tag::QTY, qty);
    std::int64_t price = 0;
    if (in.marketBox) {
        p.AddTag(ov::tag::HOCODE, u"03");
        p.AddTagInt64(ov::tag::PRC, 0);
    } else {
        const FieldValue priceRead = ReadPrice(in.priceText);
        if (!priceRead.refusal.empty())
            return Message(kProduct, priceRead.refusal, OrderStep::Focus::Price);
        price = priceRead.value;
        p.AddTag(ov::tag::HOCODE, ov::Packet::FreeText(ctx.order->Text(11)));
        p.AddTagInt64(ov::tag::PRC, price);
    }
    if (price == ctx.order->Int64(4))
        return Message(kProduct, u"정정가격이 원주문가격과 같습니다.!\n수량정정시에는 주문취소를 사용하십시요!",
                       OrderStep::Focus::Price);
    // The same checks as a new order: a quantity and, for a limit price, a price above 0.
    if (qty <= 0)
        return Message(kProduct, u"정정할 수량을 입력하세요!", OrderStep::Focus::Quantity);
    // The new price within the day's limits and on the tick, as a new order's.
    if (!in.marketBox) {
        if (price <= 0)
            return Message(kProduct, u"가격을 설정하세요!", OrderStep::Focus::Price);
        if (std::u16string why = PriceRefusal(price, *ctx.stock); !why.empty())
            return Message(kProduct, std::move(why), OrderStep::Focus::Price);
    }
    p.AddTag(ov::tag::BS, ov::Packet::FreeText(ctx.order->Text(2)));
    return ConfirmOrSendOnOrder(std::move(p), ctx, u"주문정정확인", ov::tag::MODIFYCF);
}

ov::Packet ForEngine(ov::Packet order)
{
    for (const char* tag : {ov::tag::WW, ov::tag::HH, ov::tag::TIT, ov::tag::HOCODE_NM, ov::tag::HNAME, ov::tag::MARKET,
                            ov::tag::ETFGUBUN, ov::tag::CPRC, ov::tag::HOPRC})
        order.RemoveTag(tag);
    return order;
}

}  // namespace ovui
