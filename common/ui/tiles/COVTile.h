#pragma once
// The tile view of the stock-list pane: the hub's current category as rows of stock tiles in the
// chosen order. The tiles sit on a canvas beside a vertical and a horizontal scroll bar, which a
// CContentScroller keeps (disabled while the tiles fit); the bars and the wheel scroll the
// canvas in steps of 60 pixels. The view keeps every record of the category, in display order;
// tile windows exist only for the rows in view and a page above and below it, and follow the
// view as it scrolls (a category of thousands of stocks shows as quickly as one of a few
// hundred). Tile windows come from a pool: a new category hides and detaches every tile, and
// the rows in reach take them back, so switching categories creates no windows once the pool
// is big enough. The records arrive as snapshots (TileData) taken under the hub's lock.
#include <map>
#include <memory>
#include <vector>

#include "common/ui/CContentScroller.h"
#include "common/ui/COVScrollBar.h"
#include "common/ui/tiles/CSTKItem.h"

namespace ov::tiles {

class COVTile : public ovp::WidgetWindow {
public:
    COVTile(grid::GridHub& hub, QWidget* parent = nullptr);

    // Fills the view with the category's records, in the category's order.
    void Rebuild(const std::vector<std::shared_ptr<const TileData>>& records, ov::Category category);
    // Sorts and places the shown tiles.
    void LayoutTiles();
    // New snapshots of some stocks (their quotes changed): each record of one of them takes its
    // new snapshot, and its tile, if it has a window, repaints; the order stays. Returns the
    // records refreshed.
    int RefreshStocks(const std::map<std::u16string, std::shared_ptr<const TileData>, std::less<>>& records);

    int sortKey = 0;
    int sortDirection = 0;
    int tradingDate = 0;
    ovp::Hwnd mainView;
    ovp::Hwnd stockPane;

    ov::Category Category() const { return category_; }
    // Every record of the category in display order (null: an empty tile).
    const std::vector<std::shared_ptr<const TileData>>& Records() const { return records_; }
    // The tile windows: those of the records from FirstShown() on, in display order (the rows in
    // view and a page above and below it).
    const std::vector<CSTKItem*>& ShownTiles() const { return shown_; }
    int FirstShown() const { return first_; }
    int SpareCount() const { return static_cast<int>(spare_.size()); }
    int ContentHeight() const { return contentHeight_; }
    int ScrollY() const { return scroller_.yPos; }
    const CContentScroller& Scroller() const { return scroller_; }
    COVScrollBar& VerticalBar() { return *vbar_; }
    COVScrollBar& HorizontalBar() { return *hbar_; }
    // The area the tiles are placed in (the view less the two bars).
    QWidget& Canvas() { return *canvas_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    CSTKItem* NewTile();
    CSTKItem* TakeTile();
    void ReturnAllTiles();
    // Gives windows to the records whose rows are in view or within a page of it (from the pool,
    // or new), places them, and returns the others to the pool; sets the content's height.
    void PlaceWindows();
    friend class TileScrollWindow;
    // A bar's action as the scroller's request.
    void OnBarAction(Qt::Orientation which, int action);

    grid::GridHub& hub_;
    QWidget* canvas_;  // children: deleted with the view
    COVScrollBar* vbar_;
    COVScrollBar* hbar_;
    std::unique_ptr<ScrollWindow> scrollWindow_;
    CContentScroller scroller_;
    std::vector<std::shared_ptr<const TileData>> records_;  // display order
    std::vector<CSTKItem*> shown_;  // children of the canvas: the windows of records_[first_...]
    int first_ = 0;
    std::vector<CSTKItem*> spare_;
    ov::Category category_{};  // none until the first category arrives
    int contentWidth_ = 600;
    int contentHeight_ = 600;
    bool busy_ = false;
    int wheelRest_ = 0;  // a turn of the wheel not yet worth a notch
};

}  // namespace ov::tiles
