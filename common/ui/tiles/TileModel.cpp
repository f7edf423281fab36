/*
 * Turns one stock record into what a tile paints: a set of rectangles, a copied snapshot of quote
 * and bars, and finished texts. TileData::From is the step that touches the shared record; the
 * lookups and text builders work from the values passed to them and keep no state. The pitch and
 * the plot box given to BarAtX must belong to the same layout, or the bar found is not the one
 * under the pointer. PlaceTiles and TileOrder arrange whole tiles, the first by position, the
 * second by index.
 */
#include "common/ui/tiles/TileModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "common/charts/CChartSeries.h"
#include "common/numbers/NumberText.h"
#include "common/records/COVData.h"

namespace ov::tiles {

namespace {

std::u16string Ascii(const char* s)
{
    std::u16string out;
    while (*s)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s++)));
    return out;
}

// "%.2f" of the change against the previous close in percent, and "%".
std::u16string ChangePct(int value, int prevClose)
{
    // The cast comes before the subtraction, so nothing here is computed in integers: 10500
    // against 10000 gives +5.00%. A previous close of 0 gives +0.00%.
    const double pct = prevClose != 0 ? (static_cast<double>(value) - prevClose) * 100.0 / prevClose : 0.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.2f%%", pct);
    return Ascii(buf);
}

}  // namespace

TileAreas LayoutTile(int width, int height, bool headerMode)
{
    const int t = headerMode ? 20 : 0;
    const int r = width - 1;
    TileAreas a;
    // A 145 x 170 tile without header has its price box end at 88, the volume box run from 89 to
    // 112, the information area from 113 to 158 and the strip from 159 to 170.
    a.tile = {0, t, r, height};
    a.strip = {0, height - 11, r, height};
    a.chart = {0, t, r, height - 58};
    // Dividing by 10 first makes the box height a multiple of 8 px; the volume box takes whatever
    // the rounding leaves.
    a.priceBox = {0, t, r, t + ((height - 58 - t) / 10) * 8};
    a.volumeBox = {0, a.priceBox.bottom + 1, r, height - 58};
    a.info = {0, height - 57, r, height - 12};
    a.pricePlot = {a.priceBox.left + 4, a.priceBox.top + 10, a.priceBox.right - 4, a.priceBox.bottom - 1};
    a.volumePlot = {a.volumeBox.left + 4, a.volumeBox.top + 2, a.volumeBox.right - 4, a.volumeBox.bottom - 1};
    return a;
}

TileData TileData::From(COVData& record)
{
    TileData d;
    static_cast<StockSnapshot&>(d) = record.Snapshot();
    if (CChartSeries* s = record.series.get()) {
        // Held until the scale is copied, so that bars, view and scale belong to the same state of
        // the series.
        std::lock_guard hold(*s);
        d.barCount = s->GetTickCount();
        const int end = std::min(s->viewEnd, d.barCount);
        if (s->maxPrice == 0 && d.barCount > 0)
            s->SetViewRange(end, s->viewStart);  // the scale of a series nobody has shown yet
        d.viewStart = s->viewStart;
        // Copying starts at 0 and not at viewStart, so that an index into bars is also an index
        // into the series; BarAtX relies on this.
        for (int i = 0; i < end; ++i)
            if (const TICK* t = s->GetTickAt(i))
                d.bars.push_back(*t);
            else
                break;
        // The bar just older than the oldest shown one; the oldest bar itself when all are shown.
        if (d.barCount > 0)
            if (const TICK* t = s->GetTickAt(std::min(end, d.barCount - 1)))
                d.beforeView = *t;
        d.maxPrice = s->maxPrice;
        d.minPrice = s->minPrice;
        d.maxVolume = s->maxVolume;
    }
    return d;
}

int BarPitch(int plotWidth, int barsInView, int previous)
{
    if (barsInView <= 0)
        return previous;
    // Cut to whole pixels: 136 px over 20 bars give 6. More bars than pixels give 0, which BarAtX
    // refuses before it divides.
    return static_cast<int>(static_cast<double>(plotWidth) / barsInView);
}

std::u16string PriceAtY(const TileData& d, const Box& plot, int y)
{
    if (d.barCount < 1 || plot.Height() <= 0)
        return {};
    // 64 bits keep the product of range and pixel offset from overflowing. With prices 1000 to
    // 1200 over 100 px, 25 px below the top gives 1200 - 200 * 25 / 100 = 1150.
    const std::int64_t range = static_cast<std::int64_t>(d.maxPrice) - d.minPrice;
    const std::int64_t price = d.maxPrice - range * (y - plot.top) / plot.Height();
    return FormatNumberWithCommas(price, true);
}

std::optional<int> BarAtX(const TileData& d, const Box& plot, int pitch, int x)
{
    const int viewEnd = static_cast<int>(d.bars.size());
    if (d.barCount <= 0 || d.barCount >= 60 || pitch <= 0 || viewEnd <= 0)
        return std::nullopt;
    // The oldest bar in view stands at the left edge. With 20 bars and a pitch of 6, 13 px from
    // the left gives 19 - 2 = 17.
    const int index = viewEnd - 1 - (x - plot.left) / pitch;
    if (index < d.viewStart || index >= viewEnd)
        return std::nullopt;
    return index;
}

