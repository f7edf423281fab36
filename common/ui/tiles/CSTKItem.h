#pragma once
#include <QRegion>
// A stock tile: a mini daily chart (bars, volume, the 5- and 20-day averages, the record's
// reference prices as labelled lines), the ten-cell strip, the name, code and price line, and in
// header mode the record's SOC text and registration date. It paints from a snapshot of the
// hub's record (TileData) handed over whole, so the hub's worker may replace the record at any
// time. A left click selects the stock at the main view by its code's master packet; in the
// alarm-list category a click into the price box also suggests that price as an alarm price,
// with the stock's code (never a pointer to the record). A double click is that click once and a
// double-click notice to the stock-list pane. A right click opens the category's context menu
// for the stock. Resting over a strip cell puts the cell's number in the tile's
// tooltip, which shows after a second. The hover's 100-ms tick runs only while the cursor is over
// the tile (an idle view of thousands of tiles ticks nowhere).
#include <array>
#include <functional>
#include <memory>

#include <QFont>
#include <QPixmap>

#include "common/link/WindowMessages.h"
#include "common/ui/CMyLine.h"
#include "common/ui/CToolTipCtrl.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/tiles/CTipWnd.h"
#include "common/ui/tiles/TileModel.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"

namespace ov::tiles {

// The alarm price suggested by a click into the chart of the alarm list.
struct AlarmPriceSuggestion {
    std::u16string code;
    int price = 0;
};
using UmSetAlarmPrice = ovp::OwnedMessage<ov::link::UM_SET_ALARM_PRICE, AlarmPriceSuggestion>;

// A double click on a tile, to the stock-list pane (the list's double-click notice, as the grid
// gives its parent): the stock's code. The click before it did the click's actions once (the
// stock selected, the alarm price suggested); the double click does not repeat them.
struct TileDoubleClick {
    std::u16string code;
};
inline constexpr ovp::UINT UM_TILE_DOUBLE_CLICK = ovp::WM_APP + 0x21B;
using UmTileDoubleClick = ovp::OwnedMessage<UM_TILE_DOUBLE_CLICK, TileDoubleClick>;

inline constexpr ovp::UINT_PTR kHoverTimer = 12545;

class CSTKItem : public ovp::WidgetWindow {
public:
    CSTKItem(grid::GridHub& hub, QWidget* parent = nullptr);
    ~CSTKItem() override;

    // The record shown (null: an empty tile).
    void SetStock(std::shared_ptr<const TileData> data);
    const TileData* Data() const { return data_.get(); }

    int headerMode = 0;
    ov::Category category{};  // the hub's current category
    int tradingDate = 0;      // YYYYMMDD: a registration date in its month is red
    ovp::Hwnd mainView;       // gets UM_SELECT_STOCK
    ovp::Hwnd stockPane;      // gets UM_SET_ALARM_PRICE and UM_TILE_DOUBLE_CLICK

    // What a right click shows (the category's pop-up of menu 368); the chosen command goes to
    // the main view. A plain Qt menu by default; tests put their own.
    std::function<int(int popup, const std::vector<grid::MenuItem>& items, QPoint globalPos)> menuRunner;

    const TileAreas& Areas() const { return areas_; }
    // The hover's parts (for the tests).
    const QWidget& GuideLine() const;
    const CTipWnd& PriceTip() const;
    const CTipWnd& InfoTip() const;
    int Pitch() const { return pitch_; }
    const CToolTipCtrl& ToolTip() const;
    int HoveredCell() const { return hoveredCell_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;

private:
    void MakeHoverParts();
    void OnHoverTick();
    void ArmHover();
    void DisarmHover();
    void HideHover();
    void Relayout();
    // The parts of the tile whose look differs between two records of its stock; all of it when
    // the stock, the scale or the layout of the bars changed.
    QRegion Changed(const TileData& was, const TileData& now) const;
    void DrawChart(class QPainter& p);
    void DrawStrip(QPainter& p);
    void DrawInfo(QPainter& p, const QRegion& painting);
    void DrawHeader(QPainter& p);
    void ShowStripValue(int cell);

    grid::GridHub& hub_;
    std::shared_ptr<const TileData> data_;
    TileAreas areas_;
    int pitch_ = 0;
    // The hover's parts, made on the first hover (MakeHoverParts).
    CMyLine* guide_ = nullptr;  // a child once created
    CTipWnd* priceTip_ = nullptr;
    std::unique_ptr<CTipWnd> infoTip_;  // a tool window of its own
    CToolTipCtrl* tips_ = nullptr;      // one tool, id 0, over the whole tile
    std::array<int, 10> stripValues_{};
    int hoveredCell_ = -1;
    QPoint cursor_{-1, -1};
    QPoint lastPoint_{-1, -1};
    bool inside_ = false;
    bool hoverArmed_ = false;  // timer kHoverTimer runs
    QFont labelFont_;          // the reference prices' labels: 8-point Arial
    QFont textFont_;           // the name, price and header lines: 9-point 굴림
    QPixmap deviationMark_;
    QPixmap ratioMark_;
};

}  // namespace ov::tiles
