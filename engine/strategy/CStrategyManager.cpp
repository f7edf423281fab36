/*
 * Keeps the engine's trading records in memory: sell rules, automatic and close-price buys, the
 * trade log, signals, quotes and the current and previous holdings. The Load functions fill the
 * lists from text, the Merge functions apply single changes to them, and LinkSellRule copies a
 * rule's settings into a holding and works out its price lines. OnQuote then feeds prices to the
 * holdings. Holdings point at rules that sellRules_ owns, so whatever drops a rule must first
 * clear those pointers. The Merge functions and OnQuote lock mutex_ themselves; the loaders,
 * lookups and link functions do not.
 */
#include "engine/strategy/CStrategyManager.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <unordered_set>

#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"
#include "engine/PriceHelpers.h"
#include "engine/records/SellSettings.h"
#include "platform/clock/Clock.h"
#include "platform/text/Lines.h"

namespace ove {
namespace {

// Lines separated by any run of CR and LF; empty lines skipped.
template <class F>
void ForEachLine(std::string_view text, F&& f)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find_first_of("\r\n", at);
        // The piece is a view into text, so f must copy what it keeps. Between a CR and its LF
        // lies an empty piece, which is why "a\r\nb" gives just two lines.
        const auto line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!line.empty())
            f(line);
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
}

template <class T>
void LoadLines(std::vector<std::unique_ptr<T>>& into, std::string_view text)
{
    // The old records are destroyed here, so no pointer to one may be left. Each record has its
    // own heap block, so pointers to the new ones survive the vector's growth.
    into.clear();
    ForEachLine(text, [&](std::string_view line) {
        auto r = std::make_unique<T>();
        r->Parse(line);
        into.push_back(std::move(r));
    });
}

