// Replies of order entry and of the orderable-quantity queries. An accepted order gets its order
// number, a trade-log entry and a message; a refused one (no order number) books nothing and goes
// back with the broker's words. The orderable-quantity replies are where the engine places its
// own buy orders, never beyond a strategy's quantity.
#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketSubCodes.h"
#include "engine/PriceHelpers.h"
#include "engine/broker/ReplyFields.h"
#include "engine/dispatch/PacketDispatcher.h"
#include "engine/records/CMMEventData.h"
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

}  // namespace

void PacketDispatcher::PostBuyEvent(const std::string& code, int seq, const char* orderKind, int toBuy, int qty,
                                    int price)
{
    CMMEventData e;
    e.kind = '2';
    e.code = code;
    e.ruleNo = seq;
    e.date = manager_.Today();
    e.orderKind = orderKind;
    e.values[2] = toBuy;
    e.qty = qty;
    e.price = price;
    auto ev = std::make_unique<Packet>(ov::kind::kOrderEvent);
    ev->AddTag("RES", "OV1");
    ev->AddTag("DATA", e.ToText());
    host_.PostRuleEvent(std::move(ev));
}

void PacketDispatcher::OnNewOrderReply(PacketPtr p, const ReplyBlock& b, const std::string& message)
{
    const int orderNo = ReadOrderNumber("CSPAT00600", b);
    p->SetTag("ORDNO", std::to_string(orderNo));
    const auto idx = p->GetTagInt64("IDX", 0);
    const std::string code = p->GetTag("SHCODE");
    const std::string name = manager_.SignalName(code);
    const bool named = manager_.Signal(code) != nullptr;
    const int qty = Int(*p, "QTY");
    if (orderNo <= 0) {
        // Refused: no strategy, rule or trade-log entry changes, nothing goes to the relay server.
        // ERR as for any failed request: an order number of 0 must not read as an accepted order.
        Settle(*p);
        if (!message.empty())
            p->SetFreeTag("R_MSG", message);
        p->SetTagInt64("ERR", 1);
        host_.PostToUi(std::move(p));
        return;
    }
    if (idx == ov::command::kBuy) {
        const int seq = Int(*p, "SEQ");
        if (p->GetTagInt64("AUTO", 0) == 1) {
            if (AUTOSTG* s = manager_.FindAutoBuy(seq)) {
                s->pendingQty = std::max(0, s->pendingQty - qty);
                s->boughtQty += qty;
                if (s->boughtQty >= s->qty) {
                    Packet done(ov::kind::kOrderCommand);
                    done.AddTagInt64("IDX", ov::command::kAutoBuy);
                    done.AddTagInt64("PROC", 3);
                    done.AddTagInt64("SEQNO", s->seq);
                    host_.SendToRelay(done);
                    if (named)
                        p->SetTag("R_MSG", Fmt("%s(%s) 총%lld주 자동매수 주문 완료!", name, code, s->boughtQty));
                } else {
                    PostBuyEvent(s->code, s->seq, "O", s->qty - s->boughtQty, qty, 0);
                    if (named)
                        p->SetTag("R_MSG", Fmt("%s(%s) %lld주 자동매수 주문", name, code, qty));
                }
                CMMData& t = manager_.TradeLogEntry(orderNo);
                t.code = s->code;
                t.orderNo = orderNo;
                t.orderKind = "O";
                CopySellSettings(*s, t);
                t.lowerBound = s->lowerBound;
                t.upperBound = s->upperBound;
                t.count = s->count;
                t.interval = s->interval;
                t.orderStrategyNo = s->seq;
                t.orderQty = qty;
                t.side = 2;
            }
        } else if (p->GetTagInt64("JONGA", 0) == 1) {
            if (JONGASTG* s = manager_.FindCloseBuy(seq)) {
                s->buyInFlight = false;
                s->orderNo = orderNo;
                PostBuyEvent(s->code, s->seq, "S", 0, qty, Int(*p, "PRC"));
                s->skip = 1;
                CMMData& t = manager_.TradeLogEntry(orderNo);
                t.code = s->code;
                t.orderNo = orderNo;
                t.orderKind = "S";
                t.startDate = s->startDate;
                t.endDate = s->endDate;
                CopySellSettings(*s, t);
                t.orderStrategyNo = s->seq;
                t.orderQty = qty;
                t.side = 2;
                if (named)
                    p->SetTag("R_MSG", Fmt("%s(%s) %lld주 종가매수 주문", name, code, qty));
            }
        } else {
            CMMData& t = manager_.TradeLogEntry(orderNo);
            t.code = code;
            t.orderNo = orderNo;
            t.orderKind = "N";
            t.targetPercent = Dbl(*p, "TARGET");
            t.stopPercent = Dbl(*p, "CUT");
            t.holdKind = Int(*p, "HOLDTP");
            t.holdValue = Dbl(*p, "HOLDV");
            t.splitCount = Int(*p, "SCNT");
            t.splitInterval = Int(*p, "SSEC");
            t.orderStrategyNo = 0;
            t.side = 2;
            t.orderQty = qty;
            if (named)
                p->SetTag("R_MSG", Fmt("%s(%s) %lld주 주문이 완료되었습니다.", name, code, qty));
        }
        // A first buy of a stock that no holding covers and no rule sells gets a sell rule.
        const std::string credit = p->GetTag("SINCODE", "000");
        const bool cash = credit == "000";
        bool covered = false;
        for (const auto& [key, h] : manager_.CurrentHoldings())
            if (h->code == code && (cash ? h->loanDate == 0 : h->loanDate >= manager_.TodayPlus2()))
                covered = true;
        if (!covered && !manager_.FindSellRule(code, cash ? 0 : 1)) {
            p->SetTagInt64("GBN", ov::ToInt(ov::kind::kOrderCommand));
            p->SetTagInt64("IDX", ov::command::kSellRule);
            p->SetTag("PROC", "1");
            p->SetTagInt64("LOANDT", cash ? 0 : 1);
            p->SetTagInt64("ODRNO", orderNo);
            host_.SendToRelay(*p);
            p->SetTagInt64("IDX", ov::command::kBuy);
        }
    } else if (idx == ov::command::kSell) {
        const int loanDate = Int(*p, "LOANDT");
        CJanData* h = manager_.Holding(code, loanDate);
        if (p->GetTagInt64("MM", 0) == 1) {
            MMSTG* rule = h ? manager_.FindSellRule(code, loanDate) : nullptr;
            if (h && rule) {
                p->SetTagInt64("SEQNO", rule->seqNo);
                const std::string step = p->GetTag("STEP");
                const char* what = nullptr;
                if (step == "TARGET") {
                    p->SetTagInt64("TQTY", qty);
                    what = "%s(%s) %lld주 목표가 매도 주문";
                } else if (step == "CUT") {
                    rule->stopSold += qty;
                    p->SetTagInt64("CQTY", qty);
                    what = "%s(%s) %lld주 손절가 매도 주문";
                } else if (step == "HOLD") {
                    rule->holdSold += qty;
                    p->SetTagInt64("HQTY", qty);
                    what = "%s(%s) %lld주 보유가 매도 주문";
                }
                if (what && named)
                    p->SetTag("R_MSG", Fmt(what, name, rule->code, qty));
                CMMData& t = manager_.TradeLogEntry(orderNo);
                t.code = rule->code;
                t.orderNo = orderNo;
                CopySellSettings(*rule, t);
                t.orderStrategyNo = rule->seqNo;
                t.basePrice = h->basePrice;
                t.loanDate = h->loanDate;
                t.orderQty = qty;
                t.side = 1;
                host_.SendToRelay(*p);
            }
        } else if (h) {
            CMMData& t = manager_.TradeLogEntry(orderNo);
            t.code = code;
            t.orderNo = orderNo;
            t.orderKind = "S";
            t.date = manager_.Today();
            t.time = manager_.TimeOfDay();
            t.number8 = h->basePrice;
            t.basePrice = h->basePrice;
            t.loanDate = loanDate;
            t.orderQty = qty;
            t.orderStrategyNo = 0;
            t.side = 1;
            if (named) {
                const std::string prc = p->GetTag("PRC");
                const std::string priceText =
                    ov::ParseDecimalInt64(prc) == 0 ? AnsiText("시장가") : prc + AnsiText("원");
                std::string msg = Fmt("%s(%s) %lld주 ", name, code, qty);
                p->SetTag("R_MSG", msg + priceText + AnsiText(" 매도 주문 완료"));
            }
        }
    }
    host_.PostToUi(std::move(p));
}

