/*
 * Keeps a category-list stock up to date from two sources: list packets through Update and
 * real-time packets through UpdateQuote. Both write the same quote object and then pass it to the
 * chart series as the daily bar. Snapshot runs the two checks on that quote and copies the results
 * out. The quote stays null until one of the two updates has created it, so the checks test for
 * that first.
 */
#include "common/records/COVData.h"

#include <cmath>
#include <limits>

#include "common/packet/PacketTags.h"
#include "platform/text/Codepage.h"

namespace ov {
namespace {

int Int32Tag(const Packet& p, std::string_view tag)
{
    return static_cast<int>(p.GetTagInt64(tag, 0));
}

}  // namespace

COVData::COVData(const Packet& packet, const HubView& hub)
{
    // The code comes first because the master lookup, the series and Update all use it.
    shcode = packet.GetTag(ov::tag::SHCODE);
    hname = packet.GetTag(ov::tag::HNAME);
    if (!hname.empty()) {
        market = Int32Tag(packet, ov::tag::MARKET);
    } else if (auto master = hub.FindStock(shcode)) {
        hname = master->GetTag(ov::tag::HNAME);
        market = Int32Tag(*master, ov::tag::MARKET);
    }
    // Update sets these dates and soc too, but it returns early for a packet without CPKT, so the
    // constructor reads them itself.
    stYmd = packet.GetTag(ov::tag::ST_YMD);
    edYmd = packet.GetTag(ov::tag::ED_YMD);
    // Must exist before Update, which loads candles into the series without a null check.
    series = std::make_unique<CChartSeries>(shcode);
    Update(packet, hub);
    memo.clear();
    soc = packet.GetTag(ov::tag::SOC);
    valid = 1;
}

COVData::~COVData() = default;

void COVData::Update(const Packet& packet, const HubView& hub)
{
    if (!packet.Has(ov::tag::CPKT))
        return;
    dt = packet.GetTag(ov::tag::DT);
    prc = Int32Tag(packet, ov::tag::PRC);
    pxrYmd = packet.GetTag(ov::tag::PXR_YMD);
    regdt = packet.GetTag(ov::tag::REGDT);
    stYmd = packet.GetTag(ov::tag::ST_YMD);
    edYmd = packet.GetTag(ov::tag::ED_YMD);
    soc = packet.GetTag(ov::tag::SOC);
    series->LoadCandles(packet.GetTag(ov::tag::DAY50));
    if (!quote)
        quote = std::make_unique<CPKT>();

    const std::u16string list = packet.GetTag(ov::tag::CPKT);
    // ParseFields leaves stkcd, btot and stot alone, so they are set separately.
    quote->stkcd = ovp::Utf16ToUtf8(shcode);
    if (!list.empty()) {
        quote->ParseFields(std::u16string_view(list), u'|');
        quote->btot = packet.GetTagInt64(ov::tag::BTOT, 0);
        quote->stot = packet.GetTagInt64(ov::tag::STOT, 0);
    } else {
        // No quote yet in the list: the stock stands at its reference price before the open.
        auto master = hub.FindStock(shcode);
        // Without a master there is no reference price: the quote keeps its earlier values and the
        // series gets no bar.
        if (!master) {
            priceChanged = 0;
            return;
        }
        const int k = Int32Tag(*master, ov::tag::KPRC);
        quote->open = quote->high = quote->low = quote->price = k;
        quote->sign = 3;
        quote->change = 0;
        // Reads as 08:00:00 in the HHMMSS form of this field.
        quote->time = 80000;
        quote->volume = 0;
        quote->code = ovp::Utf16ToUtf8(shcode);
    }
    series->UpdateFromQuote(quote.get(), hub.TradingDate(), "D", hub.ServerHour());
    priceChanged = 0;
}

void COVData::UpdateQuote(const Packet& packet, const HubView& hub)
{
    if (!quote)
        quote = std::make_unique<CPKT>(&packet);
    else
        quote->Parse(&packet);
    // The quote has already been overwritten here; only the series, priceChanged and lastPrice
    // stay as they were.
    if (quote->hasCode != 1)
        return;
    series->UpdateFromQuote(quote.get(), hub.TradingDate(), "D", hub.ServerHour());
    // lastPrice is written only here, not by Update. Starting from 0, a first quote at 5000 gives
    // 1 and a second at 5000 gives 0.
    priceChanged = lastPrice != quote->price ? 1 : 0;
    lastPrice = quote->price;
}

StockSnapshot COVData::Snapshot()
{
    StockSnapshot s;
    s.valid = valid;
    s.shcode = shcode;
    s.hname = hname;
    s.memo = memo;
    s.regdt = regdt;
    s.edYmd = edYmd;
    s.pxrYmd = pxrYmd;
    s.soc = soc;
    s.prc = prc;
    s.prc1 = prc1;
    s.order = order;
    if (quote)
        s.quote = *quote;
    // Both checks must run before deviation and ratio are copied below, since they compute them.
    s.imminent = CheckDeviation();
    s.reversed = CheckRatio();
    s.deviation = deviation;
    s.ratio = ratio;
    return s;
}

int COVData::CheckDeviation()
{
    // Returns without touching `deviation`, which keeps the result of an earlier check.
    if (!quote || quote->hasCode != 1)
        return 0;
    if (prc == 0) {
        deviation = std::numeric_limits<double>::infinity();
        return 0;
    }
    // With prc 10000, a price of 9900 gives 1.0 and counts as within; 9899 gives 1.01 and does
    // not. The cast makes the subtraction run in double, where it cannot overflow an int.
    deviation = std::fabs((static_cast<double>(quote->price) - prc) * 100.0 / prc);
    return deviation <= 1.0 ? 1 : 0;
}

int COVData::CheckRatio()
{
    if (!quote)
        return 0;
    const std::int64_t btot = quote->btot;
    const std::int64_t stot = quote->stot;
    // The result is decided on the totals, not on this ratio: btot 100 with stot 200 gives ratio
    // 2.0 and returns 0, while stot 201 returns 1.
    if (btot == 0)
        ratio = stot > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else
        ratio = static_cast<double>(stot) / static_cast<double>(btot);
    // In 128 bits: twice a saturated total must not wrap.
    return static_cast<__int128>(stot) > 2 * static_cast<__int128>(btot) ? 1 : 0;
}

}  // namespace ov
