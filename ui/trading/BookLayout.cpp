/*
 * Turns the order book's state and a point in its window into what the point means: a row, a
 * price, a menu, a tip or a marker's place. The client height gives a scale and the scale a
 * Layout; clicks and tips take both, RowAt and PriceOfRow finding the price and the hit areas
 * deciding whether it counts. Nothing is kept between calls, so the layout and scale passed
 * together must belong to the same window size.
 */
#include "ui/trading/BookLayout.h"

#include <cmath>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"

namespace ovui::book {

using namespace design;

double ScaleFor(int clientHeight)
{
    return std::min(1.0, double(clientHeight) / double(kDesignHeight));
}

double PaintFactor(double scale)
{
    return std::floor(scale * 100.0) / 100.0;
}

// Without a resize the scale plays no part. After one, the fills and the chart follow it while the
// hit areas keep their design height. At 0.5 the fills run from 201 to 298 and the chart from 301
// to 398.
Layout MakeLayout(double s, bool resized)
{
    Layout l;
    l.sideHit = Edges(R - 2 * w, T, R - 60, T + 8 * h);
    l.expect = Edges(L + 2 * w + p + 1, T + 13 * h, R, T + 17 * h);
    if (!resized) {
        l.priceHit = Edges(L + 2 * w, T, L + 2 * w + p, T + 40 * h);
        l.fills = Edges(L, T + 20 * h + 1, L + 2 * w - 1, T + 30 * h - 1);
        l.chart = Edges(L, T + 30 * h + 2, L + 2 * w - 1, T + 40 * h + 3);
        return l;
    }
    l.priceHit = Edges(L + 2 * w, T, L + 2 * w + p, T + 40 * h + 3);
    const int y = int(std::floor(T + 20.0 * h * s + 1));
    const int height = int(std::floor(10.0 * h * s)) - 3;
    l.fills = Edges(L + 1, y, L + 2 * w - 1, y + height);
    l.chart = Edges(L + 1, y + height + 3, L + 2 * w - 1, y + 2 * height + 3);
    return l;
}

QRect RowRect(int r)
{
    // The later start does not move the row's end: row 10 runs from 201 to 220, and row 11 starts
    // at 220 as usual.
    const int top = T + r * h + (r == 10 || r == 20 || r == 30 ? 1 : 0);
    return Edges(L, top, R, T + (r + 1) * h);
}

int RowAt(int y, double scale)
{
    if (y < 0 || scale <= 0)
        return -1;
    const int r = int(std::floor(double(y) / (h * scale)));
    return r < 40 ? r : -1;
}

int PriceOfRow(const BookSnapshot& b, int r)
{
    // The ladder runs outwards from the middle: asks[0] is row 19 and bids[0] is row 20. A row of
    // -1 falls through to 0, so callers need not test for it.
    if (r >= 0 && r < 20)
        return b.asks[std::size_t(19 - r)].price;
    if (r >= 20 && r < 40)
        return b.bids[std::size_t(r - 20)].price;
    return 0;
}

int ClickPrice(const BookSnapshot& b, const Layout& l, QPoint at, double scale)
{
    const int r = RowAt(at.y(), scale);
    if (l.priceHit.contains(at))
        return std::max(0, PriceOfRow(b, r));
    if (!l.sideHit.contains(at))
        return 0;
    std::int64_t v = 0;
    switch (r) {
    case 0:
        v = b.quote.open;
        break;
    case 1:
        v = b.quote.high;
        break;
    case 2:
        v = b.quote.low;
        break;
    case 4:
        v = b.MasterInt(ov::tag::KPRC);
        break;
    case 5:
        v = b.MasterInt(ov::tag::UPLMTPRICE);
        break;
    case 6:
        v = b.MasterInt(ov::tag::DNLMTPRICE);
        break;
    default:
        break;
    }
    // The values are 64-bit; one that is not positive or does not fit an int counts as no price
    // instead of being cut.
    return v > 0 && v <= 2147483647 ? int(v) : 0;
}

int MenuPrice(const BookSnapshot& b, const Layout& l, QPoint at, double scale)
{
    if (!l.priceHit.contains(at))
        return 0;
    return std::max(0, PriceOfRow(b, RowAt(at.y(), scale)));
}

std::vector<ov::grid::MenuItem> BookMenu(const BookSnapshot& b, int price)
{
    const bool held = b.holding.has_value();
    const bool strategy = held && b.holding->strategyNo > 0;
    const bool holdLine = held && b.holding->holdPrice > 0;
    const int current = b.quote.price;
    const bool above = price > current, below = price < current;
    // True marks an item that does not apply; without a holding that is every command but the
    // alarm. For a strategy without a hold line and a current price of 10,000, a price of 10,100
    // bars the hold line and the stop, 9,900 bars the target, and 10,000 itself bars nothing.
    return {
        {kCmdAlarmPrice, u"알람가설정", false},
        {kCmdTargetPrice, u"목표가설정", !strategy || holdLine || below},
        {kCmdHoldPrice, u"보유가설정", !held || (!strategy && above) || (strategy && !holdLine && above)},
        {kCmdStopPrice, u"손절가설정", !strategy || holdLine || above},
        {0, u"", false},
        {kCmdStrategy, u"매매전략", !held},
    };
}

std::optional<std::u16string> DistanceText(int price, int basePrice)
{
    if (basePrice <= 0)
        return std::nullopt;
    return ov::FormatFixed2(double(price - basePrice) * 100.0 / double(basePrice), false) + u"％";
}

std::optional<Tip> TipAt(const BookSnapshot& b, const Layout& l, QPoint at, double scale)
{
    const int r = RowAt(at.y(), scale);
    if (l.priceHit.contains(at)) {
        const int price = PriceOfRow(b, r);
        if (price <= 0)
            return std::nullopt;
        auto text = DistanceText(price, b.basePrice);
        if (!text)
            return std::nullopt;
        return Tip{*text, QPoint(l.priceHit.x() + l.priceHit.width() - 30, at.y() + 2)};
    }
    if (l.sideHit.contains(at)) {
        std::int64_t v = 0;
        if (r == 0)
            v = b.quote.open;
        else if (r == 1)
            v = b.quote.high;
        else if (r == 2)
            v = b.quote.low;
        else if (r == 5)
            v = b.MasterInt(ov::tag::UPLMTPRICE);
        else if (r == 6)
            v = b.MasterInt(ov::tag::DNLMTPRICE);
        if (v <= 0 || v > 2147483647)
            return std::nullopt;
        auto text = DistanceText(int(v), b.basePrice);
        if (!text)
            return std::nullopt;
        // The row's top in client pixels: rows are h × s high in a squeezed pane.
        const int top = int(std::floor(r * h * scale));
        return Tip{*text, QPoint(l.sideHit.x() + l.sideHit.width() + 2, top + 1)};
    }
    return std::nullopt;
}

// The result is in design units: asks[0] is in row 19, whose top is 380, and gives 383; bids[0] is
// in row 20, which starts at 401, and gives 404.
int MarkerTop(const BookSnapshot& b, int price)
{
    if (price > b.bids[0].price) {
        for (int i = 0; i < 20; ++i)
            if (b.asks[std::size_t(i)].price == price)
                return RowRect(19 - i).top() + 3;
    } else {
        for (int i = 0; i < 20; ++i)
            if (b.bids[std::size_t(i)].price == price)
                return RowRect(20 + i).top() + 3;
    }
    return -100;
}

Markers MarkersOf(const BookSnapshot& b)
{
    Markers m;
    if (!b.holding || b.holding->strategyNo <= 0)
        return m;
    const CJanData& j = *b.holding;
    // The hold marker stands apart from the other two: they go once the target phase is over or
    // holdLineOnly is set, and it stays.
    m.hold = j.holdPrice >= 1;
    if (!j.IsTargetPhaseOver() && j.holdLineOnly == 0) {
        m.stop = j.stopPrice > 0;
        m.target = j.targetPrice > 0;
    }
    return m;
}

}  // namespace ovui::book
