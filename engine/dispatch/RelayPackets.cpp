// The relay server's packets: the logon reply that loads every strategy list, and the pushes
// that change one strategy at a time.
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "engine/PriceHelpers.h"
#include "engine/dispatch/PacketDispatcher.h"
#include "platform/text/Lines.h"

namespace ove {

void PacketDispatcher::OnLogonReply(PacketPtr p)
{
    manager_.ClearQuotes();
    manager_.LoadSellRules(p->GetTag(ov::tag::STG));
    manager_.LoadAutoBuys(p->GetTag(ov::tag::AUTO));
    manager_.LoadCloseBuys(p->GetTag(ov::tag::JONGA));
    manager_.LoadTradeLog(p->GetTag(ov::tag::MMLOG));
    // Reloading the rules unlinked every holding and the quotes are gone: without a relink the
    // stop-loss and target checks would skip every holding until the next holdings query, which
    // only the user interface asks for. Relink them now and watch their stocks again, and the
    // stocks the automatic buys wait for (feeds go to the broker once the account is confirmed;
    // before that the account check's holdings query watches them).
    const auto rules = manager_.IndexSellRules();
    for (auto& [key, h] : manager_.CurrentHoldings()) {
        manager_.LinkSellRule(*h, rules);
        if (accountConfirmed)
            AdviseStockRealData(h->code);
    }
    if (accountConfirmed)
        for (const auto& s : manager_.AutoBuys())
            AdviseStockRealData(s->code);
    // Expired close-price strategies are deleted at the relay server, which answers with a push.
    auto& closeBuys = manager_.CloseBuys();
    for (auto it = closeBuys.rbegin(); it != closeBuys.rend(); ++it) {
        if ((*it)->endDate >= manager_.Today())
            continue;
        Packet del(ov::kind::kOrderCommand);
        del.AddTagInt64(ov::tag::IDX, ov::command::kCloseBuy);
        ov::AddProc(del, ov::Proc::kDelete);
        del.AddTagInt64(ov::tag::SEQNO, (*it)->seq);
        host_.SendToRelay(del);
    }
    const std::string jif = p->GetTag(ov::tag::JIF);
    for (const std::string_view line : ovp::SplitLines(jif))
        if (!line.empty())
            OnMarketStatus(line);
    manager_.SetServerDate(p->GetTag(ov::tag::DT));
    StartClosingPeriod();
    ReleaseUnwatched();
    host_.OnLogonLoaded();
}

void PacketDispatcher::OnSellRulePush(PacketPtr p)
{
    const Packet config(host_.Config().GetText());
    MMSTG* rule = manager_.MergeSellRule(*p, config);
    if (manager_.ApplySellRuleChange(rule, *p) && rule)
        AdviseStockRealData(rule->code);
    p.reset();
    ReleaseSoon();
    DispatchPacket(ListQuery(ov::lists::kBalance));
}

void PacketDispatcher::OnAutoBuyPush(PacketPtr p)
{
    AUTOSTG* s = manager_.MergeAutoBuy(*p);
    auto list = ListQuery(ov::lists::kAutoTrading);
    list->AddTag(ov::tag::DATA, manager_.GetAutoBuyList());
    host_.PostToUi(std::move(list));
    ReleaseSoon();
    if (s) {
        AdviseStockRealData(s->code);
    } else if (ov::ProcIs(*p, ov::Proc::kBelowFloor)) {
        if (const auto* signal = manager_.Signal(p->GetTag(ov::tag::SHCODE))) {
            auto msg = std::make_unique<Packet>(ov::kind::kMessage);
            // Appended, not "[" + temporary: GCC 12 reads that as an overlapping copy.
            std::string text = "[";
            text += signal->GetTag(ov::tag::HNAME);
            text += "]";
            text += AnsiText(" 매수가 하단이탈로 자동매매에서 제거 하였습니다.");
            msg->AddTag(ov::tag::MSG, text);
            host_.PostToUi(std::move(msg));
        }
    }
}

void PacketDispatcher::OnCloseBuyPush(PacketPtr p)
{
    manager_.MergeCloseBuy(*p);
    p.reset();
    ReleaseSoon();
    DispatchPacket(ListQuery(ov::lists::kCloseTrading));
}

}  // namespace ove
