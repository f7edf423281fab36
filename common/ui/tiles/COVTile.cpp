#include "common/ui/tiles/COVTile.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace ov::tiles {

COVTile::COVTile(grid::GridHub& hub, QWidget* parent) : ovp::WidgetWindow({}, "COVTile", parent), hub_(hub)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Ten empty tiles until the first category arrives.
    for (int i = 0; i < 10; ++i)
        shown_.push_back(TakeTile());
    LayoutTiles();
}

CSTKItem* COVTile::TakeTile()
{
    CSTKItem* tile;
    if (!spare_.empty()) {
        tile = spare_.front();
        spare_.erase(spare_.begin());
    } else {
        tile = new CSTKItem(hub_, this);
        tile->setGeometry(0, 0, kTileWidth, kTileHeight);
    }
    tile->mainView = mainView;
    tile->stockPane = stockPane;
    tile->show();
    return tile;
}

void COVTile::ReturnAllTiles()
{
    for (CSTKItem* tile : shown_) {
        tile->hide();
        tile->SetStock(nullptr);
        spare_.push_back(tile);
    }
    shown_.clear();
}

void COVTile::Rebuild(const std::vector<std::shared_ptr<const TileData>>& records, int category)
{
    category_ = category;
    ReturnAllTiles();
    scrollY_ = 0;
    for (const auto& record : records) {
        CSTKItem* tile = TakeTile();
        tile->headerMode = category == kHeaderCategory ? 1 : 0;
        tile->category = category;
        tile->tradingDate = tradingDate;
        tile->SetStock(record);
        // Each record goes in front; the sort then puts them in order.
        shown_.insert(shown_.begin(), tile);
    }
    LayoutTiles();
}

void COVTile::LayoutTiles()
{
    if (busy_)
        return;
    busy_ = true;
    int h = kTileHeight;
    if (category_ == kHeaderCategory) {
        h = kHeaderTileHeight;
        if (sortKey <= 0) {
            // The header tiles sort by registration date, newest first, from now on.
            sortKey = 5;
            sortDirection = 1;
        }
    }
    std::vector<const TileData*> data;
    for (CSTKItem* t : shown_)
        data.push_back(t->Data());
    std::vector<CSTKItem*> ordered;
    for (int i : TileOrder(data, sortKey, sortDirection))
        ordered.push_back(shown_[i]);
    shown_ = std::move(ordered);
    const std::vector<Box> cells =
        PlaceTiles(static_cast<int>(shown_.size()), width(), h, 0, scrollY_, &contentHeight_);
    for (std::size_t i = 0; i < shown_.size(); ++i)
        shown_[i]->setGeometry(cells[i].left, cells[i].top, cells[i].Width(), cells[i].Height());
    update();
    busy_ = false;
}

void COVTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(218, 218, 218));
}

void COVTile::resizeEvent(QResizeEvent*)
{
    LayoutTiles();
}

void COVTile::wheelEvent(QWheelEvent* event)
{
    const int maxScroll = std::max(0, contentHeight_ + 20 - height());
    scrollY_ = std::clamp(scrollY_ - event->angleDelta().y() / 2, 0, maxScroll);
    LayoutTiles();
}

void COVTile::mousePressEvent(QMouseEvent*)
{
    // The wheel reaches the view that was clicked.
    setFocus(Qt::MouseFocusReason);
}

}  // namespace ov::tiles