int TagInt(const ov::EnginePacket& p, std::string_view tag, std::int64_t def = 0)
{
    const std::int64_t v = p.GetTagInt64(tag, def);
    // Values beyond an int are clamped, not wrapped: 3000000000 becomes 2147483647.
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

double TagDouble(const ov::EnginePacket& p, std::string_view tag)
{
    return ov::ParseDecimalDouble(p.GetTag(tag));
}

int Truncate(double v)
{
    // A value that does not fit an int, or NaN, gives 0, since casting it would be undefined.
    return (v > -2147483648.0 && v < 2147483648.0) ? static_cast<int>(v) : 0;
}

// The last element whose key matches, searching from the end.
template <class T, class Key>
typename std::vector<std::unique_ptr<T>>::iterator FindLast(std::vector<std::unique_ptr<T>>& v, Key key)
{
    // Of two records with the same number the later one is found; v.end() means none matched.
    for (auto it = v.end(); it != v.begin();) {
        --it;
        if (key(**it))
            return it;
    }
    return v.end();
}

// --- the steps of a sell-rule push (MergeSellRule), by its PROC ---

// What an added and a changed rule read alike.
void ReadSellRuleSettings(MMSTG& r, const ov::EnginePacket& p, const std::string& code, int loanDate)
{
    // A tag the push lacks reads as 0. The rule's quantity, sold count, split counters and link
    // mark are not touched.
    r.code = code;
    r.loanDate = loanDate;
    r.cut = TagDouble(p, ov::tag::CUT);
    r.target = TagDouble(p, ov::tag::TARGET);
    r.holdKind = TagInt(p, ov::tag::HOLDTP);
    r.holdValue = TagDouble(p, ov::tag::HOLDV);
    r.holdMode = TagInt(p, ov::tag::HOLDMM);
    r.orderNo = TagInt(p, ov::tag::ODRNO);
    r.splitCount = TagInt(p, ov::tag::SCNT);
    r.targetSplitBase = TagInt(p, ov::tag::TARGETBJ);
    r.targetQty = TagInt(p, ov::tag::TARGETQTY);
}

// An added rule (PROC 1) takes every setting anew. Without a stop, a target or a hold mode it
// sells by its hold line alone; a hold line of kind 3 is a price, of kind 4 HOLDV's whole part.
void ReadAddedSellRule(MMSTG& r, const ov::EnginePacket& p, const ov::EnginePacket& config, const std::string& code,
                       int loanDate)
{
    // The rule may be an existing one added again, so the hold price is set back here and a line
    // raised earlier does not live on.
    ReadSellRuleSettings(r, p, code, loanDate);
    r.seqNo = TagInt(p, ov::tag::SEQ);
    r.holdPrice = 0;
    // An empty interval counts as none: 0 would be the hold check's divisor.
    r.splitInterval = !p.GetTagView(ov::tag::SSEC).empty()        ? TagInt(p, ov::tag::SSEC)
                      : !config.GetTagView(ov::tag::SSEC).empty() ? TagInt(config, ov::tag::SSEC)
                                                                  : 30;
    // Defaults to 1 so that a rule without a split size still sells share by share.
    r.unitQty = TagInt(p, ov::tag::UNITQTY, 1);
    if (r.cut == 0.0 && r.target == 0.0 && r.holdMode == 0)
        r.holdMode = 1;
    if (r.holdMode == 1) {
        // A percent line takes HOLDPRC, or 1 when the push has none: armed, but still without a
        // price. Other kinds stay at 0 until RaiseHoldLine arms them.
        if (r.holdKind == ov::HoldKind::kPercent)
            r.holdPrice = TagInt(p, ov::tag::HOLDPRC, 1);
        else if (r.holdKind == ov::HoldKind::kFixedPrice)
            r.holdPrice = Truncate(r.holdValue);
    }
}

// A changed rule (PROC 2): its number comes as SEQNO, and what the push leaves out reads as 0.
void ReadChangedSellRule(MMSTG& r, const ov::EnginePacket& p, const std::string& code, int loanDate)
{
    // holdPrice is left as it was on purpose: MoveHoldLine, which runs next, tests the old value
    // to see whether the line was already armed.
    ReadSellRuleSettings(r, p, code, loanDate);
    r.seqNo = TagInt(p, ov::tag::SEQNO);
    r.splitInterval = TagInt(p, ov::tag::SSEC);
    r.unitQty = TagInt(p, ov::tag::UNITQTY);
}

// A changed rule's hold price, and the hold line of the holdings that follow the rule when the
// price is one the rule sells by.
void MoveHoldLine(MMSTG& r, const ov::EnginePacket& p, CStrategyManager::Holdings& current)
{
    // Holdings are matched by strategy number, not by code and loan date, and get both the line
    // and the pointer to the rule.
    auto linkHoldings = [&](int line) {
        for (auto& [k, h] : current)
            if (h->strategyNo == r.seqNo) {
                h->holdPrice = line;
                h->rule = &r;
            }
    };
    // A rule that sells by its hold line alone takes the pushed price in any case; one with a stop
    // or target does so only if its line was already set.
    if ((r.holdMode == 1 && r.holdKind == ov::HoldKind::kPercent) ||
        (r.holdMode != 1 && r.holdKind == ov::HoldKind::kPercent && r.holdPrice > 0)) {
        r.highPrice = TagInt(p, ov::tag::HHPRC);
        r.holdPrice = TagInt(p, ov::tag::HOLDPRC);
        linkHoldings(r.holdPrice);
    } else if (r.holdMode == 1 && r.holdKind == ov::HoldKind::kFixedPrice) {
        // Here the line is HOLDV itself; HOLDPRC is not read.
        r.holdPrice = static_cast<int>(ov::ParseDecimalInt32(p.GetTag(ov::tag::HOLDV)));
        linkHoldings(r.holdPrice);
    } else if (r.holdMode != 1 && r.holdKind == ov::HoldKind::kFixedPrice && r.holdPrice > 0) {
        // Only the rule's price moves; a holding gets it when ApplySellRule next links the two.
        r.holdPrice = TagInt(p, ov::tag::HOLDPRC);
    }
}

// A deleted rule (PROC 3, by SEQNO: the later of two with that number); no holding keeps a
// pointer to it.
void DeleteSellRule(std::vector<std::unique_ptr<MMSTG>>& rules, int seqNo,
                    std::initializer_list<CStrategyManager::Holdings*> holdings)
{
    auto it = FindLast(rules, [&](const MMSTG& r) { return r.seqNo == seqNo; });
    if (it == rules.end())
        return;
    // The pointers are cleared while the rule still exists, in every map passed in, because the
    // erase below frees it.
    for (auto* m : holdings)
        for (auto& [k, h] : *m)
            if (h->rule == it->get())
                h->rule = nullptr;
    rules.erase(it);
}

}  // namespace

CStrategyManager::CStrategyManager(std::time_t now)
{
    // The machine's clock stands in for the server's until SetServerDate brings the server's own
    // time.
    today_ = DateOf(now);
    todayPlus2_ = DateOf(now + 2 * 24 * 3600);
    serverTime_ = now;
    // OnQuote and ApplySellRuleChange raise the line through this hook and test it for being
    // empty, so it can be replaced or cleared.
    raiseHoldLine = [this](CJanData& h) { RaiseHoldLine(h); };
}

CStrategyManager::~CStrategyManager()
{
    // Holdings point at rules; drop them first.
    current_.clear();
    // The previous holdings carry rule pointers as well.
    previous_.clear();
}

