/*
 * Builds the packets of the strategy commands from values passed in, without touching the screen
 * or the engine. One packet serves two readers: first the popup that shows it, then the engine
 * that gets it once the user confirms. Tags that a change and its deletion share sit in small
 * helpers, so a tag added there reaches both. The three AtPrice functions skip the registration
 * popup and return a BookLine, which holds either a refusal or a packet, the latter with or
 * without a question to ask first.
 */
#include "ui/app/CChildView/StrategyPackets.h"

#include <cmath>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketKind.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"

namespace ovui::cmd {
namespace {

// StrategyAnswerSends compares this text with the popup's, so stored and answered rates have to
// share one format of two decimals.
std::u16string Fixed2(double v)
{
    return ov::FormatFixed2(v, false);
}

ov::Packet Popup(int idx, const char16_t* title, int height)
{
    ov::Packet p(ov::kind::kOrderCommand);
    p.AddTagInt64(ov::tag::IDX, idx);
    p.AddTag(ov::tag::TIT, title);
    p.AddTagInt64(ov::tag::WW, 510);
    p.AddTagInt64(ov::tag::HH, height);
    return p;
}

void CopyTags(ov::Packet& p, const ov::Packet& master, std::initializer_list<const char*> tags)
{
    for (const char* tag : tags)
        p.CopyTag(tag, &master);
}

// The hold value of a holding or strategy: a price (whole won) for the fixed hold types, else a
// rate in two decimals.
void AddHoldValue(ov::Packet& p, int holdType, double value)
{
    // The cast cuts off any fraction, so 10500.9 goes out as 10500.
    if (ov::IsFixedPriceHold(holdType))
        p.AddTagInt64(ov::tag::HOLDV, static_cast<std::int64_t>(value));
    else
        p.AddTag(ov::tag::HOLDV, Fixed2(value));
}

// The stored hold value a popup starts from: a fixed hold price as HOLDV_PRC (whole won), else the
// rate as HOLDV in two decimals.
void AddStoredHoldValue(ov::Packet& p, int holdType, double value)
{
    // A different tag from AddHoldValue's; StrategyAnswerSends falls back to it when the answer
    // has no HOLDV.
    if (ov::IsFixedPriceHold(holdType))
        p.AddTagInt64(ov::tag::HOLDV_PRC, static_cast<std::int64_t>(value));
    else
        p.AddTag(ov::tag::HOLDV, Fixed2(value));
}

// A holding's sell strategy as its popup and its deletion send it, from SEQNO to TARGETBJ; the
// popup also gets the stored hold value and the hold-line mode.
void AddHoldingStrategy(ov::Packet& p, const CJanData& h, bool popup)
{
    p.AddTagInt64(ov::tag::SEQNO, h.strategyNo);
    p.AddTag(ov::tag::TARGET, Fixed2(h.targetPct));
    p.AddTag(ov::tag::CUT, Fixed2(h.stopPct));
    p.AddTagInt64(ov::tag::HOLDTP, h.holdType);
    p.AddTagInt64(ov::tag::TARGETPRC, h.targetPrice);
    p.AddTagInt64(ov::tag::CUTPRC, h.stopPrice);
    p.AddTagInt64(ov::tag::HOLDPRC, h.holdPrice);
    // holdPct holds a price when the type is a fixed one, in spite of its name; AddStoredHoldValue
    // picks the tag by the type.
    if (popup)
        AddStoredHoldValue(p, h.holdType, h.holdPct);
    p.AddTagInt64(ov::tag::YMD, h.strategyDate);
    p.AddTagInt64(ov::tag::SCNT, h.splitCount);
    p.AddTagInt64(ov::tag::SSEC, h.splitSeconds);
    p.AddTagInt64(ov::tag::MQTY, h.strategyQty);
    p.AddTagInt64(ov::tag::TARGETBJ, h.firstSellPct);
    if (popup)
        p.AddTagInt64(ov::tag::HOLDMM, h.holdLineOnly);
}

// The holding itself after its strategy: loan, credit, average price and shares.
void AddHoldingPosition(ov::Packet& p, const CJanData& h)
{
    p.AddTagInt64(ov::tag::LOANDT, h.loanDate);
    p.AddTag(ov::tag::SINCODE_S, h.creditCode);
    // BPRC is the average buying price here, but the upper buy bound in an automatic-trading
    // packet.
    p.AddTagInt64(ov::tag::BPRC, h.avgPrice);
    p.AddTagInt64(ov::tag::QTY, h.qty);
}

// An automatic-trading strategy's values after its hold line, as its change and its deletion
// repeat them.
void AddAutoTradeValues(ov::Packet& p, const CMMData& r)
{
    p.AddTag(ov::tag::TARGET, Fixed2(r.targetPct));
    p.AddTag(ov::tag::CUT, Fixed2(r.stopPct));
    p.AddTagInt64(ov::tag::CNT, r.splitBuyCount);
    p.AddTagInt64(ov::tag::SCNT, r.splitSellCount);
    p.AddTagInt64(ov::tag::SEC, r.splitBuySeconds);
    p.AddTagInt64(ov::tag::SSEC, r.splitSellSeconds);
    // APRC and BPRC are the lower and upper buy bounds, the pair that OrderBuyRange puts in order.
    p.AddTagInt64(ov::tag::APRC, r.buyLow);
    p.AddTagInt64(ov::tag::BPRC, r.buyHigh);
    p.AddTagInt64(ov::tag::TARGETBJ, r.firstSellPct);
    p.AddTagInt64(ov::tag::TARGETQTY, r.targetQty);
    p.AddTagInt64(ov::tag::SEQNO, r.strategyNo);
    p.AddTagInt64(ov::tag::SET_DATE, r.startDate);
    p.AddTagInt64(ov::tag::LOANDT, r.loanDate);
    p.AddTag(ov::tag::SINCODE_S, r.creditCode);
}

// A close-price strategy's values, as its change and its deletion repeat them.
void AddCloseTradeValues(ov::Packet& p, const CMMData& r)
{
    p.AddTagInt64(ov::tag::SET_DATE, r.startDate);
    p.AddTagInt64(ov::tag::SEQNO, r.strategyNo);
    p.AddTag(ov::tag::CUT, Fixed2(r.stopPct));
    p.AddTag(ov::tag::TARGET, Fixed2(r.targetPct));
    p.AddTagInt64(ov::tag::TARGETBJ, r.firstSellPct);
    p.AddTagInt64(ov::tag::SCNT, r.splitSellCount);
    p.AddTagInt64(ov::tag::SSEC, r.splitSellSeconds);
    p.AddTagInt64(ov::tag::QTY, r.targetQty);
}

// The start of a line set at a clicked price: the holding's stock and strategy.
ov::Packet BookLinePacket(const OrderBookState& book, ov::Proc proc)
{
    ov::Packet p(ov::kind::kOrderCommand);
    p.AddTagInt64(ov::tag::IDX, kSellStrategy);
    if (book.master)
        CopyTags(p, *book.master, {ov::tag::SHCODE, ov::tag::HNAME});
    ov::AddProc(p, proc);
    return p;
}

// Gives the reason why a line can't be set, or empty text when it can. The callers divide by a
// price, which must be above zero: target and stop lines pass the holding because they divide by
// its average price, a hold line passes null because it divides by the current one.
std::u16string Refusal(const char16_t* what, const OrderBookState& book, const CJanData* byBuyPrice)
{
    if (book.price <= 0)
        return std::u16string(u"현재가가 없어 ") + what + u"를 설정할 수 없습니다.";
    if (byBuyPrice && byBuyPrice->avgPrice <= 0)
        return std::u16string(u"매입단가가 없어 ") + what + u"를 설정할 수 없습니다.";
    return {};
}

// Replaces each %s with the next argument in a single pass, so a %s inside an argument stays as it
// is, and one left over when the arguments run out is copied literally. The rate texts pass the
// percent sign as an argument of its own: %s%s with -3.00 and % gives -3.00%.
std::u16string Format(std::u16string_view format, std::initializer_list<std::u16string> args)
{
    std::u16string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's' && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

ov::Packet StrategyParams(const CJanData& h, const ov::Packet& master, int serverDate)
{
    ov::Packet p = Popup(kSellStrategy, u"매매전략설정", 400);
    CopyTags(p, master, {ov::tag::SHCODE, ov::tag::HNAME, ov::tag::MARKET, ov::tag::ETFGUBUN});
    // A strategy number above zero means the holding already has a strategy, so the popup starts
    // from its values and its own date. Otherwise this is an addition under the server's date,
    // with only the position filled in.
    if (h.strategyNo > 0) {
        ov::AddProc(p, ov::Proc::kChange);
        AddHoldingStrategy(p, h, true);
    } else {
        ov::AddProc(p, ov::Proc::kAdd);
        p.AddTagInt64(ov::tag::YMD, serverDate);
    }
    AddHoldingPosition(p, h);
    return p;
}

// Decides whether a confirmed answer goes out, and marks it with ISJAN 3 when it changes a running
// hold line. Deletions pass, and so does any other answer while no hold line runs (holdPrice 0 or
// less). With a line running, edits to the target or stop alone return false. h has to be the
// holding as it stands after the popup.
bool StrategyAnswerSends(ov::Packet& answer, const CJanData& h)
{
    if (ov::ProcOf(answer) == ov::Proc::kDelete)
        return true;
    if (h.holdPrice <= 0)
        return true;
    // A hold line runs: only a change of the hold line goes to the engine.
    const int type = static_cast<int>(answer.GetTagInt64(ov::tag::HOLDTP, 0));
    bool changed = false;
    if (type != h.holdType) {
        changed = true;
    } else if (ov::IsFixedPriceHold(type)) {
        const std::u16string value = answer.GetTag(ov::tag::HOLDV, answer.GetTag(ov::tag::HOLDV_PRC));
        // holdPct is a price for these types. A stored 10500.0 against an answered 10500 is no
        // change, so nothing is sent; 10400 is one.
        changed = ov::ParseInt64(value) != static_cast<std::int64_t>(h.holdPct);
    } else if (ov::IsPercentHold(type)) {
        // Compared as text: a stored 3.0 becomes 3.00, so an answered 3.00 counts as unchanged.
        changed = answer.GetTag(ov::tag::HOLDV) != Fixed2(h.holdPct);
    }
    if (changed)
        answer.SetTagInt64(ov::tag::ISJAN, 3);
    return changed;
}

ov::Packet AutoTradeParams(std::u16string_view code, int price, const std::optional<CMMData>& record,
                           const BuyPanelInputs& inputs, const ov::Packet& master, std::int64_t bookKprc)
{
    ov::Packet p = Popup(kAutoTrade, u"자동매매설정", 470);
    // The buy panel's values belong to the stock it shows: another stock takes none of them.
    const bool panelsStock = !inputs.code.empty() && inputs.code == code;
    // A stored record wins over the buy panel and fills the popup as a change. The panel's
    // strategy values are used only for an addition, and only while the panel is visible and shows
    // the same stock.
    if (record) {
        const CMMData& r = *record;
        p.AddTagInt64(ov::tag::QTY, r.targetQty);
        ov::AddProc(p, ov::Proc::kChange);
        p.AddTagInt64(ov::tag::HOLDTP, r.holdType);
        if (ov::IsPercentHold(r.holdType))
            p.AddTag(ov::tag::HOLDV, Fixed2(r.holdValue));
        else if (ov::IsFixedPriceHold(r.holdType))
            p.AddTagInt64(ov::tag::HOLDV_PRC, static_cast<std::int64_t>(r.holdValue));
        AddAutoTradeValues(p, r);
    } else {
        ov::AddProc(p, ov::Proc::kAdd);
        if (inputs.visible && panelsStock) {
            p.AddTag(ov::tag::TARGET, Fixed2(ov::ParseDouble(inputs.target)));
            p.AddTag(ov::tag::CUT, Fixed2(ov::ParseDouble(inputs.stop)));
            p.AddTagInt64(ov::tag::BPRC, ov::ParseInt64(inputs.price));
            if (const std::int64_t qty = ov::ParseInt64(inputs.quantity); qty > 0)
                p.AddTagInt64(ov::tag::QTY, qty);
            if (inputs.credit)
                p.AddTag(ov::tag::SINCODE_S, u"01");
            // The packet's hold type is the panel's plus one, so the panel's 0 becomes 1; the
            // tests below need the shifted value.
            const int type = inputs.holdType + 1;
            p.AddTagInt64(ov::tag::HOLDTP, type);
            if (ov::IsPercentHold(type))
                p.AddTag(ov::tag::HOLDV, Fixed2(ov::ParseDouble(inputs.holdValue)));
            else if (ov::IsFixedPriceHold(type))
                p.AddTagInt64(ov::tag::HOLDV_PRC, ov::ParseInt64(inputs.holdValue));
        }
    }
    CopyTags(p, master, {ov::tag::SHCODE, ov::tag::HNAME, ov::tag::MARKET, ov::tag::ETFGUBUN, ov::tag::ET_SJKRATE});
    // The price shown is the first that isn't 0: the panel's if it shows this stock, then the
    // caller's, then the book's KPRC. A panel price of 70000 beats a caller's 69800, but a panel
    // on another stock counts as 0 and leaves 69800.
    std::int64_t shown = panelsStock ? ov::ParseInt64(inputs.price) : 0;
    if (shown == 0)
        shown = price;
    if (shown == 0)
        shown = bookKprc;
    p.AddTagInt64(ov::tag::CPRC, shown);
    return p;
}

void OrderBuyRange(ov::Packet& answer)
{
    // Both bounds are read before either is written, or the swap would lose one. APRC 10500 with
    // BPRC 10000 becomes 10000 and 10500. A missing bound reads as 0, so a positive BPRC without
    // an APRC is left alone.
    const std::int64_t low = answer.GetTagInt64(ov::tag::APRC, 0), high = answer.GetTagInt64(ov::tag::BPRC, 0);
    if (low <= high)
        return;
    answer.SetTagInt64(ov::tag::APRC, high);
    answer.SetTagInt64(ov::tag::BPRC, low);
}

ov::Packet CloseTradeParams(int price, const std::optional<CMMData>& record, const ov::Packet& master)
{
    ov::Packet p = Popup(kCloseTrade, u"종가매매설정", 470);
    if (record) {
        const CMMData& r = *record;
        ov::AddProc(p, ov::Proc::kChange);
        AddCloseTradeValues(p, r);
        // startDate is already in the packet as SET_DATE; the popup gets it a second time as ST,
        // paired with the end date.
        p.AddTagInt64(ov::tag::ST, r.startDate);
        p.AddTagInt64(ov::tag::ED, r.endDate);
        p.AddTagInt64(ov::tag::HOLDTP, r.holdType);
        AddStoredHoldValue(p, r.holdType, r.holdValue);
    } else {
        ov::AddProc(p, ov::Proc::kAdd);
    }
    CopyTags(p, master, {ov::tag::SHCODE, ov::tag::HNAME, ov::tag::MARKET, ov::tag::ETFGUBUN, ov::tag::UPLMTPRICE});
    p.AddTagInt64(ov::tag::CPRC, price);
    return p;
}

ov::Packet DeletionQuestion(int idx, std::u16string_view name)
{
    static constexpr const char16_t* kTitles[] = {u"전략삭제확인", u"자동매매삭제확인", u"종가매매삭제확인"};
    static constexpr const char16_t* kQuestions[] = {
        u"%s의 전략을 삭제하시겠습니까?", u"%s의 자동매매를 삭제하시겠습니까?", u"%s의 종가매매를 삭제하시겠습니까?"};
    // Turns idx into an index for both tables, so idx must be one of the three kinds, and their
    // constants must be consecutive in the tables' order: sell strategy, automatic trading,
    // close-price trading.
    const auto i = static_cast<std::size_t>(idx - kSellStrategy);
    ov::Packet p(ov::kind::kOrderCommand);
    p.AddTagInt64(ov::tag::IDX, idx);
    p.AddTag(ov::tag::TIT, kTitles[i]);
    p.SetFreeTag(ov::tag::MSG, Format(kQuestions[i], {std::u16string(name)}));
    p.AddTagInt64(ov::tag::WW, 380);
    p.AddTagInt64(ov::tag::HH, 180);
    return p;
}

bool AddStrategyDeletion(ov::Packet& p, const CJanData& h)
{
    // Checked before anything is added: a holding can exist without a strategy, and then p stays
    // as it was.
    if (h.strategyNo <= 0)
        return false;
    ov::AddProc(p, ov::Proc::kDelete);
    p.AddTag(ov::tag::SHCODE, h.code);
    AddHoldingStrategy(p, h, false);
    AddHoldingPosition(p, h);
    return true;
}

void AddAutoTradeDeletion(ov::Packet& p, std::u16string_view code, const CMMData& r)
{
    p.AddTag(ov::tag::SHCODE, code);
    p.AddTagInt64(ov::tag::QTY, r.targetQty);
    ov::AddProc(p, ov::Proc::kDelete);
    p.AddTagInt64(ov::tag::HOLDTP, r.holdType);
    // Every hold type as a rate's two decimals, a fixed hold price too (10500.00).
    p.AddTag(ov::tag::HOLDV, Fixed2(r.holdValue));
    AddAutoTradeValues(p, r);
}

void AddCloseTradeDeletion(ov::Packet& p, const CMMData& r)
{
    ov::AddProc(p, ov::Proc::kDelete);
    p.AddTag(ov::tag::SHCODE, r.code);
    AddCloseTradeValues(p, r);
}

BookLine TargetAtPrice(const CJanData& h, const OrderBookState& book)
{
    BookLine line;
    const int clicked = book.clickedPrice;
    if (book.price > 0 && clicked < book.price) {
        line.refusal = u"목표가는 현재가 보다 높아야 합니다.";
        return line;
    }
    // A percentage of a missing price would reach the engine as inf or nan.
    if (line.refusal = Refusal(u"목표가", book, &h); !line.refusal.empty())
        return line;
    // The target is a rate on the average buying price, though the check above uses the current
    // one. Bought at 10000 and clicked at 10500 gives 5.00; bought at 12000 and clicked at 10800
    // gives -10.00, which is allowed while the current price is lower.
    const double pct = double(clicked - h.avgPrice) * 100.0 / double(h.avgPrice);
    ov::Packet p = BookLinePacket(book, ov::Proc::kChange);
    p.AddTagInt64(ov::tag::SEQNO, h.strategyNo);
    p.AddTag(ov::tag::TARGET, Fixed2(pct));
    p.AddTag(ov::tag::CUT, Fixed2(h.stopPct));
    p.AddTagInt64(ov::tag::HOLDTP, h.holdType);
    AddHoldValue(p, h.holdType, h.holdPct);
    p.AddTagInt64(ov::tag::LOANDT, h.loanDate);
    p.AddTag(ov::tag::SINCODE_S, h.creditCode);
    p.AddTagInt64(ov::tag::TARGETBJ, h.firstSellPct);
    p.AddTagInt64(ov::tag::SCNT, h.splitCount);
    p.AddTagInt64(ov::tag::SSEC, h.splitSeconds);
    p.AddTagInt64(ov::tag::YMD, h.strategyDate);
    line.packet = std::move(p);
    return line;
}

BookLine StopAtPrice(const CJanData& h, const OrderBookState& book)
{
    BookLine line;
    const int clicked = book.clickedPrice;
    if (clicked > book.price && book.price > 0) {
        line.refusal = u"손절가는 현재가 보다 낮아야 합니다.";
        return line;
    }
    if (line.refusal = Refusal(u"손절가", book, &h); !line.refusal.empty())
        return line;
    // A stop can lie above the buying price: bought at 10000, now at 11000 and clicked at 10500,
    // it gives 5.00.
    const double pct = double(clicked - h.avgPrice) * 100.0 / double(h.avgPrice);
    ov::Packet p = BookLinePacket(book, ov::Proc::kChange);
    p.AddTagInt64(ov::tag::SEQNO, h.strategyNo);
    p.AddTag(ov::tag::TARGET, Fixed2(h.targetPct));
    p.AddTag(ov::tag::CUT, Fixed2(pct));
    p.AddTagInt64(ov::tag::HOLDTP, h.holdType);
    AddHoldValue(p, h.holdType, h.holdPct);
    p.AddTagInt64(ov::tag::SCNT, h.splitCount);
    p.AddTagInt64(ov::tag::SSEC, h.splitSeconds);
    p.AddTagInt64(ov::tag::TARGETBJ, h.firstSellPct);
    p.AddTagInt64(ov::tag::LOANDT, h.loanDate);
    p.AddTag(ov::tag::SINCODE_S, h.creditCode);
    p.AddTagInt64(ov::tag::YMD, h.strategyDate);
    line.packet = std::move(p);
    return line;
}

BookLine HoldAtPrice(const CJanData& h, const OrderBookState& book, const ov::Packet& settings)
{
    BookLine line;
    const int clicked = book.clickedPrice, current = book.price;
    if (h.strategyNo > 0 && current > 0 && clicked > current) {
        line.refusal = u"보유가는 현재가 보다 낮아야 합니다.";
        return line;
    }
    if (line.refusal = Refusal(u"보유가", book, nullptr); !line.refusal.empty())
        return line;
    // The rate is measured from the current price, so 9700 clicked at a current 10000 gives -3.00.
    // Refusal has made sure that the divisor is above zero.
    const double pct = double(clicked - current) * 100.0 / double(current);
    const std::u16string rate = Fixed2(pct), price = ov::FormatNumberWithCommas(clicked, false);
    // Without a strategy, one is added that trades on the hold line only: a percent hold with
    // HOLDMM 1, and the split selling taken from the settings, not from the holding. The packet is
    // complete before the question is asked; the caller sends it only on a yes.
    if (h.strategyNo <= 0) {
        line.question = Format(
            u"보유선 매매로만 진행됩니다.\n보유선은 최고가 대비 %s%s 입니다.\n계속진행 하시겠습니까?", {rate, u"%"});
        line.questionTitle = u"보유선매매";
        ov::Packet p = BookLinePacket(book, ov::Proc::kAdd);
        p.AddTagInt64(ov::tag::ISJAN, 1);
        p.AddTagInt64(ov::tag::HOLDTP, ov::ToInt(ov::HoldKind::kPercent));
        p.AddTag(ov::tag::HOLDV, rate);
        p.AddTagInt64(ov::tag::TARGETBJ, 0);
        p.CopyTag(ov::tag::SSEC, &settings);
        p.CopyTag(ov::tag::SCNT, &settings);
        p.AddTagInt64(ov::tag::LOANDT, h.loanDate);
        p.AddTag(ov::tag::SINCODE_S, h.creditCode);
        p.AddTagInt64(ov::tag::YMD, h.strategyDate);
        p.AddTagInt64(ov::tag::HOLDPRC, clicked);
        p.AddTagInt64(ov::tag::HOLDMM, 1);
        line.packet = std::move(p);
        return line;
    }
    const bool running = h.holdPrice > 1;
    int type = ov::ToInt(ov::HoldKind::kPercent);
    if (running) {
        // A running line keeps its exact fixed type. One that isn't running gets kFixedPrice if
        // the stored type is a fixed one. In both cases the other types become a percent hold.
        if (ov::IsFixedPriceHold(h.holdType)) {
            type = h.holdType;
            line.question = Format(u"고정보유가 %s원으로설정됩니다.계속하시겠습니까?", {price});
        } else {
            line.question = Format(u"보유선 타입은 최고가대비 약 %s%s 로설정됩니다.계속하시겠습니까?", {rate, u"%"});
        }
    } else if (ov::IsFixedPriceHold(h.holdType)) {
        type = ov::ToInt(ov::HoldKind::kFixedPrice);
        line.question =
            Format(u"고정보유선 매매로만 진행됩니다.\n보유가는 %s원으로설정됩니다.계속하시겠습니까?", {price});
    } else {
        line.question =
            Format(u"보유선 매매로만 진행 됩니다.\n보유선 타입은 최고가대비 약 %s%s 로설정됩니다.계속하시겠습니까?",
                   {rate, u"%"});
    }
    line.questionTitle = u"매매전략";
    ov::Packet p = BookLinePacket(book, ov::Proc::kChange);
    // The same mark that StrategyAnswerSends puts on a changed running hold line.
    if (running)
        p.AddTagInt64(ov::tag::ISJAN, 3);
    p.AddTagInt64(ov::tag::SEQNO, h.strategyNo);
    p.AddTag(ov::tag::TARGET, Fixed2(h.targetPct));
    p.AddTag(ov::tag::CUT, Fixed2(h.stopPct));
    p.AddTagInt64(ov::tag::HOLDTP, type);
    // A fixed hold sends just the price itself. A percent hold sends the rate, the clicked price
    // and, as HHPRC, the current price that the rate was measured from.
    if (ov::IsFixedPriceHold(type)) {
        p.AddTagInt64(ov::tag::HOLDV, clicked);
    } else {
        p.AddTag(ov::tag::HOLDV, rate);
        p.AddTagInt64(ov::tag::HOLDPRC, clicked);
        p.AddTagInt64(ov::tag::HHPRC, current);
    }
    p.AddTagInt64(ov::tag::TARGETBJ, h.firstSellPct);
    p.AddTagInt64(ov::tag::SSEC, h.splitSeconds);
    p.AddTagInt64(ov::tag::SCNT, h.splitCount);
    p.AddTagInt64(ov::tag::LOANDT, h.loanDate);
    p.AddTag(ov::tag::SINCODE_S, h.creditCode);
    p.AddTagInt64(ov::tag::YMD, h.strategyDate);
    // A holding with no hold line so far (holdPrice 0) becomes hold-line-only, as its question
    // says. With a line running, the flag goes out only if it was set already.
    if (h.holdPrice < 1 || h.holdLineOnly == 1)
        p.AddTagInt64(ov::tag::HOLDMM, 1);
    line.packet = std::move(p);
    return line;
}

}  // namespace ovui::cmd
