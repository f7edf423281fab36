// Replies of order entry and of the orderable-quantity queries. An accepted order gets its order
// number, a trade-log entry and a message; a refused one (no order number) books nothing and goes
// back with the broker's words. The orderable-quantity replies are where the engine places its
// own buy orders, never beyond a strategy's quantity.
#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "engine/PriceHelpers.h"
#include "engine/broker/ReplyFields.h"
#include "engine/dispatch/PacketDispatcher.h"
#include "engine/records/AccountRecords.h"
#include "engine/records/SellSettings.h"

namespace ove {
namespace {

std::string Fmt(const char* utf8Format, const std::string& name, const std::string& code, long long n)
{
    const std::string f = AnsiText(utf8Format);
    char buf[512];
    std::snprintf(buf, sizeof buf, f.c_str(), name.c_str(), code.c_str(), n);
    return buf;
}

int Int(const ov::EnginePacket& p, std::string_view tag)
{
    return static_cast<int>(p.GetTagInt64(tag, 0));
}

double Dbl(const ov::EnginePacket& p, std::string_view tag)
{
    return ov::ParseDecimalDouble(p.GetTag(tag));
}

// A rule event of kind '2': an automatic ("O") or close-price ("S") buy was placed.
void PostBuyEvent(EngineHost& host, CStrategyManager& manager, const std::string& code, int seq, const char* orderKind,
                  int toBuy, int qty, int price)
{
    CMMEventData e;
    e.kind = '2';
    e.code = code;
    e.strategyNo = seq;
    e.date = manager.Today();
    e.subKind = orderKind;
    e.value3 = toBuy;
    e.qty = qty;
    e.price = price;
    auto ev = std::make_unique<ov::EnginePacket>(ov::kind::kOrderEvent);
    ev->AddTag(ov::tag::RES, "OV1");
    ev->AddTag(ov::tag::DATA, e.ToText());
    host.PostRuleEvent(std::move(ev));
}

// An order the broker accepted (it has an order number), and what each step of its booking reads.
struct AcceptedOrder {
    ov::EnginePacket& p;
    EngineHost& host;
    CStrategyManager& manager;
    int orderNo;
    std::string code;
    std::string name;
    bool named;  // a stock of the signal list: the user hears of the order by name
    int qty;