int CStrategyManager::DateOf(std::time_t t)
{
    // The trading day is Korea's, whatever the machine's zone.
    const std::tm tm = ovp::KoreaTimeAt(t);
    // 5 March 2024 becomes 20240305, so dates compare as plain integers.
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// The key of the holdings maps: code 005930 without a loan gives "005930_00000000". OnQuote relies
// on the underscore and the eight digits at the end, so both must change together.
std::string CStrategyManager::HoldingKey(std::string_view code, int loanDate)
{
    char buf[64];
    // The precision is needed because the view need not end in NUL; the cut at 40 characters keeps
    // the key within the buffer.
    std::snprintf(buf, sizeof buf, "%.*s_%08d", static_cast<int>(std::min<std::size_t>(code.size(), 40)), code.data(),
                  loanDate);
    return buf;
}

void CStrategyManager::SendToRelay(const ov::EnginePacket& p) const
{
    // Without a relay hook the change stays local and nobody is told.
    if (relay_)
        relay_(p);
}

// --- loading ---

int CStrategyManager::LoadSellRules(std::string_view text)
{
    // LoadLines frees the old rules, so each pointer to one is cleared first. The holdings then
    // follow no rule until LinkSellRule runs for them.
    for (auto* m : {&current_, &previous_})
        for (auto& [k, h] : *m)
            h->rule = nullptr;
    LoadLines(sellRules_, text);
    return static_cast<int>(sellRules_.size());
}

int CStrategyManager::LoadAutoBuys(std::string_view text)
{
    LoadLines(autoBuys_, text);
    // A known signal's name replaces the one in the text, so signals stored before this call give
    // the names; later ones are picked up by FillAutoBuyName.
    for (auto& s : autoBuys_)
        if (Signal(s->code))
            s->name = SignalName(s->code);
    return static_cast<int>(autoBuys_.size());
}

int CStrategyManager::LoadCloseBuys(std::string_view text)
{
    LoadLines(closeBuys_, text);
    // Names are settled as for the automatic buys, and GetCloseBuyList fills in those still empty.
    for (auto& s : closeBuys_)
        if (Signal(s->code))
            s->name = SignalName(s->code);
    return static_cast<int>(closeBuys_.size());
}

int CStrategyManager::LoadTradeLog(std::string_view text)
{
    tradeLog_.clear();
    ForEachLine(text, [&](std::string_view line) {
        // Entries start with a six-character stock code.
        if (line.size() < 7 || line[6] != '|')
            return;
        auto e = std::make_unique<CMMData>();
        e->Parse(line);
        // A later line with the same order number replaces the earlier one. std::move only casts
        // here, so e still holds its record when e->orderNo picks the slot.
        tradeLog_[e->orderNo] = std::move(e);
    });
    return static_cast<int>(tradeLog_.size());
}

void CStrategyManager::StoreSignals(const std::string& encoded)
{
    // Without a decoder nothing is stored and the signals already known stay.
    const std::string decoded = decoder_ ? decoder_(encoded) : std::string();
    for (const std::string_view piece : ovp::SplitLines(decoded)) {
        if (piece.empty())
            continue;
        std::string text;
        // The packet fields are kept in the ANSI code page, so the text is converted before it is
        // parsed.
        Utf8ToAnsi(piece, text);
        // A piece of 20 bytes or fewer after conversion is not taken as a signal.
        if (text.size() <= 20)
            continue;
        auto packet = std::make_unique<ov::EnginePacket>(text);
        const std::string code = packet->GetTag(ov::tag::SHCODE);
        // A known stock's packet gets new text in place, so pointers handed out by Signal stay
        // valid. Stocks this push does not name keep their last signal.
        auto it = signals_.find(code);
        if (it != signals_.end())
            it->second->SetText(text);
        else
            signals_.emplace(code, std::move(packet));
    }
}

const ov::EnginePacket* CStrategyManager::Signal(std::string_view code) const
{
    auto it = signals_.find(std::string(code));
    // The manager owns the packet. Null means no signal has come for the code, and callers must
    // test for it.
    return it == signals_.end() ? nullptr : it->second.get();
}

std::string CStrategyManager::SignalName(std::string_view code) const
{
    const auto* s = Signal(code);
    return s ? s->GetTag(ov::tag::HNAME) : std::string();
}

// --- lists ---

void CStrategyManager::FillAutoBuyName(AUTOSTG& s) const
{
    // A name already there is kept, even if the signal's differs.
    if (s.name.empty() && Signal(s.code))
        s.name = SignalName(s.code);
}

std::string CStrategyManager::GetAutoBuyList()
{
    // One record per line, each ended by a line feed; no strategies give an empty string.
    std::string out;
    for (auto& s : autoBuys_) {
        FillAutoBuyName(*s);
        CMMData d;
        d.code = s->code;
        d.strategyNo = s->seq;
        d.name = s->name;
        // Widened before the subtraction so that it cannot overflow an int. With 100 wanted and 30
        // bought, 70 remain.
        d.remainingQty = static_cast<std::int64_t>(s->qty) - s->boughtQty;
        d.creditCode = s->creditCode;
        d.targetQty = s->qty;
        d.buyLow = s->lowerBound;
        d.buyHigh = s->upperBound;
        d.splitBuyCount = s->count;
        d.splitBuySeconds = s->interval;
        CopySellSettings(*s, d);
        d.firstSellPct = s->targetSplitBase;
        out += d.ToText();
        out += '\n';
    }
    return out;
}

std::string CStrategyManager::GetCloseBuyList()
{
    std::string out;
    for (auto& s : closeBuys_) {
        if (s->name.empty() && Signal(s->code))
            s->name = SignalName(s->code);
        CMMData d;
        d.code = s->code;
        d.strategyNo = s->seq;
        d.name = s->name;
        // The full quantity stands as remaining too, since no bought count is taken off here.
        d.remainingQty = s->qty;
        d.startDate = s->startDate;
        d.endDate = s->endDate;
        d.targetQty = s->qty;
        CopySellSettings(*s, d);
        d.firstSellPct = s->targetSplitBase;
        out += d.ToText();
        out += '\n';
    }
    return out;
}

std::string CStrategyManager::GetTradeLogList() const
{
    std::string out;
    for (const auto& [no, e] : tradeLog_) {
        out += e->ToText();
        out += '\n';
    }
    return out;
}

// --- lookups ---

MMSTG* CStrategyManager::FindSellRule(std::string_view code, int loanDate)
{
    // The loan date must match exactly. A rule waiting with loan date 1 is found only by asking
    // for 1; RuleFits is what matches it to a new loan.
    for (auto& r : sellRules_)
        if (r->code == code && r->loanDate == loanDate)
            return r.get();
    return nullptr;
}

AUTOSTG* CStrategyManager::FindAutoBuy(int seq)
{
    // The pointer holds until the strategy is erased or the list is loaded again; additions do not
    // move it.
    for (auto& s : autoBuys_)
        if (s->seq == seq)
            return s.get();
    return nullptr;
}

JONGASTG* CStrategyManager::FindCloseBuy(int seq)
{
    for (auto& s : closeBuys_)
        if (s->seq == seq)
            return s.get();
    return nullptr;
}

CJanData* CStrategyManager::Holding(std::string_view code, int loanDate)
{
    // Looks in the current holdings only, never in the previous ones.
    auto it = current_.find(HoldingKey(code, loanDate));
    return it == current_.end() ? nullptr : it->second.get();
}

void CStrategyManager::RotateHoldings()
{
    // The holdings of the round before last are freed here, so no pointer to one may outlive this
    // call.
    previous_ = std::move(current_);
    // A moved-from map is left in an unspecified state; clearing it makes sure the new round
    // starts empty.
    current_.clear();
}

// --- holdings and rules ---

int CStrategyManager::PriceLine(int base, double percent, int market, int etf)
{
    // The change is rounded to the nearest whole unit, then the sum to the nearest tick. Base
    // 10030 at -3 percent for an ETF: -300.9 rounds to -301, giving 9729; with a tick of 5 the
    // remainder is 4, so the line is 9730.
    const double raw = std::floor(base * percent / 100.0 + 0.5) + base;
    int x = Truncate(raw);
    const int tick = etf > 0 ? 5 : GetTickSize(x, market);
    if (tick <= 0)
        return x;
    // Adding the tick keeps the remainder at 0 or more even for a negative price, where % alone
    // would give a negative one.
    const int r = ((x % tick) + tick) % tick;
    // A price exactly halfway between two ticks goes down, because the comparison is strict.
    if (r != 0)
        x = r > tick - r ? x - r + tick : x - r;
    return x;
}

namespace {

// The first hold kinds beyond 4 come back to their base kind while no target quantity is set.
void SettleHoldKind(MMSTG& r)
{
    // Those kinds arm only after the target quantity is sold, and RaiseHoldLine never sees that
    // happen with a quantity of 0. The base kind arms by price instead.
    if (r.holdKind > ov::ToInt(ov::HoldKind::kFixedPrice) && r.targetQty == 0)
        r.holdKind -= ov::kAfterTargetStep;
}

// A rule of the holding's stock matches its loan date, or the rule waits for one (1) and the loan is
// a new one. A rule's loan date follows the holding it links, so the match is read as it stands.
bool RuleFits(const MMSTG& r, const CJanData& h, int todayPlus2)
{
    // With today at 20240304, todayPlus2 is 20240306: a rule waiting with 1 takes a holding whose
    // loan date is 20240306 or later, but not one from 20240305.
    return r.loanDate == h.loanDate || (r.loanDate == 1 && h.loanDate >= todayPlus2);
}

}  // namespace

CStrategyManager::SellRuleIndex CStrategyManager::IndexSellRules()
{
    // The index holds plain pointers into sellRules_, so it must be built again after rules are
    // loaded or erased. Rules of one stock keep their list order, so the first fit is the same as
    // in a full scan.
    SellRuleIndex index;
    for (auto& r : sellRules_) {
        SettleHoldKind(*r);
        index[r->code].push_back(r.get());
    }
    return index;
}

bool CStrategyManager::LinkSellRule(CJanData& h)
{
    MMSTG* rule = nullptr;
    for (auto& r : sellRules_) {
        // The loop goes on after a match so that each rule's hold kind is settled, not just those
        // before it.
        SettleHoldKind(*r);
        if (!rule && r->code == h.code && RuleFits(*r, h, todayPlus2_))
            rule = r.get();
    }
    return ApplySellRule(h, rule);
}

bool CStrategyManager::LinkSellRule(CJanData& h, const SellRuleIndex& rules)
{
    // For linking many holdings in one go: only the stock's own rules are looked at, and
    // IndexSellRules has already settled their kinds.
    MMSTG* rule = nullptr;
    if (const auto of = rules.find(h.code); of != rules.end())
        for (MMSTG* r : of->second)
            if (RuleFits(*r, h, todayPlus2_)) {
                rule = r;
                break;
            }
    return ApplySellRule(h, rule);
}

bool CStrategyManager::ApplySellRule(CJanData& h, MMSTG* rule)
{
    // Done even without a rule, and before the price lines, whose tick depends on the market and
    // the ETF flag.
    if (const auto* s = Signal(h.code)) {
        h.market = static_cast<int>(s->GetTagInt64(ov::tag::MARKET, 0));
        h.etfFlag = static_cast<int>(s->GetTagInt64(ov::tag::ETFGUBUN, 0));
        h.name = s->GetTag(ov::tag::HNAME);
    }
    // The holding's earlier settings and rule pointer are left as they were; true means a rule was
    // applied.
    if (!rule)
        return false;
    h.stopPct = rule->cut;
    h.targetPct = rule->target;
    h.holdPct = rule->holdValue;
    h.holdType = rule->holdKind;
    h.splitCount = rule->splitCount;
    h.splitSeconds = rule->splitInterval;
    h.firstSellPct = rule->targetSplitBase;
    h.holdLineOnly = rule->holdMode;
    h.strategyNo = rule->seqNo;
    // Overwrites the holding's own line, which is why RaiseHoldLine writes a raised line back to
    // the rule.
    h.holdPrice = rule->holdPrice;
    h.rule = rule;
    // Keeps the rule from being deleted by the next PurgeUnlinkedRules.
    rule->linked = 1;
    // Percents count with their sign from the average price: for an ETF at 10000 a target of 5
    // gives 10500 and a cut of -3 gives 9700.
    h.targetPrice = PriceLine(h.avgPrice, h.targetPct, h.market, h.etfFlag);
    h.stopPrice = PriceLine(h.avgPrice, h.stopPct, h.market, h.etfFlag);

    if (rule->loanDate != h.loanDate) {
        // The rule takes over the holding's loan date, so a rule waiting with 1 now belongs to
        // this loan. The relay is told once, as the dates agree the next time.
        rule->loanDate = h.loanDate;
        ov::EnginePacket p(ov::kind::kOrderCommand);
        p.AddTagInt64(ov::tag::IDX, ov::command::kSellRule);
        p.AddTag(ov::tag::SHCODE, rule->code);
        p.AddTag(ov::tag::HNAME, h.name);
        ov::AddProc(p, ov::Proc::kLoanDate);
        p.AddTagInt64(ov::tag::SEQNO, rule->seqNo);
        p.AddTagInt64(ov::tag::LOANDT, rule->loanDate);
        SendToRelay(p);
    }
    // The quantity only grows here: a rule of 100 with a holding of 150 becomes 150, while one of
    // 200 stays. The sell checks skip a rule of quantity 0, so this is also what brings such a
    // rule into force.
    if (rule->qty < h.qty) {
        rule->qty = static_cast<int>(std::min<std::int64_t>(h.qty, INT32_MAX));
        ov::EnginePacket p(ov::kind::kOrderCommand);
        p.AddTagInt64(ov::tag::IDX, ov::command::kSellRule);
        p.AddTag(ov::tag::SHCODE, rule->code);
        p.AddTagInt64(ov::tag::LOANDT, rule->loanDate);
        p.AddTag(ov::tag::HNAME, h.name);
        p.AddTagInt64(ov::tag::SEQNO, rule->seqNo);
        ov::AddProc(p, ov::Proc::kQuantity);
        p.AddTagInt64(ov::tag::QTY, rule->qty);
        p.AddTagInt64(ov::tag::TARGETBJ, rule->targetSplitBase);
        p.AddTagInt64(ov::tag::SCNT, rule->splitCount);
        SendToRelay(p);
    }
    return true;
}

void CStrategyManager::ClearRuleLinks()
{
    // The first of three steps: clear the marks, link each holding, then call PurgeUnlinkedRules.
    // Purging without linking in between would delete each rule with a quantity above 0.
    for (auto& r : sellRules_)
        r->linked = 0;
}

void CStrategyManager::PurgeUnlinkedRules()
{
    // The deletions go out from the last rule to the first; the holdings are unlinked from all
    // of them in one pass, and the rules dropped in one more.
    std::unordered_set<const MMSTG*> purged;
    // The test comes before the decrement, so the unsigned index stops at 0 and does not wrap.
    for (std::size_t i = sellRules_.size(); i-- > 0;) {
        const MMSTG* r = sellRules_[i].get();
        // A rule whose quantity is still 0 has not been raised to a holding's size yet, so it is
        // kept and not taken for sold out.
        if (r->linked != 0 || r->qty <= 0)
            continue;
        ov::EnginePacket p(ov::kind::kOrderCommand);
        p.AddTagInt64(ov::tag::IDX, ov::command::kSellRule);
        ov::AddProc(p, ov::Proc::kDelete);
        p.AddTagInt64(ov::tag::SEQNO, r->seqNo);
        p.AddTag(ov::tag::SHCODE, r->code);
        p.AddTagInt64(ov::tag::FIN, 1);
        p.AddTagInt64(ov::tag::LOANDT, r->loanDate);
        SendToRelay(p);
        // The rule is only marked here; it stays alive until the holdings have let go of it.
        purged.insert(r);
    }
    if (purged.empty())
        return;
    // This must come before the rules are freed below. A holding without a rule is left alone, as
    // null is never in the set.
    for (auto* m : {&current_, &previous_})
        for (auto& [k, h] : *m)
            if (purged.contains(h->rule))
                h->rule = nullptr;
    std::erase_if(sellRules_, [&](const std::unique_ptr<MMSTG>& r) { return purged.contains(r.get()); });
}

// --- changes from the relay server ---

MMSTG* CStrategyManager::MergeSellRule(const ov::EnginePacket& p, const ov::EnginePacket& config)
{
    // The result is meant for ApplySellRuleChange: the rule that was added, changed or looked up,
    // or null after a deletion or when no rule matched.
    std::lock_guard lock(mutex_);
    const std::string code = p.GetTag(ov::tag::SHCODE);
    const int loanDate = TagInt(p, ov::tag::LOANDT);
    if (ov::ProcIs(p, ov::Proc::kAdd)) {
        // An added rule for a stock and loan date that already has one overwrites it, so the two
        // never stand side by side. Its quantity and sold count carry over.
        MMSTG* r = FindSellRule(code, loanDate);
        if (!r) {
            auto fresh = std::make_unique<MMSTG>();
            fresh->loanDate = loanDate;
            fresh->code = code;
            // Taken before the move; the record's heap address stays the same once the vector owns
            // it.
            r = fresh.get();
            sellRules_.push_back(std::move(fresh));
        }
        ReadAddedSellRule(*r, p, config, code, loanDate);
        return r;
    }
    if (ov::ProcIs(p, ov::Proc::kChange)) {
        MMSTG* r = FindSellRule(code, loanDate);
        if (!r)
            return nullptr;
        // The settings go first, as MoveHoldLine decides by the new hold mode and kind.
        ReadChangedSellRule(*r, p, code, loanDate);
        MoveHoldLine(*r, p, current_);
        return r;
    }
    if (ov::ProcIs(p, ov::Proc::kDelete)) {
        // Deletion goes by the rule's number alone; the stock code and loan date are not compared.
        DeleteSellRule(sellRules_, TagInt(p, ov::tag::SEQNO), {&current_, &previous_});
        return nullptr;
    }
    if (ov::ProcIs(p, ov::Proc::kLoanDate))
        return FindSellRule(code, loanDate);
    if (ov::ProcIs(p, ov::Proc::kQuantity)) {
        MMSTG* r = FindSellRule(code, loanDate);
        if (!r)
            return nullptr;
        // Takes the pushed numbers as they are, so unlike ApplySellRule this can also lower the
        // quantity. An absent tag sets 0.
        r->targetQty = ov::ParseDecimalInt32(p.GetTag(ov::tag::TARGETQTY));
        r->qty = TagInt(p, ov::tag::QTY);
        r->unitQty = TagInt(p, ov::tag::UNITQTY);
        return r;
    }
    return nullptr;
}

bool CStrategyManager::ApplySellRuleChange(MMSTG* rule, const ov::EnginePacket& packet)
{
    if (rule) {
        // The rule may have no holding yet, for instance when it waits with loan date 1; there is
        // then nothing to update.
        CJanData* h = Holding(rule->code, rule->loanDate);
        if (!h)
            return false;
        // The kind the holding followed before this change: a holding that already has a hold
        // line of another kind gets a line of the new kind at once.
        const int kindBefore = h->holdType;
        LinkSellRule(*h);
        // holdPrice is by now the rule's, copied in by the link. At 0 or 1 there is no line to
        // convert, and RaiseHoldLine sets one in its own time.
        if (h->holdPrice > 1 && kindBefore != rule->holdKind) {
            if (ov::IsFixedPriceHold(rule->holdKind)) {
                rule->holdPrice = Truncate(rule->holdValue);
                h->holdPrice = rule->holdPrice;
            } else if (ov::IsOnePercentHold(rule->holdKind)) {
                h->holdPrice = h->targetPrice;
            } else {
                h->holdPrice = 1;
                // With the line at 1 and the high at 0, the holding's last price counts as a new
                // high, so the hook can work out the new line at once.
                rule->highPrice = 0;
                if (raiseHoldLine)
                    raiseHoldLine(*h);
            }
        }
        h->holdType = rule->holdKind;
        return true;
    }
    // Without a rule the packet names the holding. Clearing the pointer and the three prices keeps
    // the sell checks from acting on it; the result is still false.
    if (CJanData* h = Holding(packet.GetTag(ov::tag::SHCODE), TagInt(packet, ov::tag::LOANDT))) {
        h->rule = nullptr;
        h->strategyNo = 0;
        h->targetPct = 0.0;
        h->stopPct = 0.0;
        h->targetPrice = h->stopPrice = h->holdPrice = 0;
    }
    return false;
}

AUTOSTG* CStrategyManager::MergeAutoBuy(const ov::EnginePacket& p)
{
    std::lock_guard lock(mutex_);
    // Covers what an addition and a change share. A change thus keeps the strategy's code, bought
    // quantity and split counter, and an absent tag sets 0.
    auto setCommon = [&](AUTOSTG& s) {
        s.creditCode = p.GetTag(ov::tag::SINCODE_S);
        s.lowerBound = TagInt(p, ov::tag::APRC);
        s.upperBound = TagInt(p, ov::tag::BPRC);
        s.count = TagInt(p, ov::tag::CNT);
        s.interval = TagInt(p, ov::tag::SEC);
        s.qty = TagInt(p, ov::tag::QTY);
        s.unitQty = TagInt(p, ov::tag::UNITQTY);
        ReadSellSettings(p, s);
    };
    if (ov::ProcIs(p, ov::Proc::kAdd)) {
        // A new record is appended without looking for one with the same number; later changes and
        // deletions then reach the last of them.
        auto s = std::make_unique<AUTOSTG>();
        s->seq = TagInt(p, ov::tag::SEQ);
        s->code = p.GetTag(ov::tag::SHCODE);
        setCommon(*s);
        s->boughtQty = TagInt(p, ov::tag::BUYQTY);
        if (Signal(s->code))
            s->name = SignalName(s->code);
        autoBuys_.push_back(std::move(s));
        return autoBuys_.back().get();
    }
    if (ov::ProcIs(p, ov::Proc::kChange)) {
        // A change names its strategy by SEQNO, while additions and deletions use SEQ.
        const int seqNo = TagInt(p, ov::tag::SEQNO);
        auto it = FindLast(autoBuys_, [&](const AUTOSTG& s) { return s.seq == seqNo; });
        if (it == autoBuys_.end())
            return nullptr;
        setCommon(**it);
        return it->get();
    }
    // A price under the lower bound ends a strategy for good, so it is removed just as by a
    // deletion. An unknown number changes nothing.
    if (ov::ProcIs(p, ov::Proc::kDelete) || ov::ProcIs(p, ov::Proc::kBelowFloor)) {
        const int seq = TagInt(p, ov::tag::SEQ);
        auto it = FindLast(autoBuys_, [&](const AUTOSTG& s) { return s.seq == seq; });
        if (it != autoBuys_.end())
            autoBuys_.erase(it);
    }
    return nullptr;
}

JONGASTG* CStrategyManager::MergeCloseBuy(const ov::EnginePacket& p)
{
    std::lock_guard lock(mutex_);
    // Unlike an automatic buy's change, this replaces the stock code too. The skip and in-flight
    // marks are not touched.
    auto set = [&](JONGASTG& s) {
        s.code = p.GetTag(ov::tag::SHCODE);
        s.startDate = TagInt(p, ov::tag::ST);
        s.endDate = TagInt(p, ov::tag::ED);
        s.qty = TagInt(p, ov::tag::QTY);
        ReadSellSettings(p, s);
    };
    const int seq = TagInt(p, ov::tag::SEQ);
    if (ov::ProcIs(p, ov::Proc::kAdd)) {
        auto s = std::make_unique<JONGASTG>();
        s->seq = seq;
        set(*s);
        if (Signal(s->code))
            s->name = SignalName(s->code);
        closeBuys_.push_back(std::move(s));
        return closeBuys_.back().get();
    }
    // Looked up once for both change and deletion; an addition has returned before this.
    auto it = FindLast(closeBuys_, [&](const JONGASTG& s) { return s.seq == seq; });
    if (ov::ProcIs(p, ov::Proc::kChange)) {
        if (it == closeBuys_.end())
            return nullptr;
        set(**it);
        return it->get();
    }
    if (ov::ProcIs(p, ov::Proc::kDelete) && it != closeBuys_.end())
        closeBuys_.erase(it);
    return nullptr;
}

// --- quotes and session state ---

void CStrategyManager::OnQuote(const ov::CPKT& quote)
{
    // A quote without a last price or an opening price would put a 0 into the holdings, so it is
    // dropped.
    if (quote.price == 0 || quote.open == 0)
        return;
    std::lock_guard lock(mutex_);
    // A stock's holdings sit together in the map, under keys that start with its code and '_'.
    const std::string key = HoldingKey(quote.code, 0);
    // Cutting the eight loan-date digits off "005930_00000000" leaves "005930_". The search starts
    // at the first key not below it and stops at the first without it, which needs a map sorted by
    // key.
    const std::string_view prefix = std::string_view(key).substr(0, key.size() - 8);
    for (auto it = current_.lower_bound(key.substr(0, prefix.size())); it != current_.end(); ++it) {
        if (!it->first.starts_with(prefix))
            break;
        auto& h = it->second;
        // HoldingKey cuts long codes, so an equal prefix alone does not prove that the stock is
        // the same.
        if (h->code != quote.code)
            continue;
        h->quote.CopyValues(quote);
        // Set before the hook runs, as RaiseHoldLine takes its price from here.
        h->priceSeed = quote.price;
        if (raiseHoldLine)
            raiseHoldLine(*h);
    }
}

void CStrategyManager::ClearQuotes()
{
    // Frees the records, so pointers from Quote and AddQuote end here. Until new quotes are added
    // the sell and buy checks find none and pass each stock over.
    quotes_.clear();
}

ov::CPKT* CStrategyManager::Quote(std::string_view code)
{
    auto it = quotes_.find(std::string(code));
    return it == quotes_.end() ? nullptr : it->second.get();
}

ov::CPKT& CStrategyManager::AddQuote(const std::string& code)
{
    // Creates the record on first use and returns the same one later. The code inside a new record
    // is not filled here, and the checks ignore a quote whose own code differs from the stock's.
    auto& q = quotes_[code];
    if (!q)
        q = std::make_unique<ov::CPKT>();
    return *q;
}

void CStrategyManager::SetServerDate(std::string_view text)
{
    // The text must hold at least 14 characters, yyyymmddhhmmss; a shorter one leaves the date and
    // time as they were.
    if (text.size() <= 13)
        return;
    auto num = [&](std::size_t at, std::size_t n) { return ov::ParseDecimalInt32(text.substr(at, n)); };
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0.
    tm.tm_year = num(0, 4) - 1900;
    tm.tm_mon = num(4, 2) - 1;
    tm.tm_mday = num(6, 2);
    tm.tm_hour = num(8, 2);
    tm.tm_min = num(10, 2);
    tm.tm_sec = num(12, 2);
    serverTime_ = static_cast<std::time_t>(ovp::KoreaEpoch(tm));  // the server keeps Korea's time
    // From "20240305093015" today_ becomes 20240305 and timeOfDay_ 93015, without its leading
    // zero.
    today_ = num(0, 8);
    timeOfDay_ = num(8, 6);
    // Going through the clock time carries over month ends: two days after 20240228 is 20240301,
    // which adding 2 to the number would miss.
    todayPlus2_ = DateOf(serverTime_ + 2 * 24 * 3600);
}

bool CStrategyManager::IsClosingSession() const
{
    // None of these equals the status CheckHoldings and CheckAutoBuy wait for, so close-price buys
    // never run in the same market state as those checks.
    return marketStatus == 31 || marketStatus == 42 || marketStatus == 43 || marketStatus == 44;
}

void CStrategyManager::ResetAutoBuyFlags()
{
    // Lets CheckAutoBuy look again at strategies it had set aside for a price under their lower
    // bound.
    for (auto& s : autoBuys_)
        s->belowBound = 0;
}

CMMData& CStrategyManager::TradeLogEntry(int orderNo)
{
    // A missing entry is created empty, so asking for a number also adds it to the log. The
    // reference holds until LoadTradeLog clears the log.
    auto& e = tradeLog_[orderNo];
    if (!e)
        e = std::make_unique<CMMData>();
    return *e;
}

}  // namespace ove
