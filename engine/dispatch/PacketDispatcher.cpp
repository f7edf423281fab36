/*
 * Routes each packet by its kind to one handler and carries broker requests from issue to their
 * end. A handler that needs the broker builds a block and calls Issue, which files the packet in
 * the request book under the id the library returned. A request that fails or runs out of time
 * comes back through Fail, the time-out sweep or Requeue, and Settle takes back the marks its
 * strategy carried. The rest keeps stock feeds in step with what is held, traded or practised:
 * Advise subscribes and records the market, and ReleaseUnwatched unsubscribes from that record.
 */
#include "engine/dispatch/PacketDispatcher.h"

#include <cstdio>
#include <set>
#include <vector>

#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "engine/EngineLog.h"
#include "engine/PriceHelpers.h"
#include "platform/clock/Clock.h"

namespace ove {

PacketDispatcher::PacketDispatcher(EngineHost& host, BrokerApi& broker, CStrategyManager& manager,
                                   PendingQueryList& pending, Clock clock)
    : host_(host), broker_(broker), manager_(manager), pending_(pending), clock_(std::move(clock)),
      requestTimeoutMs_(ovp::ScaledForTest(std::chrono::milliseconds(kRequestTimeoutMs)).count())
{}

// An injected clock wins; otherwise the steady clock is used, so a change of the system's date or
// time can neither expire waiting requests nor keep them alive.
std::int64_t PacketDispatcher::Now() const
{
    if (clock_)
        return clock_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// DispatchPacket takes the first row that matches, so a second row for the same kind would never
// run.
const PacketDispatcher::Route PacketDispatcher::kRoutes[] = {
    {ov::kind::kSettings, &PacketDispatcher::OnSettings},
    {ov::kind::kHello, &PacketDispatcher::OnHello},
    {ov::kind::kServerTime, &PacketDispatcher::OnServerTimeQuery},
    {ov::kind::kQuery, &PacketDispatcher::OnListQuery},
    {ov::kind::kSignalList, &PacketDispatcher::OnSignalList},
    {ov::kind::kQuoteQuery, &PacketDispatcher::OnQuoteQuery},
    {ov::kind::kQuote, &PacketDispatcher::OnQuoteFeed},
    {ov::kind::kOrderCommand, &PacketDispatcher::OnOrderCommand},
    {ov::kind::kEngineLogon, &PacketDispatcher::OnLogonReply},
    {ov::kind::kStrategies, &PacketDispatcher::OnSellRulePush},
    {ov::kind::kAutoStrategies, &PacketDispatcher::OnAutoBuyPush},
    {ov::kind::kCloseStrategies, &PacketDispatcher::OnCloseBuyPush},
    {ov::kind::kKeepAlive, &PacketDispatcher::OnKeepAlive},
    {ov::kind::kPractice, &PacketDispatcher::OnPractice},
};

void PacketDispatcher::DispatchPacket(PacketPtr p)
{
    if (!p)
        return;
    // Kinds not in the table (1002, 1004, 1005 and unknown ones) end here.
    const ov::PacketKind kind = p->GetGBN();
    for (const Route& route : kRoutes)
        if (route.kind == kind) {
            (this->*route.handle)(std::move(p));
            // The packet has been moved into the handler and p is empty now, so the search must
            // not go on.
            return;
        }
}

void PacketDispatcher::OnSettings(PacketPtr p)
{
    if (p->GetTag(ov::tag::CMD) == "SAVE")
        host_.SaveConfig();
    else
        host_.LoadConfig();
}

void PacketDispatcher::OnHello(PacketPtr p)
{
    p->SetTagInt64(ov::tag::IsLogin, loginFlag ? 1 : 0);
    p->SetTagInt64(ov::tag::CERT, certFlag ? 1 : 0);
    host_.PostToUi(std::move(p));
}

void PacketDispatcher::OnServerTimeQuery(PacketPtr p)
{
    Issue(std::move(p), "t0167", blocks::T0167(account));
}

void PacketDispatcher::OnSignalList(PacketPtr p)
{
    manager_.StoreSignals(p->GetTag(ov::tag::DATA));
}

void PacketDispatcher::OnQuoteQuery(PacketPtr p)
{
    if (p->GetTag(ov::tag::RES) != "CPRC")
        return;
    // Built before the call to Issue: with std::move(p) among the same arguments, the order of
    // evaluation could leave p empty when the code is read.
    const std::string block = blocks::T1101(p->GetTag(ov::tag::SHCODE));
    Issue(std::move(p), "t1101", block);
}

void PacketDispatcher::OnQuoteFeed(PacketPtr p)
{
    if (p->GetTag(ov::tag::RES) != "JIF")
        return;
    OnMarketStatus(p->GetTag(ov::tag::DATA));
    StartClosingPeriod();
}

void PacketDispatcher::OnKeepAlive(PacketPtr p)
{
    manager_.SetServerDate(p->GetTag(ov::tag::DT));
    const std::string jif = p->GetTag(ov::tag::JIF);
    // A shorter field changes nothing: the last known market status stays.
    if (jif.size() > 10) {
        OnMarketStatus(jif);
        StartClosingPeriod();
    }
}

void PacketDispatcher::OnMarketStatus(std::string_view record)
{
    // The leading bar is optional. For "|1|21|x" the first field is "1" and the rest "21|x", so
    // marketStatus becomes 21; a record whose first field is not 1 is ignored.
    if (!record.empty() && record.front() == '|')
        record.remove_prefix(1);
    const auto bar = record.find('|');
    const std::string_view k = record.substr(0, bar);
    const std::string_view s = bar == std::string_view::npos ? std::string_view() : record.substr(bar + 1);
    if (ov::ParseDecimalInt32(k) == 1)
        manager_.marketStatus = ov::ParseDecimalInt32(s.substr(0, s.find('|')));
}

void PacketDispatcher::StartClosingPeriod()
{
    if (manager_.IsClosingSession())
        host_.StartClosingTimer();
}

// --- requests ---

void PacketDispatcher::Issue(PacketPtr p, std::string_view trCode, const std::string& block)
{
    const int id = broker_.Request(host_.FrameWindow(), trCode, block);
    if (id < 0)
        book_.NoteLocalError(id);
    // Must be tested before the general failure below: kRateLimited is negative too, and would
    // otherwise be answered as an error instead of being sent again.
    if (id == kRateLimited) {
        // Nothing went out: the request waits its turn again.
        Requeue(std::move(p));
        return;
    }
    if (id < 0) {
        Fail(std::move(p), "1");
        return;
    }
    // From here the book owns the packet, and the reply is matched to it by id alone.
    if (PacketPtr older = book_.Add(id, std::move(p), trCode, Now())) {
        // The library reused an id whose request was never answered: that request will get no
        // reply now, so its sender hears so instead of waiting for ever.
        kLog.warn("request id %d reused before its reply; the older request is answered TIMEOUT", id);
        Fail(std::move(older), "TIMEOUT");
    }
}

// Settling comes before the silent return below: a strategy whose orderable-quantity query failed
// would otherwise keep queryInFlight set. The error "1" is written as a number, any other as text.
void PacketDispatcher::Fail(PacketPtr p, std::string_view error, bool settle)
{
    if (settle)
        Settle(*p);
    // Only the engine's own orderable-quantity queries end silently: nobody waits for them.
    if (p->GetGBN() == ov::kind::kOrderCommand && p->GetTagInt64(ov::tag::IDX, 0) == ov::command::kOrderableQty &&
        (p->GetTagInt64(ov::tag::AUTO, 0) == 1 || p->GetTagInt64(ov::tag::JONGA, 0) == 1))
        return;
    if (error == "1")
        p->AddTagInt64(ov::tag::ERR, 1);
    else
        p->AddTag(ov::tag::ERR, error);
    host_.PostToUi(std::move(p));
}

namespace {

// The sweep passes this to the request book to tell orders from other requests. The range test
// relies on the order commands being numbered without a gap, so a new command numbered between
// kBuy and kCancel would count as an order.
bool IsOrder(const ov::EnginePacket& p)
{
    const auto idx = p.GetTagInt64(ov::tag::IDX, 0);
    return p.GetGBN() == ov::kind::kOrderCommand && idx >= ov::command::kBuy && idx <= ov::command::kCancel;
}

bool IsRuleSell(const ov::EnginePacket& p)
{
    return p.GetGBN() == ov::kind::kOrderCommand && p.GetTagInt64(ov::tag::IDX, 0) == ov::command::kSell &&
           p.GetTagInt64(ov::tag::MM, 0) == 1;
}

}  // namespace

void PacketDispatcher::QueueHoldingsFirst()
{
    pending_.PushFront(ListQuery(ov::lists::kBalance, true));
}

void PacketDispatcher::Requeue(PacketPtr p)
{
    // No holdings query is put first here, since the sell itself will be sent again. Settle reads
    // the packet, so it has to run before the move.
    Settle(*p, false);
    pending_.Append(std::move(p));
}

void PacketDispatcher::OnOrderTimedOut(const Packet& p)
{
    // A close-price buy loses its in-flight mark, but the pendingQty of an automatic buy stays
    // counted: an acceptance that comes late subtracts it when the order is booked.
    if (p.GetTagInt64(ov::tag::IDX, 0) == ov::command::kBuy && p.GetTagInt64(ov::tag::JONGA, 0) == 1)
        if (auto* s = manager_.FindCloseBuy(static_cast<int>(p.GetTagInt64(ov::tag::SEQ, 0))))
            s->buyInFlight = false;
    if (IsRuleSell(p))
        QueueHoldingsFirst();
    // The user interface gets a copy, because the book still holds the original for a late reply;
    // ERR is added to the copy only.
    auto told = std::make_unique<Packet>(p.GetText());
    told->AddTag(ov::tag::ERR, "TIMEOUT");
    host_.PostToUi(std::move(told));
}

// Reads the packet without changing it, so the caller can still answer or requeue it. Packets
// other than order commands have no marks to undo.
void PacketDispatcher::Settle(const Packet& p, bool rearm)
{
    if (p.GetGBN() != ov::kind::kOrderCommand)
        return;
    const auto idx = p.GetTagInt64(ov::tag::IDX, 0);
    const int seq = static_cast<int>(p.GetTagInt64(ov::tag::SEQ, 0));
    if (rearm && IsRuleSell(p))
        QueueHoldingsFirst();
    if (idx == ov::command::kBuy && p.GetTagInt64(ov::tag::JONGA, 0) == 1)
        if (auto* s = manager_.FindCloseBuy(seq))
            s->buyInFlight = false;
    if (idx == ov::command::kOrderableQty) {
        if (p.GetTagInt64(ov::tag::AUTO, 0) == 1)
            if (auto* s = manager_.FindAutoBuy(seq))
                s->queryInFlight = false;
        if (p.GetTagInt64(ov::tag::JONGA, 0) == 1)
            if (auto* s = manager_.FindCloseBuy(seq))
                s->queryInFlight = false;
    } else if (idx == ov::command::kBuy && p.GetTagInt64(ov::tag::AUTO, 0) == 1) {
        if (auto* s = manager_.FindAutoBuy(seq)) {
            // Gives the unsent quantity back: with 30 pending, a refused order of 10 leaves 20.
            // The floor of 0 keeps a negative count from raising the quantity the strategy may
            // still buy.
            s->pendingQty -= static_cast<int>(p.GetTagInt64(ov::tag::QTY, 0));
            if (s->pendingQty < 0)
                s->pendingQty = 0;
        }
    }
}

void PacketDispatcher::ReleaseOne()
{
    if (const auto id = book_.NextRelease())
        broker_.ReleaseRequestData(*id);
}

void PacketDispatcher::SweepTimedOut()
{
    // An expired entry holds either a kept order, only read here, or a packet taken out of the
    // book, whose ownership passes to Fail.
    for (auto& expired : book_.TakeExpired(Now(), requestTimeoutMs_, IsOrder)) {
        if (expired.kept)
            OnOrderTimedOut(*expired.kept);
        else
            Fail(std::move(expired.taken), "TIMEOUT");
    }
}

void PacketDispatcher::OnRequestTimeout(int requestId)
{
    // Take gives null when the request has already left the book; then nobody is told twice.
    if (PacketPtr p = Take(requestId))
        Fail(std::move(p), "TIMEOUT");
    broker_.ReleaseRequestData(requestId);
}

void PacketDispatcher::AdviseStockRealData(const std::string& code)
{
    if (code.size() != 6 || manager_.Quote(code))
        return;
    // A strategy of a stock outside the signal list must act as one of the list does: without
    // its quotes the checks would pass it by, while the user was told it was set.
    const auto* signal = manager_.Signal(code);
    // 0 for a stock outside the signal list, 1 when its MARKET is 1, and 2 for any other value.
    Advise(code, !signal ? 0 : signal->GetTagInt64(ov::tag::MARKET, 0) == 1 ? 1 : 2);
}

namespace {

// The trade and expected-price feeds of a market (0: both markets').
std::vector<const char*> FeedsOf(int market)
{
    if (market == 1)
        return {"S3_", "YS3"};
    if (market == 2)
        return {"K3_", "YK3"};
    return {"S3_", "YS3", "K3_", "YK3"};
}

}  // namespace

void PacketDispatcher::Advise(const std::string& code, int market)
{
    // An existing quote entry marks the stock as subscribed. The test is repeated here because
    // OnPractice calls this directly for all registrations each time.
    if (manager_.Quote(code))
        return;
    for (const char* feed : FeedsOf(market))
        broker_.AdviseRealData(host_.FrameWindow(), feed, code);
    // Remembered so that the same feeds are dropped later: a stock advised with 0 has four feeds
    // to release, one with 1 or 2 has two.
    advised_[code] = market;
    manager_.AddQuote(code);
    auto q = std::make_unique<Packet>(ov::kind::kQuoteQuery);
    q->AddTag(ov::tag::RES, "CPRC");
    q->AddTag(ov::tag::SHCODE, code);
    pending_.Append(std::move(q));
}

void PacketDispatcher::ReleaseUnwatched()
{
    std::set<std::string> needed;
    for (const auto& [key, h] : manager_.CurrentHoldings())
        needed.insert(h->code);
    for (const auto& s : manager_.AutoBuys())
        needed.insert(s->code);
    for (const auto& s : manager_.CloseBuys())
        needed.insert(s->code);
    for (const auto& r : manager_.SellRules())
        needed.insert(r->code);
    for (const PracticeBook::Registration& r : practice_.Registrations())
        needed.insert(r.code);
    // The iterator moves on by itself for a stock still needed and through erase for one let go.
    // The quote goes together with the feeds; if it stayed, Advise would take the stock as
    // subscribed and never subscribe it again.
    for (auto it = advised_.begin(); it != advised_.end();) {
        if (needed.count(it->first)) {
            ++it;
            continue;
        }
        for (const char* feed : FeedsOf(it->second))
            broker_.UnadviseRealData(host_.FrameWindow(), feed, it->first);
        manager_.RemoveQuote(it->first);
        it = advised_.erase(it);
    }
}

void PacketDispatcher::ReleaseUnwatchedWhenDue()
{
    // Each ReleaseSoon moves the time on: asked at 5000 and again at 5600, the release is due at
    // 6600, and a tick at 6000 does nothing.
    if (releaseAt_ < 0 || Now() < releaseAt_)
        return;
    releaseAt_ = -1;
    ReleaseUnwatched();
}

void PacketDispatcher::OnPractice(PacketPtr p)
{
    // The registered stocks' quotes come from the feed: a stock the engine does not follow yet is
    // subscribed once the account is confirmed (before that the broker takes no subscription).
    if (accountConfirmed)
        for (const PracticeBook::Registration& r : practice_.Registrations())
            Advise(r.code, r.market == 1 ? 1 : 2);
    auto answer = practice_.Answer(*p, [this](const std::string& code) -> const ov::CPKT* {
        // A quote entry exists from the moment of subscription, before any price has come, so a
        // price of 0 is passed on as no quote.
        const ov::CPKT* q = manager_.Quote(code);
        return q && q->price > 0 ? q : nullptr;
    });
    if (answer)
        host_.PostToUi(std::move(answer));
}

void PacketDispatcher::QueueRefresh()
{
    for (ov::ListKind idx : {ov::lists::kOpenOrders, ov::lists::kBalance})
        pending_.QueueUiQuery(ListQuery(idx, true));
}

}  // namespace ove