void PacketDispatcher::OnModifyCancelReply(PacketPtr p, const ReplyBlock& b)
{
    const std::string tr = p->GetTagInt64("IDX", 0) == ov::command::kModify ? "CSPAT00700" : "CSPAT00800";
    p->SetTag("ORDNO", std::to_string(ReadOrderNumber(tr, b)));
    QueueRefresh();
    host_.PostToUi(std::move(p));
}

void PacketDispatcher::OnOrderableQtyReply(PacketPtr p, std::string_view trCode, const ReplyBlock& b)
{
    const std::int64_t n = ReadOrderableQty(trCode, b);
    const int seq = Int(*p, "SEQ");
    if (p->GetTagInt64("AUTO", 0) == 1) {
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
                msg->AddTag("MSG", "[" + manager_.SignalName(s->code) + "]" +
                                       AnsiText(" 주문가능 금액 부족으로 자동매수를 SKIP 합니다."));
                host_.PostToUi(std::move(msg));
            }
            return;
        }
        auto buy = std::make_unique<Packet>(ov::kind::kOrderCommand);
        buy->AddTagInt64("IDX", ov::command::kBuy);
        buy->AddTagInt64("AUTO", 1);
        buy->AddTag("SEQ", p->GetTag("SEQ"));
        buy->AddTag("SHCODE", s->code);
        buy->AddTagInt64("PRC", 0);
        buy->AddTagInt64("QTY", q);
        buy->AddTag("HOCODE", "03");
        buy->AddTag("HOCODE_NM", AnsiText("시장가"));
        if (s->creditCode == "03" || s->creditCode == "01") {
            buy->AddTag("SINCODE", "0" + s->creditCode);
            buy->AddTag("SINCODE_S", s->creditCode);
        }
        AddSellSettingTags(*s, *buy);
        DispatchPacket(std::move(buy));
        return;
    }
    if (p->GetTagInt64("JONGA", 0) == 1) {
        JONGASTG* s = manager_.FindCloseBuy(seq);
        if (!s)
            return;
        s->queryInFlight = false;
        const std::int64_t q = std::min<std::int64_t>(s->qty, n);
        if (q <= 0)
            return;
        s->orderQty = static_cast<int>(q);
        auto buy = std::make_unique<Packet>(ov::kind::kOrderCommand);
        buy->AddTagInt64("IDX", ov::command::kBuy);
        buy->AddTagInt64("JONGA", 1);
        buy->AddTag("SEQ", p->GetTag("SEQ"));
        buy->AddTag("SHCODE", s->code);
        buy->AddTag("PRC", p->GetTag("PRC"));
        buy->AddTagInt64("QTY", q);
        buy->AddTag("HOCODE", "00");
        buy->AddTag("HOCODE_NM", AnsiText("지정가"));
        AddSellSettingTags(*s, *buy);
        DispatchPacket(std::move(buy));
        return;
    }
    p->SetTagInt64("QTY", n);
    host_.PostToUi(std::move(p));
}

}  // namespace ove
