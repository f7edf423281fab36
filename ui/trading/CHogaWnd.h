#pragma once
// The order-book pane of the main view: one stock's ladder of 20 asks over 20 bids with its side
// panel (open, high, low, base price, limits, the holding's strategy prices, PER / PBR / ROE), the
// expected-auction block, the footer with both sides' totals and the after-hours line, the latest
// trades and the mini chart. A left click hands a price to the order entry, a right click on a
// price opens the strategy menu, whose commands go to the main view; hovering a price shows its
// distance from the base price.
//
// Threads: OnPacket runs on the main view's worker and only changes the model, which publishes a
// copy and asks the window for a repaint by a posted message; everything else, painting included,
// runs on the GUI thread and reads the latest copy. The window takes a new copy and repaints at
// most once a frame (kFrameMs): a burst of packets between two frames costs one paint, and that
// paint covers only the rows and cells whose look differs from the copy shown before.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QFont>
#include <QPixmap>
#include <QRegion>
#include <QTransform>

#include "common/ui/PaintCache.h"
#include "common/ui/TextCache.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/tiles/CTipWnd.h"
#include "platform/window/WidgetWindow.h"
#include "ui/core/app/FramePacer.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/trading/BookLayout.h"
#include "ui/trading/OrderBookModel.h"

namespace ovui {

class WindowSeams;

class CHogaWnd : public ovp::WidgetWindow, public OrderBookSlot {
public:
    static constexpr ovp::UINT_PTR kTipTimer = 15454;
    static constexpr int kFillsId = 101;
    static constexpr int kTipId = 102;
    static constexpr int kChartId = 103;
    static constexpr int kFrameMs = FramePacer::kFrameMs;

    // The mini chart is the seams' BookMiniChart child when `seams` is given, else an empty frame.
    explicit CHogaWnd(OrderBookHub& hub, const WindowSeams* seams = nullptr, QWidget* parent = nullptr);
    ~CHogaWnd() override;

    // Any thread (the view's worker): the feed of the shown stock.
    void OnPacket(const ov::Packet& packet) override { model_.OnPacket(packet); }
    // GUI thread: the holding record of the shown stock, a copy (none: no holding).
    void SetHolding(std::optional<CJanData> holding) override { model_.SetHolding(std::move(holding)); }
    std::shared_ptr<const OrderBookState> State() const override { return model_.State(); }
    OrderBookModel& Model() { return model_; }
    // The copy the window shows (GUI thread).
    const std::shared_ptr<const BookSnapshot>& Shown() const { return shown_; }

    // Where a clicked price goes (the order entry's SetPrice).
    std::function<void(int price)> setPrice;
    // The owner of the menu's commands (the main view): WM_COMMAND with the command id.
    ovp::Hwnd mainView;
    // Runs the menu at a screen point and returns the chosen command, 0 for none; a plain Qt menu
    // unless a test or the program sets another.
    std::function<int(const std::vector<ov::grid::MenuItem>&, QPoint)> menuRunner;

    // The child at the mini chart's place; it takes the samples when it is a MiniChartSlot.
    void SetMiniChart(std::unique_ptr<QWidget> chart);
    QWidget* MiniChart() const { return miniChart_; }
    ov::grid::COVListCtrl& FillsList() { return *fillsList_; }
    ov::tiles::CTipWnd& TipWindow() { return *tipWnd_; }
    double Scale() const { return scale_; }
    const book::Layout& CurrentLayout() const { return layout_; }
    // Paints done since the last call (tests and the benchmark).
    int TakePaints() { return std::exchange(paints_, 0); }
    // The hover check of the timer at a client point (tests call it directly).
    void CheckHover(QPoint at);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void TakeSnapshot();
    // The pointer rests on the ladder's rows: the rows keep their prices (their quantities and the
    // rest of the book follow the market), so a click lands on the price it was aimed at.
    bool PointerOnLadder() const;
    // `now` with its rows put back at the prices `shown` has under the pointer.
    static std::shared_ptr<const BookSnapshot> HeldAtShownPrices(const BookSnapshot& now, const BookSnapshot& shown);
    // The parts of the book whose look differs between two copies, in the book's own (unscaled)
    // coordinates; everything when the stock or what every row depends on changed.
    QRegion Changed(const BookSnapshot& was, const BookSnapshot& now) const;
    // The book's unscaled coordinates to the window's and back (the book shrinks to a short pane).
    QTransform Scaling() const;
    // `region` mapped by `by` to whole pixels.
    static QRegion Mapped(const QRegion& region, const QTransform& by);
    // Whether the paint under way covers `box` (unscaled): what it does not cover is not drawn.
    bool Painting(const QRect& box) const { return painting_.intersects(box); }
    void PlaceChildren();
    void DrawBook(QPainter& g, const BookSnapshot& b);
    void DrawAskRow(QPainter& g, const BookSnapshot& b, int i);
    void DrawBidRow(QPainter& g, const BookSnapshot& b, int i);
    // A ladder row's price, quantity and change (or time) with their right edges.
    void DrawLevel(QPainter& g, const BookSnapshot& b, const ov::HOGA& level, const QRect& row, int priceRight,
                   int qtyRight, int changeRight, bool faded, bool timeInPriceFont);
    void DrawSideLabels(QPainter& g);
    void DrawSideValues(QPainter& g, const BookSnapshot& b);
    void DrawOpenHighLow(QPainter& g, const BookSnapshot& b);
    void DrawFooter(QPainter& g, const BookSnapshot& b);
    void DrawGrid(QPainter& g);
    void DrawExpectedBlock(QPainter& g, const BookSnapshot& b);
    void DrawStrategyMarkers(QPainter& g, const BookSnapshot& b);

    OrderBookModel model_;
    std::shared_ptr<const BookSnapshot> shown_;
    std::shared_ptr<const std::vector<ov::grid::RowPtr>> shownFills_;
    std::atomic<bool> repaintPosted_{false};
    FramePacer frames_{[this] { TakeSnapshot(); }};  // a new copy, at most once a frame
    // What the worker left for the mini chart until the GUI thread takes it.
    std::mutex chartLock_;
    std::vector<std::array<std::int64_t, 3>> pendingSamples_;
    std::vector<ov::Packet> pendingPxr_;
    book::Layout layout_;
    double scale_ = 1.0;
    QPoint pointer_{-1, -1};   // the pointer over the window, (-1, -1) when it is elsewhere
    bool ladderHeld_ = false;  // the rows stay at their prices until the pointer leaves the ladder
    QFont font9_, font8_, fontPrice_;
    // The book's texts laid out once and drawn again from here while unchanged.
    ov::TextCache texts_;
    ov::PaintCache paint_;
    QPixmap stopMark_, holdMark_, targetMark_;
    bool marksLoaded_ = false;
    int stopMarkY_ = 0, targetMarkY_ = 1, holdMarkY_ = 0;
    ov::grid::COVListCtrl* fillsList_ = nullptr;
    ov::tiles::CTipWnd* tipWnd_ = nullptr;
    QWidget* miniChart_ = nullptr;
    int paints_ = 0;
    QRegion painting_;  // what the pass of the paint under way covers, unscaled
};

}  // namespace ovui
