#include "common/ui/tiles/COVTile.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace ov::tiles {

namespace {
const QColor kBack(218, 218, 218);
}  // namespace

COVTile::COVTile(grid::GridHub& hub, QWidget* parent)
    : ovp::WidgetWindow({}, "COVTile", parent), hub_(hub), canvas_(new QWidget(this)),
      vbar_(new COVScrollBar(Qt::Vertical, this)), hbar_(new COVScrollBar(Qt::Horizontal, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas_->setAutoFillBackground(true);
    QPalette pal = canvas_->palette();
    pal.setColor(QPalette::Window, kBack);
    canvas_->setPalette(pal);
    scrollWindow_ = std::make_unique<WidgetScrollWindow>(*canvas_, *hbar_, *vbar_);
    scroller_.window = scrollWindow_.get();
    for (COVScrollBar* bar : {vbar_, hbar_}) {
        bar->setSingleStep(CContentScroller::kLine);
        QObject::connect(bar, &QAbstractSlider::actionTriggered, this,
                         [this, bar](int action) { OnBarAction(bar->orientation(), action); });
    }
    resizeEvent(nullptr);
    // Ten empty tiles until the first category arrives.
    for (int i = 0; i < 10; ++i)
        shown_.push_back(TakeTile());
    LayoutTiles();
}

void COVTile::OnBarAction(Qt::Orientation which, int action)
{
    QScrollBar& bar = which == Qt::Vertical ? static_cast<QScrollBar&>(*vbar_) : *hbar_;
    int code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = CContentScroller::SB_LINEUP;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = CContentScroller::SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = CContentScroller::SB_PAGEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = CContentScroller::SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderMove:
        code = CContentScroller::SB_THUMBTRACK;
        break;
    default:
        // To the top or the bottom: the scroller takes no such request; the bar stays put.
        bar.setSliderPosition(which == Qt::Vertical ? scroller_.yPos : scroller_.xPos);
        return;
    }
    scroller_.Scroll(which, code, bar.sliderPosition());
    // The bar shows where the scroller stopped (it clamps to the content).
    bar.setSliderPosition(which == Qt::Vertical ? scroller_.yPos : scroller_.xPos);
}

CSTKItem* COVTile::TakeTile()
{
    CSTKItem* tile;
    if (!spare_.empty()) {
        tile = spare_.front();
        spare_.erase(spare_.begin());
    } else {
        tile = new CSTKItem(hub_, canvas_);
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
    // Thousands of tiles are taken, shown and placed here: the canvas repaints once, at the end,
    // instead of once for each of them.
    canvas_->setUpdatesEnabled(false);
    ReturnAllTiles();
    scroller_.Reset();
    std::vector<CSTKItem*> taken;
    taken.reserve(records.size());
    for (const auto& record : records) {
        CSTKItem* tile = TakeTile();
        tile->headerMode = category == kHeaderCategory ? 1 : 0;
        tile->category = category;
        tile->tradingDate = tradingDate;
        tile->SetStock(record);
        taken.push_back(tile);
    }
    // Each record goes in front of the ones before it; the sort then puts them in order.
    shown_.assign(taken.rbegin(), taken.rend());
    LayoutTiles();
    canvas_->setUpdatesEnabled(true);
}

int COVTile::RefreshStocks(const std::map<std::u16string, std::shared_ptr<const TileData>, std::less<>>& records)
{
    int refreshed = 0;
    for (CSTKItem* tile : shown_) {
        if (!tile->Data())
            continue;
        if (const auto it = records.find(tile->Data()->shcode); it != records.end() && it->second) {
            tile->SetStock(it->second);
            ++refreshed;
        }
    }
    return refreshed;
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
    contentWidth_ = canvas_->width();
    const std::vector<Box> cells =
        PlaceTiles(static_cast<int>(shown_.size()), contentWidth_, h, scroller_.xPos, scroller_.yPos, &contentHeight_);
    for (std::size_t i = 0; i < shown_.size(); ++i)
        shown_[i]->setGeometry(cells[i].left, cells[i].top, cells[i].Width(), cells[i].Height());
    // The bars: the content's height below the last row, its width less the margins.
    scroller_.contentHeight = contentHeight_ + 20;
    scroller_.contentWidth = contentWidth_ - 10;
    scroller_.Update();
    canvas_->update();
    busy_ = false;
}

void COVTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBack);
}

void COVTile::resizeEvent(QResizeEvent*)
{
    // Both bars always show (disabled while the tiles fit); the canvas takes the rest.
    const int bw = vbar_->sizeHint().width();
    const int bh = hbar_->sizeHint().height();
    const int w = std::max(0, width() - bw);
    const int h = std::max(0, height() - bh);
    canvas_->setGeometry(0, 0, w, h);
    vbar_->setGeometry(w, 0, bw, h);
    hbar_->setGeometry(0, h, w, bh);
    if (isVisible())
        LayoutTiles();
}

void COVTile::wheelEvent(QWheelEvent* event)
{
    // The scroller moves at least a line for any turn; touchpads send many small turns, which add
    // up here to whole notches of 120 first.
    wheelRest_ += event->angleDelta().y();
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    if (notches != 0)
        scroller_.Wheel(notches * 120);
    event->accept();
}

void COVTile::mousePressEvent(QMouseEvent*)
{
    // The wheel reaches the view that was clicked.
    setFocus(Qt::MouseFocusReason);
}

}  // namespace ov::tiles
