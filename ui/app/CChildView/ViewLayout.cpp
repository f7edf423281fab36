#include "ui/app/CChildView/ViewLayout.h"

#include <algorithm>

namespace ovui {

ViewLayout ComputeViewLayout(int W, int H, double ratio)
{
    ViewLayout l;
    l.compact = H - 30 < 800;
    l.caption = {0, 0, W, 25};
    l.band = {0, 25, W, 59};
    l.header = {0, 25, 632, 59};
    l.categoryMenu = {667, 32, W - 50, 55};
    l.body = {0, 62, W, H - 25};
    l.statusBand = {0, H - 25, W, H};
    // A fixed 833-pixel ladder below y 62, or what the window leaves, made even.
    int bookBottom = 895;
    if (l.compact) {
        bookBottom = H - 30;
        if (bookBottom % 2 != 0)
            bookBottom -= 1;
    }
    l.orderBook = {0, 62, 349, bookBottom};
    const int entryBottom = l.compact ? 402 : 462;
    l.orderEntry = {352, 62, 632, entryBottom};
    l.chart = {352, entryBottom, 632, entryBottom + 200};
    l.material = {352, entryBottom + 200, 632, H - 25};
    if (ratio <= 0)
        ratio = 0.5;
    // The splitter keeps its bar's y over the range height: that y times the height must give
    // the y back, not one less where the quotient is not exact in binary.
    const int split = static_cast<int>((H - 87) * ratio + 1e-9);
    l.stockList = {635, 62, W, split};
    l.balance = {635, split + 3, W, H - 25};
    l.splitter = {635, split, W, split + 3};
    l.splitterRange = {635, 62, W, H - 25};
    l.logStrip = {349, H - 25, std::min(859, W), H};
    l.index = {0, H - 25, 349, H};
    l.sizeGrip = {W - 14, H - 14, W, H};
    l.stockButtons = {0, bookBottom, 349, H - 25};
    return l;
}

}  // namespace ovui
