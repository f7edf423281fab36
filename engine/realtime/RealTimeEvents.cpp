#include "engine/realtime/RealTimeEvents.h"

#include <cstring>

#include "brokerapi/base/HnxRecords.h"
#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketTags.h"
#include "engine/EngineLog.h"
#include "engine/PriceHelpers.h"
#include "engine/broker/ReplyFields.h"
#include "engine/dispatch/EngineHost.h"
#include "engine/dispatch/PacketDispatcher.h"
#include "engine/records/AccountRecords.h"
#include "engine/strategy/CStrategyManager.h"

namespace ove {
namespace {

using Packet = ov::EnginePacket;

// Stock codes of the order events carry a one-letter market prefix before the six digits.
std::string StockCode(const ReplyBlock& b, int offset, int width)
{
    std::string s = b.Text(offset, width);
    return s.empty() ? s : s.substr(1);
}

// The whole data block as one tag value: the broker's bytes cannot add or hide tags, and a NUL
// would end the packet on its way to the user interface.
std::string DataText(std::string_view data)
{
    std::string s(data);
    for (char& c : s)
        if (c == '\0')
            c = ' ';
    return Packet::FreeText(s);
}

std::unique_ptr<Packet> EventPacket(std::string_view feed)
{
    auto p = std::make_unique<Packet>(ov::kind::kOrderEvent);
    p->AddTag(ov::tag::RES, feed);
    return p;
}

}  // namespace

RealTimeEvents::RealTimeEvents(EngineHost& host, CStrategyManager& manager, PacketDispatcher& dispatcher,
                               std::recursive_mutex& engineMutex)
    : host_(host), manager_(manager), dispatcher_(dispatcher), engineMutex_(engineMutex)
{}

std::string RealTimeEvents::OrderTypeName(std::string_view code)
{
    static const std::pair<const char*, const char*> kNames[] = {
        {"00", "보통"},         {"03", "시장가"},     {"05", "조건부지정가"}, {"06", "최유리지정가"},
        {"07", "최우선지정가"}, {"10", "보통(IOC)"},  {"13", "시장가(IOC)"},  {"16", "최유리(IOC)"},
        {"17", "최우선(IOC)"},  {"20", "보통(FOK)"},  {"23", "시장가(FOK)"},  {"26", "최유리(FOK)"},
        {"61", "장전시간외"},   {"81", "장후시간외"}, {"82", "시간외단일가"}};
    for (const auto& [c, name] : kNames)
        if (code == c)
            return AnsiText(name);
    return {};
}

std::string RealTimeEvents::CreditTypeName(std::string_view code)
{
    static const std::pair<const char*, const char*> kNames[] = {{"00", "현금"},         {"03", "자기융자"},
                                                                 {"33", "자기융자상환"}, {"05", "유통대주"},
                                                                 {"55", "유통대주상환"}, {"80", "담보대출"}};
    for (const auto& [c, name] : kNames)
        if (code == c)
            return AnsiText(name);
    return {};
}

void RealTimeEvents::OnRealData(const vexa::RealDataBlock* record)
{
    if (!record)
        return;
    const std::string_view feed(record->code, ::strnlen(record->code, sizeof record->code));
    const std::size_t length =
        record->data && record->dataLength > 0 ? static_cast<std::size_t>(record->dataLength) : 0;
    OnRecord(feed, std::string_view(record->data ? record->data : "", length));
}

void RealTimeEvents::OnRecord(std::string_view feed, std::string_view data)
{
    const ReplyBlock b(data);
    std::lock_guard lock(engineMutex_);
    if (feed == "SC0")
        OnAccepted(b);
    else if (feed == "SC1")
        OnFilled(b);
    else if (feed == "SC2" || feed == "SC3" || feed == "SC4")
        OnChanged(feed, data);
    else if (feed == "S3_" || feed == "K3_")
        OnTrade(b);
}

void RealTimeEvents::OnAccepted(const ReplyBlock& b)
{
    auto p = EventPacket("SC0");
    p->AddTag(ov::tag::SHCODE, Packet::FreeText(StockCode(b, 297, 9)));
    p->AddTag(ov::tag::BNSTP, Packet::FreeText(b.Text(634, 1)));
    p->AddTag(ov::tag::ORDGB, Packet::FreeText(b.Text(245, 2)));
    p->AddTagInt64(ov::tag::ORDNO, b.Int(247, 10));
    p->AddTag(ov::tag::HOCODE, Packet::FreeText(b.Text(376, 2)));
    p->AddTagInt64(ov::tag::QTY, b.Int64(346, 16));
    p->AddTagInt64(ov::tag::PRC, b.Int64(362, 13));
    p->AddTag(ov::tag::MEDIA, Packet::FreeText(b.Text(68, 2)));
    p->AddTag(ov::tag::LOANDT, Packet::FreeText(b.Text(385, 8)));
    dispatcher_.QueueRefresh();
    host_.PostToUi(std::move(p));
}

CCheData RealTimeEvents::ReadFill(const ReplyBlock& b)
{
    CCheData c;
    c.code = StockCode(b, 547, 9);
    c.orderNo = b.Int(362, 10);
    c.side = b.Text(686, 1);
    c.orderQty = b.Int64(392, 16);
    c.orderPrice = b.Int(408, 13);
    c.filledQty = b.Int64(421, 16);
    c.fillPrice = b.Int(437, 13);
    c.openQty = b.Int64(569, 16);
    c.parentOrderNo = b.Int(372, 10);
    c.media = b.Text(68, 2);
    c.orderType = OrderTypeName(b.Text(529, 2));
    c.creditType = CreditTypeName(b.Text(689, 3));
    c.loanDate = b.Int(696, 8);
    return c;
}

void RealTimeEvents::OnFilled(const ReplyBlock& b)
{
    CCheData fill = ReadFill(b);
    if (fill.fillPrice <= 0 || fill.filledQty <= 0) {
        // A fill without a price or quantity would book the shares at nothing (an average of 0 and
        // the whole value as profit): it is logged, not booked; the broker's own holdings and
        // orders, asked again, show what really happened.
        kLog.warn("fill of order %d without a price or quantity (%lld at %d) not booked", fill.orderNo,
                  static_cast<long long>(fill.filledQty), fill.fillPrice);
        dispatcher_.QueueRefresh();
        return;
    }
    auto p = EventPacket("SC1");
    if (const Packet* signal = manager_.Signal(fill.code))
        fill.name = signal->GetTag(ov::tag::HNAME);
    p->AddTag(ov::tag::CHE, Packet::FreeText(fill.ToText()));
    const int fillTime = ov::ParseDecimalInt32(b.Text(1035, 9));

    Packet report(ov::kind::kFillReport);
    const auto& log = manager_.TradeLog();
    if (auto it = log.find(fill.orderNo); it != log.end() && it->second) {
        CMMData& entry = *it->second;
        entry.execPrice = fill.fillPrice;
        entry.execTime = fillTime / 1000;
        entry.execQty = static_cast<int>(fill.filledQty);
        entry.name = fill.name;
        entry.code = fill.code;
        report.AddTag(ov::tag::MM_TP, entry.execNote);
        report.AddTagInt64(ov::tag::MM_SEQ, entry.logStrategyNo);
        report.AddTagInt64(ov::tag::ODRNO, entry.orderNo);
        report.AddTag(ov::tag::DATA, Packet::FreeText(entry.ToText()));
    } else {
        // An order placed outside this product is still reported, with the fixed text.
        report.AddTag(ov::tag::MM_TP, "0");
        report.AddTag(ov::tag::MM_SEQ, "0");
        report.AddTagInt64(ov::tag::ODRNO, fill.orderNo);
        report.AddTag(ov::tag::DATA, AnsiText("오르반트레이더1.5 가 아닌 다른메체의 주문이 체결되었습니다."));
    }
    host_.SendToRelay(report);
    dispatcher_.QueueRefresh();
    host_.PostToUi(std::move(p));
}

void RealTimeEvents::OnChanged(std::string_view feed, std::string_view data)
{
    const ReplyBlock b(data);
    auto p = EventPacket(feed);
    p->AddTag(ov::tag::SHCODE, Packet::FreeText(StockCode(b, 547, 9)));
    p->AddTag(ov::tag::ORDGB, Packet::FreeText(b.Text(686, 1)));
    if (feed == "SC4") {
        p->AddTagInt64(ov::tag::ORDNO, b.Int(372, 10));
        p->AddTagInt64(ov::tag::QTY, b.Int64(498, 16));
        p->AddTagInt64(ov::tag::PRC, b.Int64(408, 13));
    } else {
        p->AddTagInt64(ov::tag::ORGORDNO, b.Int(372, 10));
        p->AddTagInt64(ov::tag::ORDNO, b.Int(362, 10));
        if (feed == "SC2") {
            p->AddTagInt64(ov::tag::QTY, b.Int64(450, 16));
            p->AddTagInt64(ov::tag::PRC, b.Int64(466, 16));
        } else {
            p->AddTagInt64(ov::tag::QTY, b.Int64(482, 16));
            p->AddTagInt64(ov::tag::PRC, b.Int64(408, 13));
        }
    }
    p->AddTag(ov::tag::MEDIA, Packet::FreeText(b.Text(68, 2)));
    p->AddTag(ov::tag::DATA, DataText(data));
    host_.PostToUi(std::move(p));
    if (feed != "SC4")
        dispatcher_.QueueRefresh();
}

void RealTimeEvents::OnTrade(const ReplyBlock& b)
{
    const std::string code = b.Text(216, 6);
    ov::CPKT* q = manager_.Quote(code);
    if (!q)
        return;
    q->time = ov::ParseDecimalInt32(b.Text(0, 6));
    q->sign = ov::ParseDecimalInt32(b.Text(7, 1));
    q->change = b.Int(9, 8);
    q->changeRate = b.Double(18, 6);
    q->price = b.Int(25, 8);
    q->open = b.Int(41, 8);
    q->high = b.Int(57, 8);
    q->low = b.Int(73, 8);
    q->tradeSide = b.Text(82, 1);
    q->tradeVolume = b.Int(84, 8);
    q->volume = b.Int64(93, 12);
    q->tradeValue = b.Int64(106, 12);
    q->askPrice = b.Int(182, 8);
    q->bidPrice = b.Int(191, 8);
    q->status = b.Text(200, 2);
    q->code = code;
    q->stkcd = code;
    manager_.OnQuote(*q);
}

}  // namespace ove
