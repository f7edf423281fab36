// The handling of one engine answer (or relay quote) on the engine link's dispatch thread, found
// by its kind in the link's table: login state, order and rule events, list answers, engine
// messages, order answers, quotes of the balance rows and the relay server's keep-alive answer.
// Lists are read aside and swapped in by LinkLists; windows are told afterwards, with no lock
// held.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <iterator>
#include <utility>

#include "common/link/BrokerHours.h"
#include "common/numbers/DecimalParse.h"
#include "common/numbers/NumberText.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"
#include "platform/clock/Clock.h"
#include "platform/log/Log.h"
#include "platform/window/Window.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/records/AccountRecords.h"
#include "ui/core/records/RecordFields.h"

namespace ovui {
namespace {

using namespace std::chrono_literals;

// A number text as the log writes it: thousands commas, whatever the text had.
std::u16string WithCommas(const std::u16string& number)
{
    return ov::FormatNumberWithCommas(ov::ParseDecimalInt64(number), false);
}

int Int(const ov::Packet& p, std::string_view tag)
{
    return static_cast<int>(p.GetTagInt64(tag, 0));
}

// The market status of a keep-alive answer's JIF, one leading '|' skipped.
std::u16string_view MarketStatus(std::u16string_view v)
{
    if (!v.empty() && v.front() == u'|')
        v.remove_prefix(1);
    return v;
}

}  // namespace

const CEngineLink::Route CEngineLink::kRoutes[] = {
    {ov::kind::kHello, &CEngineLink::OnLoginState},
    {ov::kind::kOrderEvent, &CEngineLink::OnEvent},
    {ov::kind::kQuery, &CEngineLink::OnList},
    {ov::kind::kMessage, &CEngineLink::OnMessage},
    {ov::kind::kOrderCommand, &CEngineLink::OnOrderAnswer},
    {ov::kind::kQuote, &CEngineLink::OnQuote},
    {ov::kind::kBalanceQuotes, &CEngineLink::OnQuoteSnapshots},
    {ov::kind::kKeepAlive, &CEngineLink::OnKeepAlive},
};

void CEngineLink::ProcessPacket(const ov::Packet& p)
{
    std::lock_guard handling(handling_);
    const ov::PacketKind kind = p.GetGBN();
    for (const Route& route : kRoutes)
        if (route.kind == kind) {
            (this->*route.handle)(p);
            return;
        }
}

void CEngineLink::Log(int level, const std::u16string& text)
{
    host_.Log(level, text);
}

void CEngineLink::Send1003(ov::ListKind idx, int call)
{
    ov::Packet p(ov::kind::kQuery);
    p.AddTagInt64(ov::tag::IDX, ov::ToInt(idx));
    if (call >= 0)
        p.AddTagInt64(ov::tag::CALL, call);
    SendPacket(p);
}

std::u16string CEngineLink::StockName(const ov::Packet& p) const
{
    std::u16string name = p.GetTag(ov::tag::HNAME, u"\x01");
    if (name != u"\x01")
        return name;
    if (hub_)
        if (auto stock = hub_->FindStock(p.GetTag(ov::tag::SHCODE)))
            return stock->GetTag(ov::tag::HNAME);
    return {};
}

bool CEngineLink::HasBalance(std::u16string_view code, int flag) const
{
    return lists_.HasBalance(code, flag, hub_ ? hub_->DatePlus2() : 0);
}

void CEngineLink::SendQlmCodes()
{
    ov::Packet p(ov::kind::kPractice);
    p.AddTagInt64(ov::tag::IDX, ov::practice::kList);
    p.AddTag(ov::tag::P_SHCODES, lists_.QlmCodes());
    SendPacket(p);
}

void CEngineLink::OnLoginState(const ov::Packet& p)
{
    const int isLogin = Int(p, ov::tag::IsLogin);
    const bool certified = isLogin != 0 && Int(p, ov::tag::CERT) == 1;
    const bool firstReady = endpoint_.TakeLoginState(isLogin, certified);
    if (isLogin == 0) {
        if (windows_)
            windows_->EngineRetry();
        return;
    }
    if (certified) {
        Send1003(ov::lists::kBalance);
        if (firstReady && windows_)
            windows_->EngineReady();
        return;
    }
    Log(2, u"증권사 API 와 연결이 되었습니다.");
}

void CEngineLink::OnEvent(const ov::Packet& p)
{
    const std::u16string res = p.GetTag(ov::tag::RES);
    auto notice = [&](int idx) {
        auto n = std::make_unique<ov::Packet>(ov::kind::kPlain);
        n->AddTagInt64(ov::tag::IDX, idx);
        for (const char* tag : {ov::tag::SHCODE, ov::tag::QTY, ov::tag::PRC, ov::tag::ORDGB})
            if (p.GetTag(tag, u"\x01") != u"\x01")
                n->AddTag(tag, p.GetTag(tag));
        if (windows_)
            windows_->Notify(std::move(n));
    };
    if (res == u"SC1") {
        const std::u16string line = p.GetTag(ov::tag::CHE);
        CCheData fill;
        fill.Parse(line, hub_);
        if (fill.filledQty <= 0)
            return;
        // A fill without a price is no trade the market made: it is logged, never booked as one
        // (no fill line, no notification at 0 won).
        if (fill.fillPrice <= 0) {
            Log(3, u"[체결가오류] " + StockName(p) + u"(" + fill.code + u") " +
                       ov::FormatNumberWithCommas(fill.filledQty, false) + u"주 체결에 가격이 없어 반영하지 않습니다.");
            return;
        }
        auto n = std::make_unique<ov::Packet>(ov::kind::kPlain);
        // The fill's side is the order's ORDGB byte, as in the other order events: "1" is a sell.
        n->AddTagInt64(ov::tag::IDX, fill.side == u"1" ? ov::alert::kSellFill : ov::alert::kBuyFill);
        n->AddTag(ov::tag::SHCODE, fill.code);
        n->AddTagInt64(ov::tag::PRC, fill.fillPrice);
        n->AddTagInt64(ov::tag::QTY, fill.filledQty);
        if (windows_)
            windows_->Notify(std::move(n));
        // The fills tab shows the engine's list of the day's fills: a new one reads it again, as
        // choosing the tab does, or the tab misses it until another is chosen.
        if (lists_.ShownList() == ov::lists::kExecuted)
            Send1003(ov::lists::kExecuted);
    } else if (res == u"SC2") {
        notice(ov::alert::kModified);
    } else if (res == u"SC3") {
        notice(ov::alert::kCancelled);
        host_.Pause(100ms);
        Send1003(ov::lists::kOpenOrders);
        if (windows_)
            windows_->BalanceListClear();
        Send1003(ov::lists::kBalance, 1);
    } else if (res == u"SC4") {
        notice(ov::alert::kRejected);
    } else if (res == u"OV1") {
        OnRuleEvent(p);
    }
}

void CEngineLink::OnRuleEvent(const ov::Packet& p)
{
    const std::u16string line = p.GetTag(ov::tag::DATA);
    OV1EVENT ev;
    ev.Parse(line);
    std::shared_ptr<const ov::Packet> stock = hub_ ? hub_->FindStock(ev.code) : nullptr;
    const std::u16string name = stock ? stock->GetTag(ov::tag::HNAME) : std::u16string();
    if (ev.kind == u'1') {
        for (const auto& key : lists_.TakeRuleEvent(ev)) {
            if (windows_ && lists_.ShownList() == ov::lists::kBalance)
                windows_->RecordChanged(ov::kind::kOrderEvent, key);
            if (ev.holdPrice > 0 && stock)
                Log(3, u"[" + name + u"]보유가 :  " + ov::FormatNumberWithCommas(ev.holdPrice, false) + u" 설정");
        }
    } else if (ev.kind == u'2') {
        std::u16string label;
        // An automatic buy: "O" as the engine marks it ("W" is taken alike).
        if (ev.subKind == u"O" || ev.subKind == u"W") {
            // The strategy's row counts this buy at once, wherever it is shown; the automatic
            // trading list, when shown, is read anew from the engine as well.
            const bool shown = lists_.ShownList() == ov::lists::kAutoTrading;
            if (lists_.TakeBuyEvent(ev) && windows_)
                windows_->ListChanged(ov::lists::kAutoTrading, shown, true);
            if (lists_.HasAutoStrategy(ev.code) && shown)
                Send1003(ov::lists::kAutoTrading);
            label = u"자동매수 : ";
        } else if (ev.subKind == u"S") {
            label = u"종가주문 : ";
        } else {
            return;
        }
        if (stock)
            Log(1, u"[" + name + u"]" + label + u" " + ov::FormatNumberWithCommas(ev.qty, false) + u" 주");
    }
}

void CEngineLink::OnList(const ov::Packet& p)
{
    if (Int(p, ov::tag::ERR) == 1)
        return;
    const ov::ListKind idx{Int(p, ov::tag::IDX)};
    if (!lists_.TakeList(idx, p.GetTag(ov::tag::DATA), p.GetTag(ov::tag::DATA1), hub_))
        return;
    if (idx == ov::lists::kExecuted)
        if (const std::size_t unpriced = lists_.UnpricedFillsDropped())
            Log(3, u"[체결가오류] 가격 없는 체결 " +
                       ov::FormatNumberWithCommas(static_cast<std::int64_t>(unpriced), false) +
                       u"건은 체결현황에 반영하지 않습니다.");
    if (idx == ov::lists::kBalance)
        host_.Pause(10ms);
    // The balance pane is told of every list, the main view of those it shows.
    const bool mainView =
        idx != ov::lists::kExecuted && idx != ov::lists::kOrderLog && idx != ov::lists::kAccountAmounts;
    // Told with no lock held: a window reads the new list at once.
    if (windows_)
        windows_->ListChanged(idx, true, mainView);
}

void CEngineLink::OnMessage(const ov::Packet& p)
{
    const std::u16string code = p.GetTag(ov::tag::R_CODE);
    const std::u16string msg = p.GetTag(ov::tag::R_MSG);
    const std::u16string line = u"[" + code + u"]" + msg;
    if (Int(p, ov::tag::FATAL) != 1) {
        if (!msg.empty())
            Log(3022, line);
        // The engine could not hand some answers over while this program did not answer: ask
        // again for the lists it names, so the windows do not show what was lost.
        if (code == u"99990") {
            const std::u16string lists = p.GetTag(ov::tag::MISSED_IDX);
            for (std::u16string_view rest = lists; !rest.empty();) {
                const std::size_t comma = rest.find(u',');
                const int idx = ov::ParseDecimalInt32(rest.substr(0, comma));
                if (idx > 0)
                    Send1003(ov::ListKind{idx});
                rest = comma == std::u16string_view::npos ? std::u16string_view{} : rest.substr(comma + 1);
            }
        }
        return;
    }
    if (code == u"00007") {
        auto n = std::make_unique<ov::Packet>(ov::kind::kPlain);
        n->AddTagInt64(ov::tag::IDX, ov::alert::kSystem);
        n->AddTag(ov::tag::R_MSG, msg);
        if (windows_)
            windows_->Notify(std::move(n));
        Log(3, line);
        return;
    }
    if (windows_)
        windows_->LogAndSend(3, line);
    if (code != u"99999")
        return;
    // The engine lost the broker: in the broker's night maintenance (Korea's hours, whatever the
    // machine's zone) wait before starting again.
    const std::tm now = ovp::KoreaTime();
    if (now.tm_hour >= ov::link::kBrokerMaintenanceFromHour && now.tm_hour < ov::link::kBrokerMaintenanceUntilHour) {
        {
            // The engine that told the loss closes itself a second later; the watch would start
            // its successor at once, into the servers' maintenance. Its end is expected: the
            // successor starts after the wait (or at a send that finds it gone, as always).
            std::lock_guard launch(launch_);
            const pid_t from = lossFrom_.load();
            if (from > 0 && endpoint_.Pid() == from)
                ExpectEngineEnd();
        }
        ovp::log::Write(ovp::log::Level::Info, "OV2",
                        "the broker's night maintenance: the engine starts again in 5 minutes");
        host_.Pause(ovp::ScaledForTest(5min));
    }
    RestartAfterLoss();
    Send1003(ov::lists::kBalance);
}

void CEngineLink::RestartAfterLoss()
{
    const pid_t from = lossFrom_.exchange(0);
    {
        std::lock_guard launch(launch_);
        // The engine that told its loss closes itself a second later; when it has already gone and
        // the watch started its successor, that one is logging in and stays.
        const pid_t pid = endpoint_.Pid();
        if (from > 0 && pid != from)
            return;
        // Ended here, or gone by itself already: either way its successor starts now.
        EndEngine();
        if (pid > 0) {
            host_.Pause(ovp::ScaledForTest(2s));
            LaunchLocked(1);
        }
    }
    // A window that is not the fresh engine's is forgotten: the next send (logged in) starts the
    // engine itself, exactly once.
    if (const ovp::Hwnd w = EngineWindow(); w && !ovp::IsWindow(w))
        ForgetEngineWindow();
}

namespace {

// The price of a refused order as its line says it ("70,000원,"): an order without a price by its
// kind ("최유리지정가,"), never as "0원"; nothing when it names neither (a cancellation).
std::u16string RefusedPrice(const ov::Packet& p)
{
    if (ov::ParseDecimalInt64(p.GetTag(ov::tag::PRC)) > 0)
        return WithCommas(p.GetTag(ov::tag::PRC)) + u"원,";
    if (const std::u16string kind = p.GetTag(ov::tag::HOCODE_NM); !kind.empty())
        return kind + u",";
    return p.GetTag(ov::tag::HOCODE) == u"03" ? u"시장가," : u"";
}

}  // namespace

bool CEngineLink::OrderFailed(const ov::Packet& p, const std::u16string& name, const std::u16string& error)
{
    // An order the engine answers with ERR was not placed (refused, or it could not be sent), or
    // the broker has not answered it (TIMEOUT: it may still be placed). Either way the line of a
    // placed order would mislead the user into thinking it stands, or into placing it again.
    static constexpr std::pair<int, const char16_t*> kOrders[] = {{ov::command::kBuy, u"매수주문"},
                                                                  {ov::command::kSell, u"매도주문"},
                                                                  {ov::command::kModify, u"정정주문"},
                                                                  {ov::command::kCancel, u"취소주문"}};
    const auto idx = Int(p, ov::tag::IDX);
    const auto* order =
        std::find_if(std::begin(kOrders), std::end(kOrders), [&](const auto& o) { return o.first == idx; });
    if (order == std::end(kOrders))
        return false;
    const std::u16string kind = order->second;
    if (error == u"TIMEOUT")
        Log(1, u"[" + kind + u"] " + name + u" 주문에 증권사 응답이 없습니다. 주문내역을 확인하세요.");
    else
        Log(1, u"[" + kind + u"거부] " + name + u" , " + RefusedPrice(p) + p.GetTag(ov::tag::QTY) + u"주");
    return true;
}

void CEngineLink::OnOrderAnswer(const ov::Packet& p)
{
    const std::u16string name = StockName(p);
    auto log = [&](const std::u16string& text) {
        if (windows_)
            windows_->LogAndSend(3, text);
    };
    auto tag = [&](std::string_view t) { return p.GetTag(t); };
    if (const std::u16string error = tag(ov::tag::ERR); !error.empty() && OrderFailed(p, name, error))
        return;
    switch (Int(p, ov::tag::IDX)) {
    case ov::command::kBuy:
        if (Int(p, ov::tag::AUTO) == 1 || Int(p, ov::tag::JONGA) == 1)
            log(tag(ov::tag::R_MSG));
        else
            log(u"[매수주문] " + name + u" 를 " + tag(ov::tag::QTY) + u" 주 (" + tag(ov::tag::HOCODE_NM) +
                u") 주문가격 " + WithCommas(tag(ov::tag::PRC)) + u" , 목표 : " + tag(ov::tag::TARGET) + u" , 손절 " +
                tag(ov::tag::CUT) + u", 1차매도 비중 " + tag(ov::tag::TARGETBJ));
        break;
    case ov::command::kSell:
        if (Int(p, ov::tag::MM) == 1)
            log(tag(ov::tag::R_MSG));
        else
            log(u"[매도주문] " + name + u" 를 " + tag(ov::tag::QTY) + u" 주 " + tag(ov::tag::HOCODE_NM) + u" (" +
                WithCommas(tag(ov::tag::PRC)) + u")로 주문");
        break;
    case ov::command::kModify:
        log(u"[정정주문] 주문번호 " + tag(ov::tag::ODRNO) + u" , " + name + u" 를 " + WithCommas(tag(ov::tag::PRC)) +
            u" 정정");
        break;
    case ov::command::kCancel:
        log(u"[취소주문] 주문번호 " + tag(ov::tag::ODRNO) + u" , " + name + u" 를 " + WithCommas(tag(ov::tag::QTY)) +
            u" 주 주문취소");
        break;
    case ov::command::kSellRule: {
        const int holdType = Int(p, ov::tag::HOLDTP);
        const bool fixedHold = ov::IsFixedPriceHold(holdType);
        if (ov::ProcOf(p) == ov::Proc::kDelete) {
            log(u"[전략삭제] " + name + u" 의 매도전략을 삭제 하였습니다.");
        } else {
            if (Int(p, ov::tag::HOLDMM) != 1)
                log(u"[매매전략] " + name + u" 목표가 " + tag(ov::tag::TARGET) + u", 손절가 " + tag(ov::tag::CUT) +
                    u", 보유선 " + tag(ov::tag::HOLDTP_NM) + u" " +
                    (fixedHold ? ov::FormatNumberWithCommas(
                                     static_cast<std::int64_t>(ov::ParseDecimalDouble(tag(ov::tag::HOLDV))), false)
                               : u"") +
                    u" 1차매도 비중 " + tag(ov::tag::TARGETBJ) + u" 로설정");
            else if (fixedHold)
                log(u"[매매전략] " + name + u" 고정 보유선 " +
                    ov::FormatNumberWithCommas(static_cast<std::int64_t>(ov::ParseDecimalDouble(tag(ov::tag::HOLDV))),
                                               false) +
                    u" 로 설정");
            else
                log(u"[매매전략] " + name + u" 보유선 최고가대비 " +
                    ov::FormatFixed2(ov::ParseDecimalDouble(tag(ov::tag::HOLDV)), false) + u"%로 설정");
            if (windows_)
                windows_->ListChanged(ov::lists::kBalance, false, true);
        }
        Send1003(ov::lists::kBalance, 1);
        break;
    }
    case ov::command::kAutoBuy: {
        const ov::Proc proc = ov::ProcOf(p);
        if (proc == ov::Proc::kDelete)
            log(u"[자동매매 삭제] " + name + u" 의 자동매매를 삭제하였습니다.");
        else if (proc == ov::Proc::kBelowFloor)
            log(u"[자동매매 삭제] " + name + u" 가 매수가 하단 이탈로 삭제되었습니다.");
        else
            log(u"[자동매매 설정] " + name + u" 를 " + tag(ov::tag::APRC) + u" ~ " + tag(ov::tag::BPRC) + u" 에서 " +
                tag(ov::tag::QTY) + u" 주 만큼 매수합니다.");
        Send1003(ov::lists::kAutoTrading);
        break;
    }
    case ov::command::kCloseBuy:
        if (ov::ProcOf(p) == ov::Proc::kDelete)
            log(u"[종가매매 삭제] " + name + u" 의 종가매매를 삭제하였습니다.");
        else
            log(u"[종가매매 설정] " + name + u" 를 " + tag(ov::tag::ST) + u" ~ " + tag(ov::tag::ED) + u" 사이 종가로 " +
                tag(ov::tag::QTY) + u" 주 만큼 매수합니다.");
        Send1003(ov::lists::kCloseTrading);
        break;
    case ov::command::kOrderableQty:
        if (windows_)
            windows_->OrderQuantity(std::make_unique<ov::Packet>(p));
        break;
    default:
        break;
    }
}

void CEngineLink::OnQuote(const ov::Packet& p)
{
    if (p.GetTag(ov::tag::RES) != u"CPRC")
        return;
    const std::u16string code = p.GetTag(ov::tag::STKCD);
    const ov::ListKind shown = lists_.ShownList();
    for (const auto& key : lists_.TakeQuote(p, code, shown))
        if (windows_)
            windows_->RecordChanged(ov::kind::kQuote, key);
    if (shown == ov::lists::kBalance)
        lists_.RecalcTotals();
}

void CEngineLink::OnQuoteSnapshots(const ov::Packet& p)
{
    lists_.TakeQuoteSnapshots(p.GetTag(ov::tag::DATA), lists_.ShownList());
    lists_.RecalcTotals();
    if (windows_)
        windows_->QuotesRefreshed();
}

void CEngineLink::OnKeepAlive(const ov::Packet& p)
{
    const std::u16string dt = p.GetTag(ov::tag::DT);
    if (hub_)
        hub_->SetServerTime(dt);
    // The engine starts afresh for the day near 07:30 Korea's time (DailyRestart), whatever the
    // machine's zone. The relay's DT only triggers the check: what it says of the time or the
    // date decides nothing.
    const std::tm now = ovp::KoreaTime();
    if (dailyRestart_.Due(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min) && EndEngine()) {
        host_.Pause(2s);
        LaunchEngine(1);
    }
    const std::u16string jif = p.GetTag(ov::tag::JIF);
    if (!jif.empty() && hub_) {
        RecordFields f(MarketStatus(jif));
        hub_->SetMarketStatus(f.Int(0), f.Int(1));
    }
}

}  // namespace ovui
