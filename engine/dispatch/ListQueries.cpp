// Kind 1003: the user interface's list and account queries, answered from the engine's state or
// turned into broker requests.
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/records/AccountLines.h"
#include "engine/dispatch/PacketDispatcher.h"

namespace ove {

// The packet is read completely before it is moved into Issue or PostToUi, so each request block
// is built in its own statement first. A list without a case here is dropped with no reply.
void PacketDispatcher::OnListQuery(PacketPtr p)
{
    const bool call = p->GetTagInt64(ov::tag::CALL, 0) == 1;
    switch (ov::lists::ListOf(*p)) {
    case ov::lists::kBalance:
        // Without CALL 1 the answer comes from the holdings already in memory, and the broker is
        // not asked.
        if (!call) {
            ReportHoldings(std::move(p));
        } else {
            const std::string next = p->GetTag(ov::tag::NEXT);
            // An empty NEXT marks the first page. Continuation pages must not rotate the holdings
            // again, since they belong to the same listing.
            if (next.empty())
                manager_.RotateHoldings();
            const std::string block = blocks::T0424(account, next);
            Issue(std::move(p), "t0424", block);
        }
        break;
    case ov::lists::kAccountAmounts:
        Issue(std::move(p), "CSPAQ12200", blocks::CSPAQ12200(account));
        break;
    case ov::lists::kExecuted: {
        const std::string block = blocks::T0425(account, '1', p->GetTag(ov::tag::NEXT));
        Issue(std::move(p), "t0425", block);
        break;
    }
    case ov::lists::kOpenOrders:
        if (call) {
            // Both collections are emptied before the request goes out, so nothing from an earlier
            // listing stays in them. Until unexecutedOrders is filled again, a query without CALL
            // gets an empty DATA.
            manager_.openOrderCodes.clear();
            unexecutedOrders.clear();
            const std::string block = blocks::T0425(account, '2', p->GetTag(ov::tag::NEXT));
            Issue(std::move(p), "t0425", block);
        } else {
            p->SetTag(ov::tag::DATA, unexecutedOrders);
            host_.PostToUi(std::move(p));
        }
        break;
    case ov::lists::kAutoTrading:
        p->SetTag(ov::tag::DATA, manager_.GetAutoBuyList());
        host_.PostToUi(std::move(p));
        break;
    case ov::lists::kCloseTrading:
        p->SetTag(ov::tag::DATA, manager_.GetCloseBuyList());
        host_.PostToUi(std::move(p));
        break;
    case ov::lists::kOrderLog:
        p->SetTag(ov::tag::DATA, manager_.GetTradeLogList());
        host_.PostToUi(std::move(p));
        break;
    default:
        break;
    }
}

// CALL is added only when asked for, because OnListQuery reads a missing tag as 0 and then answers
// from memory where the list allows it. The closing tick passes true to have the open orders
// fetched anew.
PacketDispatcher::PacketPtr PacketDispatcher::ListQuery(ov::ListKind list, bool call)
{
    auto q = std::make_unique<Packet>(ov::kind::kQuery);
    q->AddTagInt64(ov::tag::IDX, ov::ToInt(list));
    if (call)
        q->AddTagInt64(ov::tag::CALL, 1);
    return q;
}

std::string PacketDispatcher::AmountsLine(const std::array<std::int64_t, 8>& amounts)
{
    namespace a = ov::lines::amounts;
    // The writer is sized for the whole table, though only slots 1 to 5 of the eight amounts are
    // put.
    ov::lines::LineWriter w(a::kTable.size());
    w.Put(a::totalPurchase, amounts[1])
        .Put(a::estimatedAssets, amounts[2])
        .Put(a::todayProfit, amounts[3])
        .Put(a::todaySales, amounts[4])
        .Put(a::buyable, amounts[5]);
    return w.Take();
}

void PacketDispatcher::ReportHoldings(PacketPtr p)
{
    std::string data;
    for (const auto& [key, h] : manager_.CurrentHoldings()) {
        data += h->ToText();
        data += '\n';
    }
    // IDX is set here, so the packet is marked as a balance list whatever query it began as.
    p->SetTagInt64(ov::tag::IDX, ov::ToInt(ov::lists::kBalance));
    p->AddTag(ov::tag::DATA1, AmountsLine(amounts));
    // Names and texts in the lines come from the broker: free text.
    p->AddTag(ov::tag::DATA, Packet::FreeText(data));
    host_.PostToUi(std::move(p));
}

}  // namespace ove