std::vector<int> StripNumbers(std::u16string_view text)
{
    std::vector<int> v;
    if (text.empty())
        return v;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(u',', from);
        // Without a further comma the length is still huge, and substr cuts it to the rest of the
        // text. A trailing comma adds one more, empty piece.
        v.push_back(static_cast<int>(ParseInt64(text.substr(from, comma - from))));
        if (comma == std::u16string_view::npos)
            break;
        from = comma + 1;
    }
    return v;
}

int StripAlpha(int number)
{
    return std::clamp(number, 0, 255);
}

int StripCellWidth(int tileWidth)
{
    return (tileWidth - 10) / 10;
}

int StripCellAt(int x, int tileWidth)
{
    // For a width of 145 the cells repeat every 14 px: x = 30 gives 9 - 2 = 7. At x = 144 the
    // result would be -1, so it is raised to 0.
    return std::max(0, 9 - x / (StripCellWidth(tileWidth) + 1));
}

std::u16string SignMark(int sign)
{
    switch (sign) {
    case 1:
        return u"↑";
    case 2:
        return u"▲";
    case 4:
        return u"↓";
    case 5:
        return u"▼";
    default:
        return {};
    }
}

std::u16string NameLine(const TileData& d)
{
    return d.hname + u"(" + d.shcode + u")";
}

std::u16string PriceLine(const CPKT& q)
{
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.2f", q.changeRate);
    return FormatNumberWithCommas(q.price, true) + u" " + SignMark(q.sign) + u" " +
           FormatNumberWithCommas(q.change, true) + u" " + Ascii(rate) + u"％";
}

std::u16string BarBoxText(const TICK& bar)
{
    const std::u16string date = Ascii(std::to_string(bar.date).c_str());
    std::u16string dated = date;
    // Only an eight-digit date is split, 20240105 into 2024/01/05; any other length is shown as it
    // is, which keeps substr within the text.
    if (date.size() == 8)
        dated = date.substr(0, 4) + u"/" + date.substr(4, 2) + u"/" + date.substr(6, 2);
    auto line = [&](const char16_t* label, int v) {
        return std::u16string(label) + u" : " + FormatNumberWithCommas(v, true) + u" (" + ChangePct(v, bar.prevClose) +
               u")\n";
    };
    return u"날짜 : " + dated + u"\n" + line(u"시가", bar.open) + line(u"고가", bar.high) + line(u"저가", bar.low) +
           line(u"종가", bar.close) + u"거래량 : " + FormatNumberWithCommas(bar.volume, true) + u"\n";
}

std::vector<Box> PlaceTiles(int count, int clientRight, int cellHeight, int scrollX, int scrollY, int* contentHeight)
{
    std::vector<Box> cells;
    int x0 = 5 - scrollX;
    int y0 = 5 - scrollY;
    for (int i = 0; i < count; ++i) {
        cells.push_back(Box{x0, y0, x0 + kTileWidth, y0 + cellHeight});
        const int x1 = x0 + kTileWidth;
        const int y1 = y0 + cellHeight;
        if (clientRight > kTileWidth && x1 + kTileWidth <= clientRight) {
            x0 = x1 + 8;
        } else {
            if (clientRight > kTileWidth)
                x0 = 5;
            y0 = y1 + 10;
        }
    }
    // y0 already has scrollY taken off, so adding it back makes the height independent of the
    // scroll position.
    if (contentHeight)
        *contentHeight = scrollY + y0 + cellHeight;
    return cells;
}

namespace {

bool HasKey(const TileData* t, int key)
{
    // Precedes reads the quote for keys 3 and 4 without checking it, so tiles must pass this test
    // first.
    return t && ((key != 3 && key != 4) || t->quote.has_value());
}

// True when a comes before b by the key.
bool Precedes(const TileData& a, const TileData& b, int key, int direction)
{
    // The comparisons below are strict, so equal keys never precede each other and TileOrder keeps
    // them in input order.
    const bool down = direction == 1;
    switch (key) {
    case 1:
        return down ? a.hname > b.hname : a.hname < b.hname;
    case 2:
        return down ? a.ratio > b.ratio : a.ratio < b.ratio;
    case 3:
        return down ? a.quote->changeRate > b.quote->changeRate : a.quote->changeRate < b.quote->changeRate;
    case 4:
        return down ? a.quote->volume > b.quote->volume : a.quote->volume < b.quote->volume;
    case 5:
        return down ? a.regdt > b.regdt : a.regdt < b.regdt;
    default:  // the order of entry, ascending with direction 1
        return down ? a.order < b.order : a.order > b.order;
    }
}

}  // namespace

std::vector<int> TileOrder(const std::vector<const TileData*>& tiles, int sortKey, int sortDirection)
{
    std::vector<int> keyed, keyless;
    if (sortKey > 5) {
        for (int i = 0; i < static_cast<int>(tiles.size()); ++i)
            keyed.push_back(i);
        return keyed;
    }
    const int key = std::max(sortKey, 0);
    for (int i = 0; i < static_cast<int>(tiles.size()); ++i) {
        if (!HasKey(tiles[i], key)) {
            keyless.push_back(i);
            continue;
        }
        // Before the first tile it precedes; after every tile with a key otherwise.
        auto at = std::find_if(keyed.begin(), keyed.end(),
                               [&](int j) { return Precedes(*tiles[i], *tiles[j], key, sortDirection); });
        // Volumes 30, 50, 30 with key 4 and direction 1 grow as [0], [1, 0], [1, 0, 2].
        keyed.insert(at, i);
    }
    keyed.insert(keyed.end(), keyless.begin(), keyless.end());
    return keyed;
}

}  // namespace ov::tiles
