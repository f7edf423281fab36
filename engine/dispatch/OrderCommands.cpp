// Kind 1006: orders become broker requests once they pass the check; rule commands go to the
// relay server and are echoed to the user interface.
#include <algorithm>

#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "engine/dispatch/PacketDispatcher.h"

namespace ove {

// Orders and quantity queries end in Issue, rule commands in a send to the relay server followed
// by the echo. Strategy state is changed before the request is issued, so a later command already
// sees it.
void PacketDispatcher::OnOrderCommand(PacketPtr p)
{
    const auto idx = p->GetTagInt64(ov::tag::IDX, 0);
    // The range test relies on the codes from kBuy to kCancel being contiguous. Rule commands do
    // not pass through this check.
    if ((idx >= ov::command::kBuy && idx <= ov::command::kCancel) || idx == ov::command::kOrderableQty) {
        if (auto why = blocks::ValidateOrder(*p)) {
            // Nothing of a malformed order reaches the broker.
            p->AddTag(ov::tag::R_MSG, *why);
            Fail(std::move(p), "1", false);
            return;
        }
    }
    switch (idx) {
    case ov::command::kBuy:
    case ov::command::kSell: {
        const std::string block = blocks::CSPAT00600(account, *p, idx == ov::command::kBuy);
        // The ordered quantity is counted as pending at once: with 10 pending, an order for 5
        // makes it 15. If no strategy has this SEQ, the order still goes out and nothing is
        // counted.
        if (idx == ov::command::kBuy && p->GetTagInt64(ov::tag::AUTO, 0) == 1)
            if (auto* s = manager_.FindAutoBuy(static_cast<int>(p->GetTagInt64(ov::tag::SEQ, 0))))
                s->pendingQty += static_cast<int>(p->GetTagInt64(ov::tag::QTY, 0));
        if (idx == ov::command::kBuy && p->GetTagInt64(ov::tag::JONGA, 0) == 1)
            if (auto* s = manager_.FindCloseBuy(static_cast<int>(p->GetTagInt64(ov::tag::SEQ, 0))))
                s->buyInFlight = true;
        Issue(std::move(p), "CSPAT00600", block);
        break;
    }
    case ov::command::kModify: {
        const std::string block = blocks::CSPAT00700(account, *p);
        Issue(std::move(p), "CSPAT00700", block);
        break;
    }
    case ov::command::kCancel: {
        const std::string block = blocks::CSPAT00800(account, *p);
        Issue(std::move(p), "CSPAT00800", block);
        break;
    }
    case ov::command::kSellRule:
        // A missing HOLDMM reads as 0 and so meets this condition too. The commas are removed
        // before parsing, so a HOLDV of "12,500" gives a HOLDPRC of 12500, while HOLDV itself
        // keeps its text.
        if (p->GetTagInt64(ov::tag::HOLDMM, 0) == 0 && p->GetTagInt64(ov::tag::ISJAN, 0) == 3) {
            ov::SetProc(*p, ov::Proc::kChange);
            std::string holdValue = p->GetTag(ov::tag::HOLDV);
            holdValue.erase(std::remove(holdValue.begin(), holdValue.end(), ','), holdValue.end());
            p->SetTagInt64(ov::tag::HOLDPRC, ov::ParseDecimalInt64(holdValue));
        }
        if (const auto seqNo = p->GetTagInt64(ov::tag::SEQNO, 0); seqNo > 0) {
            for (auto& r : manager_.SellRules())
                if (r->seqNo == seqNo) {
                    // A known positive quantity of the rule replaces the one in the packet;
                    // otherwise the packet's QTY stands.
                    if (r->qty > 0)
                        p->SetTagInt64(ov::tag::QTY, r->qty);
                    break;
                }
        }
        // The relay server is served first, by reference, because PostToUi takes the packet away.
        host_.SendToRelay(*p);
        host_.PostToUi(std::move(p));
        break;
    case ov::command::kAutoBuy:
        host_.SendToRelay(*p);
        host_.PostToUi(std::move(p));
        break;
    case ov::command::kCloseBuy:
        host_.SendToRelay(*p);
        // The closing tick gathers its stocks to watch only once, on its first pass. A rule
        // arriving after that has to register its stock's feed here.
        if (manager_.closePass)
            AdviseStockRealData(p->GetTag(ov::tag::SHCODE));
        host_.PostToUi(std::move(p));
        break;
    case ov::command::kOrderableQty: {
        const int seq = static_cast<int>(p->GetTagInt64(ov::tag::SEQ, 0));
        // One orderable-quantity query per strategy at a time: the engine buys from its reply.
        if (p->GetTagInt64(ov::tag::AUTO, 0) == 1) {
            auto* s = manager_.FindAutoBuy(seq);
            // An unknown strategy, or one whose query is still out, ends the command without a
            // request or a reply. The flag is set before Issue, so a repeated query stops here.
            if (!s || s->queryInFlight)
                return;
            s->queryInFlight = true;
        } else if (p->GetTagInt64(ov::tag::JONGA, 0) == 1) {
            auto* s = manager_.FindCloseBuy(seq);
            if (!s || s->queryInFlight)
                return;
            s->queryInFlight = true;
        }
        // Only SIN 1 together with BS 2 takes the first request; any other combination, missing
        // tags included, takes the second, which also needs the library's media code.
        if (p->GetTagInt64(ov::tag::SIN, 0) == 1 && p->GetTagInt64(ov::tag::BS, 0) == 2) {
            const std::string block = blocks::CSPAQ00600(account, *p);
            Issue(std::move(p), "CSPAQ00600", block);
        } else {
            const std::string block = blocks::CSPBQ00200(account, *p, broker_.GetCommMedia());
            Issue(std::move(p), "CSPBQ00200", block);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace ove