    void Tell(const char* utf8Format, const std::string& stockCode, long long n) const
    {
        if (named)
            p.SetTag(ov::tag::R_MSG, Fmt(utf8Format, name, stockCode, n));
    }
    CMMData& NewEntry(const std::string& entryCode) const
    {
        CMMData& t = manager.TradeLogEntry(orderNo);
        t.code = entryCode;
        t.orderNo = orderNo;
        return t;
    }
};

// A buy of an automatic-buy strategy: counts the quantity, and a strategy that has bought all it
// may is deleted at the relay server.
void BookAutoBuy(const AcceptedOrder& o)
{
    AUTOSTG* s = o.manager.FindAutoBuy(Int(o.p, "SEQ"));
    if (!s)
        return;
    s->pendingQty = std::max(0, s->pendingQty - o.qty);
    s->boughtQty += o.qty;
    if (s->boughtQty >= s->qty) {
        ov::EnginePacket done(ov::kind::kOrderCommand);
        done.AddTagInt64(ov::tag::IDX, ov::command::kAutoBuy);
        ov::AddProc(done, ov::Proc::kDelete);
        done.AddTagInt64(ov::tag::SEQNO, s->seq);
        o.host.SendToRelay(done);
        o.Tell("%s(%s) 총%lld주 자동매수 주문 완료!", o.code, s->boughtQty);
    } else {
        PostBuyEvent(o.host, o.manager, s->code, s->seq, "O", s->qty - s->boughtQty, o.qty, 0);
        o.Tell("%s(%s) %lld주 자동매수 주문", o.code, o.qty);
    }
    CMMData& t = o.NewEntry(s->code);
    t.execNote = "O";
    CopySellSettings(*s, t);
    t.buyLow = s->lowerBound;
    t.buyHigh = s->upperBound;
    t.splitBuyCount = s->count;
    t.splitBuySeconds = s->interval;
    t.logStrategyNo = s->seq;
    t.orderQty = o.qty;
    t.side = 2;
}

// A buy of a close-price strategy: the strategy keeps the order number and skips its day.
void BookCloseBuy(const AcceptedOrder& o)
{
    JONGASTG* s = o.manager.FindCloseBuy(Int(o.p, "SEQ"));
    if (!s)
        return;
    s->buyInFlight = false;
    s->orderNo = o.orderNo;
    PostBuyEvent(o.host, o.manager, s->code, s->seq, "S", 0, o.qty, Int(o.p, "PRC"));
    s->skip = 1;
    CMMData& t = o.NewEntry(s->code);
    t.execNote = "S";
    t.startDate = s->startDate;
    t.endDate = s->endDate;
    CopySellSettings(*s, t);
    t.logStrategyNo = s->seq;
    t.orderQty = o.qty;
    t.side = 2;
    o.Tell("%s(%s) %lld주 종가매수 주문", o.code, o.qty);
}

// The user's own buy, with the sell settings the order entry sent along.
void BookManualBuy(const AcceptedOrder& o)
{
    CMMData& t = o.NewEntry(o.code);
    t.execNote = "N";
    t.targetPct = Dbl(o.p, "TARGET");
    t.stopPct = Dbl(o.p, "CUT");
    t.holdType = Int(o.p, "HOLDTP");
    t.holdValue = Dbl(o.p, "HOLDV");
    t.splitSellCount = Int(o.p, "SCNT");
    t.splitSellSeconds = Int(o.p, "SSEC");
    t.logStrategyNo = 0;
    t.side = 2;
    t.orderQty = o.qty;
    o.Tell("%s(%s) %lld주 주문이 완료되었습니다.", o.code, o.qty);
}

// A first buy of a stock that no holding covers and no rule sells gets a sell rule at the relay
// server; the packet is lent for that and goes on as the buy it was.
void RegisterSellRuleOfFirstBuy(const AcceptedOrder& o)
{
    const std::string credit = o.p.GetTag(ov::tag::SINCODE, "000");
    const bool cash = credit == "000";
    bool covered = false;
    for (const auto& [key, h] : o.manager.CurrentHoldings())
        if (h->code == o.code && (cash ? h->loanDate == 0 : h->loanDate >= o.manager.TodayPlus2()))
            covered = true;
    if (covered || o.manager.FindSellRule(o.code, cash ? 0 : 1))
        return;
    o.p.SetTagInt64(ov::tag::GBN, ov::ToInt(ov::kind::kOrderCommand));
    o.p.SetTagInt64(ov::tag::IDX, ov::command::kSellRule);
    ov::SetProc(o.p, ov::Proc::kAdd);
    o.p.SetTagInt64(ov::tag::LOANDT, cash ? 0 : 1);
    o.p.SetTagInt64(ov::tag::ODRNO, o.orderNo);
    o.host.SendToRelay(o.p);
    o.p.SetTagInt64(ov::tag::IDX, ov::command::kBuy);
}

// A sell of a sell rule (its target, stop or hold line): the rule counts what it sold and the
// relay server hears of the order.
void BookRuleSell(const AcceptedOrder& o, CJanData* h)
{
    MMSTG* rule = h ? o.manager.FindSellRule(o.code, Int(o.p, "LOANDT")) : nullptr;
    if (!h || !rule)
        return;
    o.p.SetTagInt64(ov::tag::SEQNO, rule->seqNo);
    const std::string step = o.p.GetTag(ov::tag::STEP);
    const char* what = nullptr;
    if (step == "TARGET") {
        o.p.SetTagInt64(ov::tag::TQTY, o.qty);
        what = "%s(%s) %lld주 목표가 매도 주문";
    } else if (step == "CUT") {
        rule->stopSold += o.qty;
        o.p.SetTagInt64(ov::tag::CQTY, o.qty);
        what = "%s(%s) %lld주 손절가 매도 주문";
    } else if (step == "HOLD") {
        rule->holdSold += o.qty;
        o.p.SetTagInt64(ov::tag::HQTY, o.qty);
        what = "%s(%s) %lld주 보유가 매도 주문";
    }
    if (what)
        o.Tell(what, rule->code, o.qty);
    CMMData& t = o.NewEntry(rule->code);
    CopySellSettings(*rule, t);
    t.logStrategyNo = rule->seqNo;
    t.buyPrice = h->avgPrice;
    t.loanDate = h->loanDate;
    t.orderQty = o.qty;
    t.side = 1;
    o.host.SendToRelay(o.p);
}

// The user's own sell of a holding; the message shows the price as sent.
void BookManualSell(const AcceptedOrder& o, const CJanData* h)
{
    if (!h)
        return;
    CMMData& t = o.NewEntry(o.code);
    t.execNote = "S";
    t.orderDate = o.manager.Today();
    t.orderTime = o.manager.TimeOfDay();
    t.field7 = h->avgPrice;
    t.buyPrice = h->avgPrice;
    t.loanDate = Int(o.p, "LOANDT");
    t.orderQty = o.qty;
    t.logStrategyNo = 0;
    t.side = 1;
    if (o.named) {
        const std::string prc = o.p.GetTag(ov::tag::PRC);
        const std::string priceText = ov::ParseDecimalInt64(prc) == 0 ? AnsiText("시장가") : prc + AnsiText("원");
        std::string msg = Fmt("%s(%s) %lld주 ", o.name, o.code, o.qty);
        o.p.SetTag(ov::tag::R_MSG, msg + priceText + AnsiText(" 매도 주문 완료"));
    }
}

}  // namespace

void PacketDispatcher::OnNewOrderReply(PacketPtr p, const ReplyBlock& b, const std::string& message)
{
    const int orderNo = ReadOrderNumber("CSPAT00600", b);
    p->SetTag(ov::tag::ORDNO, std::to_string(orderNo));
    if (orderNo <= 0) {
        // Refused: no strategy, rule or trade-log entry changes, nothing goes to the relay server.
        // ERR as for any failed request: an order number of 0 must not read as an accepted order.
        Settle(*p);
        if (!message.empty())
            p->SetFreeTag(ov::tag::R_MSG, message);
        p->SetTagInt64(ov::tag::ERR, 1);
        host_.PostToUi(std::move(p));
        return;
    }
    const std::string code = p->GetTag(ov::tag::SHCODE);
    const AcceptedOrder o{*p,
                          host_,
                          manager_,
                          orderNo,
                          code,
                          manager_.SignalName(code),
                          manager_.Signal(code) != nullptr,
                          Int(*p, "QTY")};
    switch (p->GetTagInt64(ov::tag::IDX, 0)) {
    case ov::command::kBuy:  // a buy, by who placed it
        if (p->GetTagInt64(ov::tag::AUTO, 0) == 1)
            BookAutoBuy(o);
        else if (p->GetTagInt64(ov::tag::JONGA, 0) == 1)
            BookCloseBuy(o);
        else
            BookManualBuy(o);
        RegisterSellRuleOfFirstBuy(o);
        break;
    case ov::command::kSell:  // a sell of a holding, by a sell rule or by the user
        if (CJanData* h = manager_.Holding(code, Int(*p, "LOANDT")); p->GetTagInt64(ov::tag::MM, 0) == 1)
            BookRuleSell(o, h);
        else
            BookManualSell(o, h);
        break;
    default:
        break;
    }
    host_.PostToUi(std::move(p));
}

void PacketDispatcher::OnModifyCancelReply(PacketPtr p, const ReplyBlock& b, const std::string& message)
{
    const std::string tr = p->GetTagInt64(ov::tag::IDX, 0) == ov::command::kModify ? "CSPAT00700" : "CSPAT00800";
    const int orderNo = ReadOrderNumber(tr, b);
    p->SetTag(ov::tag::ORDNO, std::to_string(orderNo));
    if (orderNo <= 0) {
        // Refused (the order filled or went meanwhile): told as a failed order, as a refused new
        // order is, never as a placed change.
        if (!message.empty())
            p->SetFreeTag(ov::tag::R_MSG, message);
        p->SetTagInt64(ov::tag::ERR, 1);
    }
    // Either way the open orders are read again: a refusal means the list the user saw is stale.
    QueueRefresh();
    host_.PostToUi(std::move(p));
}

void PacketDispatcher::OnOrderableQtyReply(PacketPtr p, std::string_view trCode, const ReplyBlock& b)
{
    const std::int64_t n = ReadOrderableQty(trCode, b);
    const int seq = Int(*p, "SEQ");
    if (p->GetTagInt64(ov::tag::AUTO, 0) == 1) {
        AUTOSTG* s = manager_.FindAutoBuy(seq);
        if (!s)
            return;
        s->queryInFlight = false;
        if (s->unitQty == 0)
            s->unitQty = 1;
        if (s->unitQty > s->qty - s->boughtQty)
            s->unitQty = s->qty - s->boughtQty;
        if (s->unitQty <= 0)
            return;
        // Orders sent but not yet answered count as bought.
        const int q = std::min(s->unitQty, s->qty - s->boughtQty - s->pendingQty);
        if (q <= 0)
            return;
        if (n < s->unitQty) {
            s->belowBound = 1;
            if (manager_.Signal(s->code)) {
                auto msg = std::make_unique<Packet>(ov::kind::kMessage);
                msg->AddTag(ov::tag::MSG, "[" + manager_.SignalName(s->code) + "]" +
                                              AnsiText(" 주문가능 금액 부족으로 자동매수를 SKIP 합니다."));
                host_.PostToUi(std::move(msg));
            }
            return;
        }
        auto buy = std::make_unique<Packet>(ov::kind::kOrderCommand);
        buy->AddTagInt64(ov::tag::IDX, ov::command::kBuy);
        buy->AddTagInt64(ov::tag::AUTO, 1);
        buy->AddTag(ov::tag::SEQ, p->GetTag(ov::tag::SEQ));
        buy->AddTag(ov::tag::SHCODE, s->code);
        buy->AddTagInt64(ov::tag::PRC, 0);
        buy->AddTagInt64(ov::tag::QTY, q);
        buy->AddTag(ov::tag::HOCODE, "03");
        buy->AddTag(ov::tag::HOCODE_NM, AnsiText("시장가"));
        if (s->creditCode == "03" || s->creditCode == "01") {
            buy->AddTag(ov::tag::SINCODE, "0" + s->creditCode);
            buy->AddTag(ov::tag::SINCODE_S, s->creditCode);
        }
        AddSellSettingTags(*s, *buy);
        DispatchPacket(std::move(buy));
        return;
    }
    if (p->GetTagInt64(ov::tag::JONGA, 0) == 1) {
        JONGASTG* s = manager_.FindCloseBuy(seq);
        if (!s)
            return;
        s->queryInFlight = false;
        const std::int64_t q = std::min<std::int64_t>(s->qty, n);
        if (q <= 0)
            return;
        s->orderQty = static_cast<int>(q);
        auto buy = std::make_unique<Packet>(ov::kind::kOrderCommand);
        buy->AddTagInt64(ov::tag::IDX, ov::command::kBuy);
        buy->AddTagInt64(ov::tag::JONGA, 1);
        buy->AddTag(ov::tag::SEQ, p->GetTag(ov::tag::SEQ));
        buy->AddTag(ov::tag::SHCODE, s->code);
        buy->AddTag(ov::tag::PRC, p->GetTag(ov::tag::PRC));
        buy->AddTagInt64(ov::tag::QTY, q);
        buy->AddTag(ov::tag::HOCODE, "00");
        buy->AddTag(ov::tag::HOCODE_NM, AnsiText("지정가"));
        AddSellSettingTags(*s, *buy);
        DispatchPacket(std::move(buy));
        return;
    }
    p->SetTagInt64(ov::tag::QTY, n);
    host_.PostToUi(std::move(p));
}

}  // namespace ove
