// The handling of one engine answer (or relay quote) on the engine link's dispatch thread: login
// state, order and rule events, list answers, engine messages, order answers, quotes of the
// balance rows and the relay server's keep-alive answer. Lists are built aside and swapped in
// under the list lock; windows are told afterwards, with no lock held.
#include <chrono>
#include <ctime>

#include "common/numbers/DecimalParse.h"
#include "common/numbers/NumberText.h"
#include "common/packet/PacketSubCodes.h"
#include "common/records/AccountLines.h"
#include "platform/clock/Clock.h"
#include "platform/text/Lines.h"
#include "platform/window/Window.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/records/OV1EVENT.h"
#include "ui/core/records/RecordFields.h"

namespace ovui {
namespace {

using namespace std::chrono_literals;
// The daily restart is due from 07:30 local time for this many minutes (keep-alive answers come
// every 10 s; a link down for the first minute still restarts the engine that morning).
constexpr int kDailyRestartMinutes = 5;

// The pieces of a list answer's DATA, cut at "\n"; a CR in one is the engine's data.
std::vector<std::u16string_view> Lines(std::u16string_view data)
{
    return ovp::SplitLines(data, ovp::CarriageReturns::Keep);
}

std::u16string Commas(const std::u16string& number)
{
    return ov::FormatNumberWithCommas(ov::ParseDecimalInt64(number), false);
}

std::u16string Commas(std::int64_t number)
{
    return ov::FormatNumberWithCommas(number, false);
}

int Int(const ov::Packet& p, std::string_view tag)
{
    return static_cast<int>(p.GetTagInt64(tag, 0));
}

// The amounts of a 1003 answer, one leading '|' skipped.
std::u16string_view Amounts(const std::u16string& text)
{
    std::u16string_view v = text;
    if (!v.empty() && v.front() == u'|')
        v.remove_prefix(1);
    return v;
}

// --- the steps of a list answer (OnList): its records, read aside before they are swapped in ---

// Calls each(piece) for the records of a list answer's DATA: pieces of more than ten characters
// (shorter ones are empty or cut).
template <class Each>
void ForEachRecord(std::u16string_view data, Each each)
{
    for (std::u16string_view piece : Lines(data))
        if (piece.size() > 10)
            each(piece);
}

// The holdings by key; a record whose code is not six characters is dropped, and a key seen
// again is read over the first record.
std::map<std::u16string, CJanData> ReadBalances(std::u16string_view data, const ov::HubView* hub)
{
    std::map<std::u16string, CJanData> list;
    ForEachRecord(data, [&](std::u16string_view piece) {
        CJanData rec;
        rec.Parse(piece, hub);
        if (rec.code.size() != 6)
            return;
        auto [it, inserted] = list.try_emplace(rec.Key(), rec);
        if (!inserted)
            it->second.Parse(piece, hub);
    });
    return list;
}

// The automatic-buy strategies by code; a code seen again is read over the first record.
std::map<std::u16string, CMMData> ReadAutoStrategies(std::u16string_view data, const ov::HubView* hub)
{
    std::map<std::u16string, CMMData> list;
    ForEachRecord(data, [&](std::u16string_view piece) {
        CMMData rec;
        rec.Parse(piece, hub);
        auto [it, inserted] = list.try_emplace(rec.code, rec);
        if (!inserted)
            it->second.Parse(piece, hub);
    });
    return list;
}

// Fills, open orders, close-price strategies, the trade log: every record, in order.
template <class Record>
std::vector<Record> ReadRecords(std::u16string_view data, const ov::HubView* hub)
{
    std::vector<Record> list;
    ForEachRecord(data, [&](std::u16string_view piece) { list.emplace_back().Parse(piece, hub); });
    return list;
}

// The engine's account amounts. The evaluation is not among them (the link sums it from the
// holdings' quotes) and the game money belongs to the practice account: both stay as they are.
void TakeTotals(std::u16string_view text, CEngineLink::Totals& totals)
{
    namespace a = ov::lines::amounts;
    const ov::lines::LineReader<char16_t> r(text);
    r.Read(a::totalPurchase, totals.totalPurchase);
    r.Read(a::estimatedAssets, totals.estimatedAssets);
    r.Read(a::todayProfit, totals.todayProfit);
    r.Read(a::todaySales, totals.todaySales);
    r.Read(a::buyable, totals.buyable);
}

}  // namespace

void CEngineLink::Log(int level, const std::u16string& text)
{
    host_.Log(level, text);
}

void CEngineLink::Send1003(int idx, int call)
{
    ov::Packet p(ov::kind::kQuery);
    p.AddTagInt64("IDX", idx);
    if (call >= 0)
        p.AddTagInt64("CALL", call);
    SendPacket(p);
}

std::u16string CEngineLink::StockName(const ov::Packet& p) const
{
    std::u16string name = p.GetTag("HNAME", u"\x01");
    if (name != u"\x01")
        return name;
    if (hub_)
        if (auto stock = hub_->FindStock(p.GetTag("SHCODE")))
            return stock->GetTag("HNAME");
    return {};
}

void CEngineLink::ProcessPacket(const ov::Packet& p)
{
    std::lock_guard handling(handling_);
    switch (p.GetGBN()) {
    case ov::kind::kHello:
        OnLoginState(p);
        break;
    case ov::kind::kOrderEvent:
        OnEvent(p);
        break;
    case ov::kind::kQuery:
        OnList(p);
        break;
    case ov::kind::kMessage:
        OnMessage(p);
        break;
    case ov::kind::kOrderCommand:
        OnOrderAnswer(p);
        break;
    case ov::kind::kQuote:
        OnQuote(p);
        break;
    case ov::kind::kBalanceQuotes:
        OnQuoteSnapshots(p);
        break;
    case ov::kind::kKeepAlive:
        OnKeepAlive(p);
        break;
    default:
        break;
    }
}

void CEngineLink::OnLoginState(const ov::Packet& p)
{
    const int isLogin = Int(p, "IsLogin");
    const bool certified = isLogin != 0 && Int(p, "CERT") == 1;
    // The engine reports its verified account on its own and in answer to every hello; an answer
    // to a retry hello sent while it was still logging in must not start the engine-ready step a
    // second time. Each attach (after every relay login) runs the step again.
    bool firstReady = false;
    {
        std::lock_guard l(state_);
        isLogin_ = isLogin;
        if (!certified)
            readyEngine_.reset();
        else if (readyEngine_ != engineWnd_)
            firstReady = true, readyEngine_ = engineWnd_;
    }
    if (isLogin == 0) {
        if (windows_)
            windows_->EngineRetry();
        return;
    }
    if (certified) {
        Send1003(101);
        if (firstReady && windows_)
            windows_->EngineReady();
        return;
    }
    Log(2, u"증권사 API 와 연결이 되었습니다.");
}

void CEngineLink::OnEvent(const ov::Packet& p)
{
    const std::u16string res = p.GetTag("RES");
    auto notice = [&](int idx) {
        auto n = std::make_unique<ov::Packet>(ov::kind::kPlain);
        n->AddTagInt64("IDX", idx);
        for (const char* tag : {"SHCODE", "QTY", "PRC", "ORDGB"})
            if (p.GetTag(tag, u"\x01") != u"\x01")
                n->AddTag(tag, p.GetTag(tag));
        if (windows_)
            windows_->Notify(std::move(n));
    };
    if (res == u"SC1") {
        const std::u16string line = p.GetTag("CHE");
        CCheData fill;
        fill.Parse(line, hub_);
        if (fill.filledQty <= 0)
            return;
        auto n = std::make_unique<ov::Packet>(ov::kind::kPlain);
        // The fill's side is the order's ORDGB byte, as in the other order events: "1" is a sell.
        n->AddTagInt64("IDX", fill.side == u"1" ? ov::alert::kSellFill : ov::alert::kBuyFill);
        n->AddTag("SHCODE", fill.code);
        n->AddTagInt64("PRC", fill.fillPrice);
        n->AddTagInt64("QTY", fill.filledQty);
        if (windows_)
            windows_->Notify(std::move(n));
    } else if (res == u"SC2") {
        notice(ov::alert::kModified);
    } else if (res == u"SC3") {
        notice(ov::alert::kCancelled);
        host_.Pause(100ms);
        Send1003(104);
        if (windows_)
            windows_->BalanceListClear();
        Send1003(101, 1);
    } else if (res == u"SC4") {
        notice(ov::alert::kRejected);
    } else if (res == u"OV1") {
        OnRuleEvent(p);
    }
}

void CEngineLink::OnRuleEvent(const ov::Packet& p)
{
    const std::u16string line = p.GetTag("DATA");
    OV1EVENT ev;
    ev.Parse(line);
    std::shared_ptr<const ov::Packet> stock = hub_ ? hub_->FindStock(ev.code) : nullptr;
    const std::u16string name = stock ? stock->GetTag("HNAME") : std::u16string();
    if (ev.kind == u'1') {
        std::vector<std::u16string> changed;
        {
            std::lock_guard l(lists_);
            for (auto& [key, b] : balances_) {
                if (b.strategyNo != ev.strategyNo)
                    continue;
                b.targetPrice = ev.targetPrice;
                b.stopPrice = ev.stopPrice;
                b.holdPrice = ev.holdPrice;
                changed.push_back(key);
            }
        }
        for (const auto& key : changed) {
            if (windows_ && shownList_ == 101)
                windows_->RecordChanged(1002, key);
            if (ev.holdPrice > 0 && stock)
                Log(3, u"[" + name + u"]보유가 :  " + Commas(ev.holdPrice) + u" 설정");
        }
    } else if (ev.kind == u'2') {
        std::u16string label;
        if (ev.subKind == u"W") {
            bool automatic;
            {
                std::lock_guard l(lists_);
                automatic = autoStrategies_.count(ev.code) > 0;
            }
            if (automatic && shownList_ == 102)
                Send1003(102);
            label = u"자동매수 : ";
        } else if (ev.subKind == u"S") {
            label = u"종가주문 : ";
        } else {
            return;
        }
        if (stock)
            Log(1, u"[" + name + u"]" + label + u" " + Commas(ev.qty) + u" 주");
    }
}

void CEngineLink::OnList(const ov::Packet& p)
{
    if (Int(p, "ERR") == 1)
        return;
    const int idx = Int(p, "IDX");
    const std::u16string data = p.GetTag("DATA");
    bool mainView = true;  // the balance pane is told of every list
    switch (idx) {
    case ov::lists::kBalance: {
        auto list = ReadBalances(data, hub_);
        const std::u16string amounts = p.GetTag("DATA1");
        {
            std::lock_guard l(lists_);
            balances_.swap(list);
            TakeTotals(Amounts(amounts), totals_);
            totals_.totalEvaluation = Evaluation(balances_);
        }
        host_.Pause(10ms);
        break;
    }
    case ov::lists::kAutoTrading: {
        auto list = ReadAutoStrategies(data, hub_);
        std::lock_guard l(lists_);
        autoStrategies_.swap(list);
        break;
    }
    case ov::lists::kExecuted:
    case ov::lists::kOpenOrders: {
        auto list = ReadRecords<CCheData>(data, hub_);
        std::lock_guard l(lists_);
        (idx == ov::lists::kExecuted ? fills_ : openOrders_).swap(list);
        mainView = idx == ov::lists::kOpenOrders;
        break;
    }
    case ov::lists::kCloseTrading:
    case ov::lists::kOrderLog: {
        auto list = ReadRecords<CMMData>(data, hub_);
        std::lock_guard l(lists_);
        (idx == ov::lists::kCloseTrading ? closeStrategies_ : tradeLog_).swap(list);
        mainView = idx == ov::lists::kCloseTrading;
        break;
    }
    case ov::lists::kAccountAmounts: {
        std::lock_guard l(lists_);
        TakeTotals(Amounts(data), totals_);
        mainView = false;
        break;
    }
    default:
        return;
    }
    // Told with no lock held: a window reads the new list at once.
    if (windows_)
        windows_->ListChanged(idx, true, mainView);
}

void CEngineLink::OnMessage(const ov::Packet& p)
{
    const std::u16string code = p.GetTag("R_CODE");
    const std::u16string msg = p.GetTag("R_MSG");
    const std::u16string line = u"[" + code + u"]" + msg;
    if (Int(p, "FATAL") != 1) {
        if (!msg.empty())
            Log(3022, line);
        // The engine could not hand some answers over while this program did not answer: ask
        // again for the lists it names, so the windows do not show what was lost.
        if (code == u"99990") {
            const std::u16string lists = p.GetTag("MISSED_IDX");
            for (std::u16string_view rest = lists; !rest.empty();) {
                const std::size_t comma = rest.find(u',');
                const int idx = ov::ParseDecimalInt32(rest.substr(0, comma));
                if (idx > 0)
                    Send1003(idx);
                rest = comma == std::u16string_view::npos ? std::u16string_view{} : rest.substr(comma + 1);
            }
        }
        return;
    }
    if (code == u"00007") {
        auto n = std::make_unique<ov::Packet>(ov::kind::kPlain);
        n->AddTagInt64("IDX", ov::alert::kSystem);
        n->AddTag("R_MSG", msg);
        if (windows_)
            windows_->Notify(std::move(n));
        Log(3, line);
        return;
    }
    if (windows_)
        windows_->LogAndSend(3, line);
    if (code != u"99999")
        return;
    // The engine lost the broker: in the broker's night maintenance wait before starting again.
    const std::tm now = ovp::CurrentClock().localTime();
    if (now.tm_hour >= 3 && now.tm_hour < 8)
        host_.Pause(5min);
    RestartAfterLoss();
    Send1003(101);
}

void CEngineLink::RestartAfterLoss()
{
    if (EndEngine()) {
        host_.Pause(2s);
        LaunchEngine(1);
    }
    // A window that is not the fresh engine's is forgotten: the next send (logged in) starts the
    // engine itself, exactly once.
    if (const ovp::Hwnd w = EngineWindow(); w && !ovp::IsWindow(w))
        ForgetEngineWindow();
}

void CEngineLink::OnOrderAnswer(const ov::Packet& p)
{
    const std::u16string name = StockName(p);
    auto log = [&](const std::u16string& text) {
        if (windows_)
            windows_->LogAndSend(3, text);
    };
    auto tag = [&](std::string_view t) { return p.GetTag(t); };
    switch (Int(p, "IDX")) {
    case ov::command::kBuy:
        if (Int(p, "AUTO") == 1 || Int(p, "JONGA") == 1)
            log(tag("R_MSG"));
        else
            log(u"[매수주문] " + name + u" 를 " + tag("QTY") + u" 주 (" + tag("HOCODE_NM") + u") 주문가격 " +
                Commas(tag("PRC")) + u" , 목표 : " + tag("TARGET") + u" , 손절 " + tag("CUT") + u", 1차매도 비중 " +
                tag("TARGETBJ"));
        break;
    case ov::command::kSell:
        if (Int(p, "MM") == 1)
            log(tag("R_MSG"));
        else
            log(u"[매도주문] " + name + u" 를 " + tag("QTY") + u" 주 " + tag("HOCODE_NM") + u" (" + Commas(tag("PRC")) +
                u")로 주문");
        break;
    case ov::command::kModify:
        log(u"[정정주문] 주문번호 " + tag("ODRNO") + u" , " + name + u" 를 " + Commas(tag("PRC")) + u" 정정");
        break;
    case ov::command::kCancel:
        log(u"[취소주문] 주문번호 " + tag("ODRNO") + u" , " + name + u" 를 " + Commas(tag("QTY")) + u" 주 주문취소");
        break;
    case ov::command::kSellRule: {
        const int holdType = Int(p, "HOLDTP");
        const bool fixedHold = holdType == 4 || holdType == 8;
        if (Int(p, "PROC") == 3) {
            log(u"[전략삭제] " + name + u" 의 매도전략을 삭제 하였습니다.");
        } else {
            if (Int(p, "HOLDMM") != 1)
                log(u"[매매전략] " + name + u" 목표가 " + tag("TARGET") + u", 손절가 " + tag("CUT") + u", 보유선 " +
                    tag("HOLDTP_NM") + u" " +
                    (fixedHold ? Commas(static_cast<std::int64_t>(ov::ParseDecimalDouble(tag("HOLDV")))) : u"") +
                    u" 1차매도 비중 " + tag("TARGETBJ") + u" 로설정");
            else if (fixedHold)
                log(u"[매매전략] " + name + u" 고정 보유선 " +
                    Commas(static_cast<std::int64_t>(ov::ParseDecimalDouble(tag("HOLDV")))) + u" 로 설정");
            else
                log(u"[매매전략] " + name + u" 보유선 최고가대비 " +
                    ov::FormatFixed2(ov::ParseDecimalDouble(tag("HOLDV")), false) + u"%로 설정");
            if (windows_)
                windows_->ListChanged(101, false, true);
        }
        Send1003(101, 1);
        break;
    }
    case ov::command::kAutoBuy: {
        const int proc = Int(p, "PROC");
        if (proc == 3)
            log(u"[자동매매 삭제] " + name + u" 의 자동매매를 삭제하였습니다.");
        else if (proc == 4)
            log(u"[자동매매 삭제] " + name + u" 가 매수가 하단 이탈로 삭제되었습니다.");
        else
            log(u"[자동매매 설정] " + name + u" 를 " + tag("APRC") + u" ~ " + tag("BPRC") + u" 에서 " + tag("QTY") +
                u" 주 만큼 매수합니다.");
        Send1003(102);
        break;
    }
    case ov::command::kCloseBuy:
        if (Int(p, "PROC") == 3)
            log(u"[종가매매 삭제] " + name + u" 의 종가매매를 삭제하였습니다.");
        else
            log(u"[종가매매 설정] " + name + u" 를 " + tag("ST") + u" ~ " + tag("ED") + u" 사이 종가로 " + tag("QTY") +
                u" 주 만큼 매수합니다.");
        Send1003(105);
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
    if (p.GetTag("RES") != u"CPRC")
        return;
    const std::u16string code = p.GetTag("STKCD");
    std::vector<std::u16string> changed;
    const int shown = shownList_;
    {
        std::lock_guard l(lists_);
        if (shown == 101) {
            for (auto& [key, b] : balances_)
                if (b.code == code) {
                    b.quote.Parse(&p);
                    changed.push_back(key);
                }
        } else if (shown == 102) {
            if (auto it = autoStrategies_.find(code); it != autoStrategies_.end()) {
                it->second.quote.Parse(&p);
                changed.push_back(code);
            }
        } else if (shown == 105) {
            for (auto& r : closeStrategies_)
                if (r.code == code) {
                    r.quote.Parse(&p);
                    changed.push_back(code);
                    break;
                }
        }
    }
    for (const auto& key : changed)
        if (windows_)
            windows_->RecordChanged(2002, key);
    if (shown == 101)
        RecalcTotals();
}

void CEngineLink::OnQuoteSnapshots(const ov::Packet& p)
{
    const std::u16string data = p.GetTag("DATA");
    const int shown = shownList_;
    {
        std::lock_guard l(lists_);
        for (std::u16string_view piece : Lines(data)) {
            if (piece.size() < 6)
                continue;
            const std::u16string code(piece.substr(piece.size() - 6));
            if (shown == 101) {
                for (auto& [key, b] : balances_)
                    if (b.code == code)
                        b.quote.ParseFields(piece, u'|');
            } else if (shown == 102) {
                if (auto it = autoStrategies_.find(code); it != autoStrategies_.end())
                    it->second.quote.ParseFields(piece, u'|');
            } else if (shown == 105) {
                for (auto& r : closeStrategies_)
                    if (r.code == code) {
                        r.quote.ParseFields(piece, u'|');
                        break;
                    }
            }
        }
    }
    RecalcTotals();
    if (windows_)
        windows_->QuotesRefreshed();
}

void CEngineLink::OnKeepAlive(const ov::Packet& p)
{
    const std::u16string dt = p.GetTag("DT");
    if (hub_)
        hub_->SetServerTime(dt);
    // The engine starts afresh for the day near 07:30 local time, at most once a local day, however
    // many keep-alive answers fall then. The relay's DT only triggers the check: what it says of
    // the time or the date decides nothing, so the relay cannot make the engine restart at will.
    const std::tm now = ovp::CurrentClock().localTime();
    const int minute = now.tm_hour * 60 + now.tm_min;
    if (minute >= 7 * 60 + 30 && minute < 7 * 60 + 30 + kDailyRestartMinutes) {
        const int today = (now.tm_year + 1900) * 10000 + (now.tm_mon + 1) * 100 + now.tm_mday;
        if (today != restartDate_) {
            restartDate_ = today;
            if (EndEngine()) {
                host_.Pause(2s);
                LaunchEngine(1);
            }
        }
    }
    const std::u16string jif = p.GetTag("JIF");
    if (!jif.empty() && hub_) {
        RecordFields f(Amounts(jif));
        hub_->SetMarketStatus(f.Int(0), f.Int(1));
    }
}

}  // namespace ovui
