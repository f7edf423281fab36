#include "common/ui/tiles/COVTile.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace ov::tiles {

namespace {
const QColor kTileBack(218, 218, 218);
}  // namespace

// The canvas scrolled as any widget is; then the rows that came into reach get their windows.
class TileScrollWindow final : public ScrollWindow {
public:
    TileScrollWindow(COVTile& view, QWidget& canvas, QScrollBar& horizontal, QScrollBar& vertical)
        : view_(view), inner_(canvas, horizontal, vertical)
    {}
    QSize AvailableArea() const override { return inner_.AvailableArea(); }
    ScrollBarInfo Bar(Qt::Orientation which) const override { return inner_.Bar(which); }
    void SetBar(Qt::Orientation which, const ScrollBarInfo& info) override { inner_.SetBar(which, info); }
    void ScrollContent(int dx, int dy) override
    {
        inner_.ScrollContent(dx, dy);
        // While the view lays itself out it places the windows itself, once.
        if (!view_.busy_)
            view_.PlaceWindows();
    }
    int WheelLines() const override { return inner_.WheelLines(); }
    bool WheelScrollsPages() const override { return inner_.WheelScrollsPages(); }

private:
    COVTile& view_;
    WidgetScrollWindow inner_;
};

COVTile::COVTile(grid::GridHub& hub, QWidget* parent)
    : ovp::WidgetWindow({}, "COVTile", parent), hub_(hub), canvas_(new QWidget(this)),
      vbar_(new COVScrollBar(Qt::Vertical, this)), hbar_(new COVScrollBar(Qt::Horizontal, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas_->setAutoFillBackground(true);
    QPalette pal = canvas_->palette();
    pal.setColor(QPalette::Window, kTileBack);
    canvas_->setPalette(pal);
    scrollWindow_ = std::make_unique<TileScrollWindow>(*this, *canvas_, *hbar_, *vbar_);
    scroller_.window = scrollWindow_.get();
    for (COVScrollBar* bar : {vbar_, hbar_}) {
        bar->setSingleStep(CContentScroller::kLine);
        QObject::connect(bar, &QAbstractSlider::actionTriggered, this,
                         [this, bar](int action) { OnBarAction(bar->orientation(), action); });
    }
    resizeEvent(nullptr);
    // Ten empty tiles until the first category arrives.
    records_.resize(10);
    for (int i = 0; i < 10; ++i)
        spare_.push_back(NewTile());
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

CSTKItem* COVTile::NewTile()
{
    CSTKItem* tile = new CSTKItem(hub_, canvas_);
    tile->setGeometry(0, 0, kTileWidth, kTileHeight);
    tile->hide();
    return tile;
}

CSTKItem* COVTile::TakeTile()
{
    CSTKItem* tile;
    if (!spare_.empty()) {
        tile = spare_.front();
        spare_.erase(spare_.begin());
    } else {
        tile = NewTile();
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
    first_ = 0;
}

void COVTile::Rebuild(const std::vector<std::shared_ptr<const TileData>>& records, ov::Category category)
{
    category_ = category;
    // The tiles are taken, shown and placed here: the canvas repaints once, at the end, instead
    // of once for each of them.
    canvas_->setUpdatesEnabled(false);
    busy_ = true;
    ReturnAllTiles();
    scroller_.Reset();
    busy_ = false;
    // Each record goes in front of the ones before it; the sort then puts them in order.
    records_.assign(records.rbegin(), records.rend());
    LayoutTiles();
    canvas_->setUpdatesEnabled(true);
}

int COVTile::RefreshStocks(const std::map<std::u16string, std::shared_ptr<const TileData>, std::less<>>& records)
{
    int refreshed = 0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (!records_[i])
            continue;
        const auto it = records.find(records_[i]->shcode);
        if (it == records.end() || !it->second)
            continue;
        records_[i] = it->second;
        const std::size_t k = i - static_cast<std::size_t>(first_);
        if (i >= static_cast<std::size_t>(first_) && k < shown_.size())
            shown_[k]->SetStock(it->second);
        ++refreshed;
    }
    return refreshed;
}

void COVTile::LayoutTiles()
{
    if (busy_)
        return;
    busy_ = true;
    if (category_ == category::kMaterial && sortKey <= 0) {
        // The header tiles sort by registration date, newest first, from now on.
        sortKey = 5;
        sortDirection = 1;
    }
    std::vector<const TileData*> data;
    data.reserve(records_.size());
    for (const auto& r : records_)
        data.push_back(r.get());
    std::vector<std::shared_ptr<const TileData>> ordered;
    ordered.reserve(records_.size());
    for (int i : TileOrder(data, sortKey, sortDirection))
        ordered.push_back(records_[static_cast<std::size_t>(i)]);
    records_ = std::move(ordered);
    contentWidth_ = canvas_->width();
    PlaceWindows();
    // The bars: the content's height below the last row, its width less the margins.
    scroller_.contentHeight = contentHeight_ + 20;
    scroller_.contentWidth = contentWidth_ - 10;
    const int x = scroller_.xPos, y = scroller_.yPos;
    scroller_.Update();
    // The content got shorter than the place it was scrolled to: the view moved back.
    if (scroller_.xPos != x || scroller_.yPos != y)
        PlaceWindows();
    canvas_->update();
    busy_ = false;
}

void COVTile::PlaceWindows()
{
    const int h = category_ == category::kMaterial ? kHeaderTileHeight : kTileHeight;
    const std::vector<Box> cells = PlaceTiles(static_cast<int>(records_.size()), contentWidth_, h, scroller_.xPos,
                                              scroller_.yPos, &contentHeight_);
    // The rows that reach into the view or a page above or below it.
    const int reach = std::max(canvas_->height(), h);
    int first = 0;
    while (first < static_cast<int>(cells.size()) && cells[static_cast<std::size_t>(first)].bottom <= -reach)
        ++first;
    int last = first;
    while (last < static_cast<int>(cells.size()) &&
           cells[static_cast<std::size_t>(last)].top < canvas_->height() + reach)
        ++last;
    // A record still in reach keeps its window (a tile under the cursor stays its stock's).
    std::vector<CSTKItem*> windows(static_cast<std::size_t>(last - first), nullptr);
    std::vector<CSTKItem*> freed;
    for (std::size_t k = 0; k < shown_.size(); ++k) {
        const int i = first_ + static_cast<int>(k);
        if (i >= first && i < last)
            windows[static_cast<std::size_t>(i - first)] = shown_[k];
        else
            freed.push_back(shown_[k]);
    }
    const int headerMode = category_ == category::kMaterial ? 1 : 0;
    for (int i = first; i < last; ++i) {
        CSTKItem*& tile = windows[static_cast<std::size_t>(i - first)];
        if (!tile) {
            if (!freed.empty()) {
                tile = freed.back();
                freed.pop_back();
            } else {
                tile = TakeTile();
            }
        }
        const std::shared_ptr<const TileData>& record = records_[static_cast<std::size_t>(i)];
        tile->category = category_;
        tile->tradingDate = tradingDate;
        if (tile->Data() != record.get() || tile->headerMode != headerMode) {
            tile->headerMode = headerMode;
            tile->SetStock(record);
        }
        const Box& c = cells[static_cast<std::size_t>(i)];
        tile->setGeometry(c.left, c.top, c.Width(), c.Height());
    }
    for (CSTKItem* tile : freed) {
        tile->hide();
        tile->SetStock(nullptr);
        spare_.push_back(tile);
    }
    shown_ = std::move(windows);
    first_ = first;
}

void COVTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kTileBack);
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

void COVTile::showEvent(QShowEvent*)
{
    // Sized while hidden: the rows in reach are known only now.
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
