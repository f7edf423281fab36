#pragma once
// A stock tile's content apart from its window: the areas of a tile of a given size, the
// snapshot of the hub's record that a tile paints from, the price under a y, the bar under an x,
// the strip's values, and the texts of the information line and the bar box.
//
// A tile never reads the hub's record while the hub's worker may replace it: the hub (or whoever
// fills the tile) copies what the tile shows into a TileData under its own lock and hands the
// copy over whole. Every division by a price range, a volume or a bar count is guarded: a flat
// or empty series draws nothing and looks nothing up.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/charts/TICK.h"
#include "common/records/CPKT.h"
#include "common/records/StockSnapshot.h"

namespace ov {
class COVData;
}

namespace ov::tiles {

// A rectangle by its edges, inclusive of left/top, as the areas are given: (left, top, right,
// bottom).
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const Box&, const Box&) = default;
};

struct TileAreas {
    Box tile, strip, chart, priceBox, volumeBox, info, pricePlot, volumePlot;
    friend bool operator==(const TileAreas&, const TileAreas&) = default;
};
// The areas of a W x H tile; header mode moves everything but the strip and the information
// area 20 px down.
TileAreas LayoutTile(int width, int height, bool headerMode);

// What a tile shows of one record, copied under the hub's lock: the record's snapshot and its
// series in view.
struct TileData : StockSnapshot {
    // The series' bars in view, newest first (index 0), with the scale and the bar just before
    // the view.
    std::vector<TICK> bars;  // indexes 0 .. view end - 1 of the series
    std::optional<TICK> beforeView;
    int barCount = 0;  // bars in the series
    int viewStart = 0;
    int maxPrice = 0;
    int minPrice = 0;
    std::int64_t maxVolume = 0;

    // Under the hub's lock: runs the record's checks and copies what the tile shows.
    static TileData From(COVData& record);
};

// The bar pitch for a plot width and a number of bars in view; `previous` when there are none.
int BarPitch(int plotWidth, int barsInView, int previous);
// Price at y in the price plot, "1,234"; empty without bars or with a flat scale.
std::u16string PriceAtY(const TileData& d, const Box& pricePlot, int y);
// Index (into d.bars) of the bar under x; none without bars, with 60 bars or more, or past them.
std::optional<int> BarAtX(const TileData& d, const Box& pricePlot, int pitch, int x);

// The strip: the numbers of the list, first one for the rightmost cell; cell i's alpha is its
// number clamped to 0..255.
std::vector<int> StripNumbers(std::u16string_view pxrYmd);
int StripAlpha(int number);
// Cell width of a strip over a tile area `tileWidth` wide; cell i (0 leftmost) starts at
// 2 + i * (w + 1).
int StripCellWidth(int tileWidth);
// The cell under x, counted from the right (0 the rightmost), at least 0.
int StripCellAt(int x, int tileWidth);

// The information line's sign mark ("↑", "▲", "↓", "▼" or empty); its colour is the sign's in
// ov::colors::kTexts.
std::u16string SignMark(int sign);
// "name(code)" and "price mark change rate％".
std::u16string NameLine(const TileData& d);
std::u16string PriceLine(const CPKT& q);
// The bar box: date, open, high, low, close (each with its change against the bar's previous
// close) and volume, one per line.
std::u16string BarBoxText(const TICK& bar);

// --- the tile view ------------------------------------------------------------------------------

inline constexpr int kTileWidth = 145;
inline constexpr int kTileHeight = 170;
inline constexpr int kHeaderTileHeight = 190;  // category::kMaterial: tiles in header mode

// Where the tiles go in a client area whose right edge is `clientRight`: rows of 145 x h cells
// from (5, 5) less the scroll positions, 8 px apart in a row and 10 px between rows; a new row
// starts when the next cell's right edge would pass the client's; a client 145 px wide or
// narrower stacks every tile. `contentHeight` gets the scroll position plus the bottom of the
// next free cell.
std::vector<Box> PlaceTiles(int count, int clientRight, int cellHeight, int scrollX, int scrollY, int* contentHeight);

// The display order of the tiles (indexes into `tiles`, null for a tile without a record) by a
// sort key: 0 or below the order of entry (direction 1 ascending), 1 the name, 2 the ratio, 3 the
// change rate, 4 the volume, 5 the registration date (direction 1 descending, 0 ascending);
// above 5 the order stays. Equal keys keep the earlier tile first; tiles without a key (no
// record; no quote for 3 and 4) come after all the others, in their order.
std::vector<int> TileOrder(const std::vector<const TileData*>& tiles, int sortKey, int sortDirection);

}  // namespace ov::tiles
