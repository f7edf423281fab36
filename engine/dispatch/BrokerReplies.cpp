// WM_HNX_TRREPLY: each reply is matched with the packet that caused its request; holdings, the
// account check, order lists and quotes update the engine and answer the user interface; broker
// messages are shown or passed on. Every request id is released exactly once: after its data, or
// on the library's release notice when no data came (a system error's slot goes with its message).
#include <cstdio>
#include <cstring>

#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "engine/PriceHelpers.h"
#include "engine/broker/ReplyFields.h"
#include "engine/dispatch/PacketDispatcher.h"
#include "platform/shell/MessageBoxCodes.h"

namespace ove {
namespace {

bool Contains(std::string_view text, std::string_view utf8)
{
    return text.find(AnsiText(utf8)) != std::string_view::npos;
}

}  // namespace

void PacketDispatcher::OnBrokerData(std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (wParam) {
    case vexa::HNX_REPLY_DATA:
        if (const auto* reply = reinterpret_cast<const vexa::TrReplyBlock*>(lParam))
            OnDataReply(*reply);
        break;
    case vexa::HNX_REPLY_MESSAGE:
    case vexa::HNX_REPLY_SYSERROR:
        OnMessage(reinterpret_cast<vexa::TrMessageBlock*>(lParam), wParam == vexa::HNX_REPLY_SYSERROR);
        break;
    case vexa::HNX_REPLY_RELEASE:
        OnRelease(static_cast<int>(lParam));
        break;
    default:
        host_.SendNotice(AnsiText("알수없는 데이타 수신"));
        break;
    }
}

void PacketDispatcher::OnDataReply(const vexa::TrReplyBlock& reply)
{
    const int id = reply.requestId;
    auto request = book_.TakeRequest(id);
    QueueRelease(id);
    if (!request)
        return;
    PacketPtr p = std::move(request->packet);
    const std::string message = std::move(request->lastMessage);
    // The reply answers the request sent under its id, whatever TR code the server wrote in it.
    const std::string tr = std::move(request->trCode);
    if (!p)
        return;

    const ReplyBlock b(reply.data, reply.dataLength);
    if (tr == "t0424")
        OnHoldingsReply(std::move(p), b);
    else if (tr == "CSPAQ12200")
        OnAccountCheckReply(std::move(p), b);
    else if (tr == "CSPBQ00200" || tr == "CSPAQ00600")
        OnOrderableQtyReply(std::move(p), tr, b);
    else if (tr == "t0425")
        OnOrdersReply(std::move(p), b);
    else if (tr == "CSPAT00600")
        OnNewOrderReply(std::move(p), b, message);
    else if (tr == "CSPAT00700" || tr == "CSPAT00800")
        OnModifyCancelReply(std::move(p), b, message);
    else if (tr == "t1101")
        OnQuoteReply(std::move(p), b);
    else
        host_.PostToUi(std::move(p));
}

void PacketDispatcher::OnRelease(int id)
{
    if (book_.ForgetReleased(id))
        return;  // its data came and its release is queued, or its message owns the slot
    // Answered by messages only (a refused order): the sender gets its packet back with the
    // broker's words, and the library's slot is released once.
    if (PacketPtr p = Take(id))
        Fail(std::move(p), "1");
    QueueRelease(id);
}

void PacketDispatcher::OnMessage(vexa::TrMessageBlock* m, bool systemError)
{
    if (!m)
        return;
    const std::string code(m->code, strnlen(m->code, sizeof m->code));
    const std::string text = m->text && m->textLength > 0 ? std::string(m->text) : std::string();
    // A local error of the library answers a request call that already returned it (and was
    // handled there); its id names a slot that was never taken, which a later request may hold
    // by now, so nothing kept under that id is touched.
    const bool local = systemError && book_.TakeLocalError(ov::ParseDecimalInt32(code));
    const int id = local ? -1 : m->requestId;
    if (RequestBook::Request* entry = book_.Find(id)) {
        entry->lastMessage = text;
        // A refused request that is answered at its release carries the broker's words.
        if (entry->packet)
            entry->packet->SetFreeTag(ov::tag::R_MSG, text);
    }

    // The broker's words are free text: they must not add or end tags of the packet.
    auto notice = std::make_unique<Packet>(ov::kind::kMessage);
    notice->AddTag(ov::tag::R_CODE, Packet::FreeText(code));
    if (systemError)
        notice->AddTagInt64(ov::tag::FATAL, 1);
    notice->AddTag(ov::tag::R_MSG, Packet::FreeText(text));

    if (Contains(text, "비밀번호") && Contains(text, "오류")) {
        accountConfirmed = false;
        host_.PostMessageBox(text, AnsiText("비밀번호오류"), ovp::MB_OK | ovp::MB_ICONSTOP, false, true);
    } else if (Contains(text, "계좌")) {
        if (ov::ParseDecimalInt32(code) < 0)
            host_.PostMessageBox(text, AnsiText("계좌비밀번호를 확인 하세요"), ovp::MB_OK | ovp::MB_ICONSTOP, false,
                                 true);
    } else if (code == "00007") {
        if (PacketPtr p = Take(id))
            Settle(*p);
    } else if (Contains(text, "시간당 전송제한")) {
        // The hourly limit loses nothing: the request waits behind everything pending.
        if (PacketPtr p = Take(id))
            Requeue(std::move(p));
    } else if (!Contains(text, "완료")) {
        host_.PostToUi(std::move(notice));
    }
    if (systemError) {
        // No data follows; the slot is freed with this message, never by a release of ours.
        if (PacketPtr p = Take(id))
            Settle(*p);
        if (id >= 0)
            book_.MarkReleased(id);
    }
    broker_.ReleaseMessageData(m);
}

void PacketDispatcher::OnHoldingsReply(PacketPtr p, const ReplyBlock& b)
{
    const bool firstPage = p->GetTag(ov::tag::NEXT).empty();
    if (firstPage)
        manager_.ClearRuleLinks();
    HoldingsReply r = ReadHoldings(b);
    std::vector<std::string> codes;
    const auto rules = manager_.IndexSellRules();
    for (auto& row : r.rows) {
        auto h = std::make_unique<CJanData>(std::move(row));
        codes.push_back(h->code);
        const std::string key = CStrategyManager::HoldingKey(h->code, h->loanDate);
        manager_.LinkSellRule(*h, rules);
        if (!firstLoad) {
            auto prev = manager_.PreviousHoldings().find(key);
            if (prev != manager_.PreviousHoldings().end() &&
                (prev->second->targetPrice != h->targetPrice || prev->second->stopPrice != h->stopPrice)) {
                auto notice = std::make_unique<Packet>(ov::kind::kMessage);
                notice->AddTag(ov::tag::R_CODE, AnsiText(h->qty > prev->second->qty ? "추가매수" : "전략설정"));
                notice->AddTag(ov::tag::R_MSG,
                               Packet::FreeText(h->name + AnsiText(" 목표가 ") +
                                                FormatNumberWithCommas(h->targetPrice) + AnsiText(", 손절가 ") +
                                                FormatNumberWithCommas(h->stopPrice)));
                host_.PostToUi(std::move(notice));
            }
        }
        const std::string code = h->code;
        manager_.CurrentHoldings()[key] = std::move(h);
        AdviseStockRealData(code);
    }
    host_.SendHeldCodes(std::move(codes));
    if (!r.nextKey.empty()) {
        auto next = ListQuery(ov::lists::kBalance, true);
        next->AddTag(ov::tag::NEXT, r.nextKey);
        pending_.PushFront(std::move(next));
        return;
    }
    amounts[1] = r.amount1;
    amounts[2] = r.amount2;
    amounts[3] = r.amount3;
    amounts[6] = r.amount6;
    manager_.PurgeUnlinkedRules();
    ReleaseUnwatched();
    DispatchPacket(ListQuery(ov::lists::kAccountAmounts));
    firstLoad = false;
}

void PacketDispatcher::OnAccountCheckReply(PacketPtr p, const ReplyBlock& b)
{
    const bool withCert = p->GetTagInt64(ov::tag::CERT, 0) == 1;
    if (b.Length() <= 0) {
        if (withCert) {
            account.password.clear();
            host_.Config().SetTag(ov::tag::ACCTPWD, "");
            host_.PostMessageBox(AnsiText("비밀번호를 확인해 주세요!"), "", ovp::MB_OK, true, false);
        }
        return;
    }
    if (withCert) {
        certFlag = true;
        const bool restart = accountConfirmed;
        if (host_.SaveAccountPasswordTicked()) {
            host_.Config().SetFreeTag(ov::tag::ACCT, account.account);
            host_.Config().SetFreeTag(ov::tag::ACCTPWD, account.password);
        } else {
            host_.Config().RemoveTag(ov::tag::ACCT);
            host_.Config().RemoveTag(ov::tag::ACCTPWD);
        }
        accountConfirmed = true;
        host_.OnAccountConfirmed(restart);
        auto hello = std::make_unique<Packet>(ov::kind::kHello);
        hello->AddTagInt64(ov::tag::IsLogin, loginFlag ? 1 : 0);
        hello->AddTagInt64(ov::tag::CERT, 1);
        host_.PostToUi(std::move(hello));
        QueueRefresh();
        host_.SaveConfig();
    }
    const AccountCheckReply r = ReadAccountCheck(b);
    if (r.amount5 > amounts[5])
        manager_.ResetAutoBuyFlags();
    amounts[5] = r.amount5;
    amounts[2] = r.amount2;
    amounts[4] = r.amount4;
    amounts[7] = r.amount7;
    amounts[6] = r.amount6;
    p.reset();
    DispatchPacket(ListQuery(ov::lists::kBalance));
}

void PacketDispatcher::OnOrdersReply(PacketPtr p, const ReplyBlock& b)
{
    if (b.Length() > 0) {
        std::string text;
        for (auto& c : ReadOrders(b)) {
            if (const auto* s = manager_.Signal(c.code)) {
                c.name = s->GetTag(ov::tag::HNAME);
                c.market = static_cast<int>(s->GetTagInt64(ov::tag::MARKET, 0));
                c.etfFlag = static_cast<int>(s->GetTagInt64(ov::tag::ETFGUBUN, 0));
            }
            const std::string line = c.ToText() + "\n";
            if (c.openQty > 0) {
                manager_.openOrderCodes += "," + c.code;
                unexecutedOrders += line;
            }
            text += line;
        }
        p->SetFreeTag(ov::tag::DATA, text);
    }
    host_.PostToUi(std::move(p));
}

void PacketDispatcher::OnQuoteReply(PacketPtr p, const ReplyBlock& b)
{
    if (ov::CPKT* q = manager_.Quote(p->GetTag(ov::tag::SHCODE))) {
        ReadQuote(b, *q);
        manager_.OnQuote(*q);
    }
}

}  // namespace ove
