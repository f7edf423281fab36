/*
 * Turns a price request into the picker's list. The limits are checked and the lower one is
 * rounded to a tick, then one pass counts the rows and a second, walking the same steps, fills
 * them from the bottom up. Last come the current price's row and the scroll target.
 */
#include "ui/trading/PriceLadder.h"

#include "common/numbers/NumberText.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketTags.h"
#include "common/ui/MarketColors.h"

namespace ovui {
namespace {

std::int64_t Key(const ov::Packet& p, const char* key)
{
    return p.GetTagInt64(key, 0);
}

}  // namespace

PriceLadder BuildPriceLadder(const ov::Packet& request)
{
    PriceLadder ladder;
    const std::u16string title = request.GetTag(ov::tag::TIT);
    const std::int64_t base = Key(request, "KPRC");
    const std::int64_t upper = Key(request, "UPLMTPRICE");
    const std::int64_t lower = Key(request, "DNLMTPRICE");
    const std::int64_t current = Key(request, "현재가");
    const int market = static_cast<int>(Key(request, "MARKET"));
    const bool etf = Key(request, "ETFGUBUN") > 0;
    // The clamp keeps the cast to int in range even when a damaged lower limit exceeds INT32_MAX.
    auto tick = [&](std::int64_t p) {
        return etf ? 5 : ov::GetTickSize(static_cast<int>(std::min<std::int64_t>(p, INT32_MAX)), market);
    };

    // No upper limit gives an empty list that is not marked refused, unlike the bad limits below.
    if (upper <= 0)
        return ladder;
    if (lower <= 0 || upper > INT32_MAX) {
        ladder.refused = true;
        return ladder;
    }
    std::int64_t start = lower;
    // Rounds to the nearest tick, a tie going down: with a tick of 5, 10,003 leaves 3 and becomes
    // 10,005, while 10,002 becomes 10,000.
    if (const std::int64_t r = start % tick(start); r != 0)
        start = (tick(start) - r < r) ? start + (tick(start) - r) : start - r;

    // Count first, so damaged limits cost no more than the bound's worth of steps.
    int n = 0;
    for (std::int64_t p = start; p < upper; p += tick(p)) {
        if (++n > kMaxPriceRows) {
            ladder.refused = true;
            return ladder;
        }
    }

    ladder.rows.resize(static_cast<std::size_t>(n));
    int currentCount = -1;
    int k = 0;
    for (std::int64_t p = start; p < upper; ++k) {
        p += tick(p);
        // Prices rise while rows are filled from the end: with 5 rows, k = 0 lands in row 4. Both
        // loops must step alike, or this index leaves the vector.
        PriceRow& row = ladder.rows[static_cast<std::size_t>(n - 1 - k)];
        row.price = static_cast<int>(p);
        row.priceText = ov::FormatNumberWithCommas(p, false);
        if (base > 0)
            row.rateText =
                ov::FormatFixed2(static_cast<double>(p - base) * 100.0 / static_cast<double>(base), true) + u"％";
        row.textColor = ov::colors::SignColor(ov::colors::MoveOf(p - base));
        if (p == current)
            currentCount = k;
    }
    if (currentCount >= 0) {
        ladder.selected = n - 1 - currentCount;
        const bool below = title == u"매수가선택" || title == u"알람가선택";
        const int target = below ? n - currentCount + 7 : n - currentCount - 7;
        if (target >= 0 && target < n)
            ladder.scrollTo = target;
    }
    return ladder;
}

}  // namespace ovui
