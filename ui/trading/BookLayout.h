#pragma once
// The order book's geometry and what a point of it means, apart from the window: the fixed design
// area of 350 x 833 units squeezed vertically in a shorter window, the rows under the pointer, the
// price a click hands on, the menu of a price and the hover tip's text. Pure functions of a
// published book state; any thread.
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>

#include "common/ui/grid/GridActions.h"
#include "ui/trading/OrderBookModel.h"

namespace ovui::book {

inline constexpr int kDesignWidth = 350;
inline constexpr int kDesignHeight = 833;
inline constexpr int kQtyCol = 71;     // w
inline constexpr int kPriceCol = 62;   // p
inline constexpr int kRowHeight = 20;  // h

// The design's edges and columns by the short names the layout and the painter write their sums in
// (`using namespace book::design;`), and the rectangle between four edges.
namespace design {
inline constexpr int L = 0, T = 0, R = kDesignWidth, B = kDesignHeight;
inline constexpr int w = kQtyCol, p = kPriceCol, h = kRowHeight;

inline QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}
}  // namespace design

// The menu's commands (the main view handles them).
inline constexpr int kCmdAlarmPrice = 32800;
inline constexpr int kCmdTargetPrice = 32802;
inline constexpr int kCmdHoldPrice = 32804;
inline constexpr int kCmdStopPrice = 32806;
inline constexpr int kCmdStrategy = 32808;

// The vertical scale of a client height: at most 1.
double ScaleFor(int clientHeight);
// The painter's vertical factor: the viewport extent ⌊s × 100⌋ over 100.
double PaintFactor(double scale);

struct Layout {
    QRect priceHit, sideHit, expect, fills, chart;
};
// At creation (scale 1) and after a resize that changed the scale. The price hit area keeps the
// price column's width, so it never reaches the side panel's values.
Layout MakeLayout(double scale, bool resized);

// Design-unit rectangle of row r (0-39); rows 10, 20 and 30 start one unit lower.
QRect RowRect(int r);
// The ladder row under a client y: 0-39, or -1 below the ladder.
int RowAt(int y, double scale);
// The price shown in ladder row r (ask row 19 − r above, bid row r − 20 below); 0 for none.
int PriceOfRow(const BookSnapshot& b, int r);

// What a left click at a client point hands to the order entry: a ladder price, or from the side
// panel the open, high, low, base price or a limit; 0 for nothing.
int ClickPrice(const BookSnapshot& b, const Layout& l, QPoint at, double scale);
// The ladder price under a right click; 0 for none (no menu).
int MenuPrice(const BookSnapshot& b, const Layout& l, QPoint at, double scale);
// The book's strategy menu for a price, each item enabled as the holding allows.
std::vector<ov::grid::MenuItem> BookMenu(const BookSnapshot& b, int price);

// The hover tip at a client point: its text and where it goes (client coordinates); none hides it.
struct Tip {
    std::u16string text;
    QPoint at;
};
std::optional<Tip> TipAt(const BookSnapshot& b, const Layout& l, QPoint at, double scale);
// "%s％" of the distance from the base price; none when there is no base.
std::optional<std::u16string> DistanceText(int price, int basePrice);

// The top of a strategy marker for a price: the row showing it among the asks (above the best
// bid) or the bids, plus 3; −100 when no row shows it.
int MarkerTop(const BookSnapshot& b, int price);
// Which markers a holding shows.
struct Markers {
    bool stop = false, target = false, hold = false;
};
Markers MarkersOf(const BookSnapshot& b);

}  // namespace ovui::book
