#pragma once
// The main view's rectangles from its client size and the splitter's ratio: the layout table of
// the trading screen. Pure; any thread.
namespace ovui {

struct ViewRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

struct ViewLayout {
    bool compact = false;  // H - 30 below 800
    ViewRect caption, band, header, categoryMenu, body, statusBand;
    ViewRect orderBook, orderEntry, chart, material, stockList, balance;
    ViewRect logStrip, index, sizeGrip, stockButtons;
    ViewRect splitterRange;  // where the splitter bar may move
    ViewRect splitter;       // the bar itself: 3 pixels under the stock list
};

// `ratio` is the splitter's; 0 or below (unset) counts as 0.5.
ViewLayout ComputeViewLayout(int width, int height, double ratio);

// The right edge of the stock-header text: the header is drawn clipped left of it.
inline constexpr int kHeaderClipRight = 486;

}  // namespace ovui
