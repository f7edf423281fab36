#include "ui/trading/CHogaWnd.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CommaText.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/MarketColors.h"
#include "common/ui/grid/GridColumns.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"
#include "platform/window/TypedMessage.h"
#include "ui/core/slots/MiniChartSlot.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/trading/BookResources.h"

namespace ovui {
namespace {

using namespace book;
using namespace book::design;

// The model's change, posted once until the window took it.
using BookChanged = ovp::ValueMessage<ovp::WM_APP + 0x3A1>;

const QColor kPaneBack(222, 222, 222);
const QColor kBidRow(255, 236, 230), kBidRowFaded(248, 240, 237);
const QColor kBidCell(253, 216, 207), kBidCellFar(239, 224, 221);
const QColor kBidBar(235, 213, 215), kBidBarFaded(232, 223, 222);
const QColor kAskRow(238, 249, 255), kAskRowFaded(243, 247, 250);
const QColor kAskCell(215, 235, 246), kAskCellFar(224, 232, 235);
const QColor kAskBar(204, 216, 232), kAskBarFaded(217, 227, 233);
const QColor kAbove(207, 0, 0), kAboveFaded(212, 148, 155);
const QColor kBelow(0, 0, 184), kBelowFaded(141, 143, 207);
const QColor kEven(50, 50, 50), kEvenPriceFaded(128, 128, 128), kQtyFaded(147, 155, 165);
const QColor kTime(128, 128, 128), kTimeFaded(147, 155, 165);
const QColor kSideEven(248, 248, 248), kSideOdd(Qt::white);
const QColor kFooter(218, 218, 218);
const QColor kExpect(195, 244, 174);
const QColor kTipBack(255, 248, 222);

// Right-aligned text whose cell ends at `right` (exclusive) within row rectangle `row`.
void TextRight(ov::TextCache& texts, QPainter& g, int left, int right, const QRect& row, const QString& text)
{
    texts.Draw(g, Edges(left, row.top(), right, row.bottom() + 1),
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

QColor PriceColor(int price, int base, bool faded)
{
    if (price > base)
        return faded ? kAboveFaded : kAbove;
    if (price < base)
        return faded ? kBelowFaded : kBelow;
    return faded ? kEvenPriceFaded : kEven;
}

// The bar's width for a quantity: its share of the largest level's, over the inner width.
int BarWidth(int qty, int maxQty)
{
    const int inner = 2 * w - 2;
    return int(std::min<std::int64_t>(inner, std::int64_t(qty) * inner / maxQty));
}

}  // namespace

CHogaWnd::CHogaWnd(OrderBookHub& hub, const WindowSeams* seams, QWidget* parent)
    : WidgetWindow({}, "CHogaWnd", parent), model_(hub), shown_(model_.Snapshot()), layout_(MakeLayout(1.0, false)),
      font9_(ovp::MakeFont(QStringLiteral("돋움"), 9)), font8_(ovp::MakeFont(QStringLiteral("돋움"), 8)),
      fontPrice_(ovp::MakeFont(QStringLiteral("돋움"), 9, 600))
{
    fontPrice_.setPixelSize(12);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);  // where the pointer rests decides whether the ladder may move
    menuRunner = [](const std::vector<ov::grid::MenuItem>& items, QPoint at) {
        return ov::grid::RunPopupMenu(2, items, at);
    };

    // The trades: a list without header of price and quantity.
    fillsList_ = new ov::grid::COVListCtrl(hub, ov::grid::LayoutFolders({}, {}), this);
    fillsList_->Model().kind = ov::grid::kKindFill;
    fillsList_->SetHeaderVisible(false);
    fillsList_->Model().DefineColumns(
        {ov::grid::MakeColumnPacket(u"PRC", w - 10, 0, 0, 0), ov::grid::MakeColumnPacket(u"QTY", w - 10, 1, 0, 0)});
    fillsList_->setFont(font9_);

    // The tip floats over everything and never takes the focus.
    tipWnd_ = new ov::tiles::CTipWnd(nullptr);
    tipWnd_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    tipWnd_->setAttribute(Qt::WA_ShowWithoutActivating);
    tipWnd_->backColor = kTipBack;
    tipWnd_->textColor = Qt::black;
    tipWnd_->margin = 3;
    tipWnd_->resize(45, 15);

    if (seams) {
        SetMiniChart(seams->Make(ChildKind::BookMiniChart, nullptr));
    } else {
        auto chart = std::make_unique<QWidget>();
        chart->setAutoFillBackground(true);
        chart->setPalette(QPalette(Qt::white));
        SetMiniChart(std::move(chart));
    }

    // The worker's packets reach the window as one posted request until the window took it.
    model_.changed = [this, self = handle()] {
        if (!repaintPosted_.exchange(true))
            ovp::Post<BookChanged>(self, 0, 0);
    };
    // The mini chart is a window: its calls wait for the GUI thread, in arrival order.
    model_.sample = [this](int time, std::int64_t ask, std::int64_t bid) {
        std::lock_guard l(chartLock_);
        pendingSamples_.push_back({time, ask, bid});
    };
    model_.pxrData = [this](const ov::Packet& p) {
        {
            std::lock_guard l(chartLock_);
            pendingSamples_.clear();  // the day's samples come first
            pendingPxr_.push_back(p);
        }
        model_.changed();
    };
    resize(kDesignWidth, kDesignHeight);
    PlaceChildren();
    SetTimer(kTipTimer, 100);
}

CHogaWnd::~CHogaWnd()
{
    model_.changed = nullptr;
    model_.sample = nullptr;
    model_.pxrData = nullptr;
    delete tipWnd_;
}

void CHogaWnd::SetMiniChart(std::unique_ptr<QWidget> chart)
{
    delete miniChart_;
    miniChart_ = chart.release();
    miniChart_->setParent(this);
    miniChart_->setGeometry(layout_.chart);
    miniChart_->show();
}

void CHogaWnd::PlaceChildren()
{
    fillsList_->setGeometry(layout_.fills);
    if (miniChart_)
        miniChart_->setGeometry(layout_.chart);
}

void CHogaWnd::resizeEvent(QResizeEvent*)
{
    const double s = ScaleFor(height());
    if (s == 1.0 && scale_ == 1.0)
        return;
    layout_ = MakeLayout(s, true);
    scale_ = s;
    PlaceChildren();
}

ovp::LRESULT CHogaWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<BookChanged>([this](ovp::WPARAM, ovp::LPARAM) {
            repaintPosted_ = false;
            frames_.Request();
        })
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     // Not while a menu is open (the book's own, from a right click): the tip at
                     // the pointer would stand over its first entry.
                     if (id == kTipTimer && isVisible() && window()->isActiveWindow() &&
                         !QApplication::activePopupWidget())
                         CheckHover(mapFromGlobal(QCursor::pos()));
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void CHogaWnd::TakeSnapshot()
{
    std::vector<std::array<std::int64_t, 3>> samples;
    std::vector<ov::Packet> pxr;
    {
        std::lock_guard l(chartLock_);
        samples.swap(pendingSamples_);
        pxr.swap(pendingPxr_);
    }
    if (auto* chart = dynamic_cast<MiniChartSlot*>(miniChart_)) {
        for (const ov::Packet& p : pxr)
            chart->OnPxrPacket(p);
        for (const auto& s : samples)
            chart->AddSample(int(s[0]), s[1], s[2]);
    }
    auto s = model_.Snapshot();
    const auto rowsMoved = [&] {
        for (std::size_t i = 0; i < BookSnapshot::kRows; ++i)
            if (s->asks[i].price != shown_->asks[i].price || s->bids[i].price != shown_->bids[i].price)
                return true;
        return false;
    };
    ladderHeld_ = s->code == shown_->code && PointerOnLadder() && rowsMoved();
    if (ladderHeld_)
        s = HeldAtShownPrices(*s, *shown_);
    if (s->code != shown_->code)
        stopMarkY_ = targetMarkY_ = holdMarkY_ = 0;
    if (s->fills != shownFills_) {
        shownFills_ = s->fills;
        fillsList_->SetRows(shownFills_ ? *shownFills_ : std::vector<ov::grid::RowPtr>{}, false);
    }
    const QRegion changed = Changed(*shown_, *s);
    shown_ = std::move(s);
    if (changed.isEmpty())
        return;
    // Whole pixels of the window around each unscaled part.
    update(Mapped(changed, Scaling()));
}

std::shared_ptr<const BookSnapshot> CHogaWnd::HeldAtShownPrices(const BookSnapshot& now, const BookSnapshot& shown)
{
    // Everything but the rows' prices follows the market (quote, totals, fills, time); each row
    // shows what rests at its own price now, or nothing when that price left its side of the book.
    auto held = std::make_shared<BookSnapshot>(now);
    const auto levelAt = [](const std::array<ov::HOGA, BookSnapshot::kRows>& side, const ov::HOGA& row) {
        for (const ov::HOGA& level : side)
            if (level.price == row.price && row.price > 0)
                return level;
        ov::HOGA empty;
        empty.price = row.price;
        return empty;
    };
    for (std::size_t i = 0; i < BookSnapshot::kRows; ++i) {
        held->asks[i] = levelAt(now.asks, shown.asks[i]);
        held->bids[i] = levelAt(now.bids, shown.bids[i]);
    }
    held->askCount = shown.askCount;
    held->bidCount = shown.bidCount;
    return held;
}

QTransform CHogaWnd::Scaling() const
{
    return height() < kDesignHeight ? QTransform::fromScale(1.0, PaintFactor(scale_)) : QTransform();
}

QRegion CHogaWnd::Mapped(const QRegion& region, const QTransform& by)
{
    // A pixel wider where the scale rounds; unscaled, a part is its own pixels and its neighbours
    // are not drawn again.
    const int round = by.isIdentity() ? 0 : 1;
    QRegion out;
    for (const QRect& r : region)
        out += by.mapRect(QRectF(r)).toAlignedRect().adjusted(0, -round, 0, round);
    return out;
}

namespace {
// The footer's lines: the first from the ladder's bottom edge, the second to the pane's.
constexpr int kFooterTop = T + 40 * h + 5;
QRect FooterLine(int n)
{
    return n == 1 ? Edges(L, T + 40 * h, R, kFooterTop + 15) : Edges(L, kFooterTop + 15, R, B);
}

// How ladder row i differs between two copies: its price cell takes its look from the price and
// the marks it takes from the quote (the current price's font, the day's high and low), which a
// bid row's time takes too; its quantities' part from the side's quantity, its change or time,
// and its bar.
enum class RowChange { None, Quantities, Whole };

// The time a level shows at 1-based row `row` when it shows no change. Every level update stamps
// its time on all ten levels it carries, and the near rows show none: compared as text, a level
// whose time moved but whose shown cell did not is left as it stands.
std::u16string TimeShown(ov::HOGA level, int row, std::u16string_view today)
{
    level.row = row;
    return level.FormatTime(today);
}

RowChange RowDiffers(const BookSnapshot& a, const BookSnapshot& b, const ov::HOGA& x, const ov::HOGA& y, bool ask,
                     int row)
{
    if (x.price != y.price || (x.price == a.quote.price) != (y.price == b.quote.price) ||
        (x.price == a.quote.high) != (y.price == b.quote.high) || (x.price == a.quote.low) != (y.price == b.quote.low))
        return RowChange::Whole;
    const int qx = ask ? x.qty2 : x.qty, qy = ask ? y.qty2 : y.qty;
    auto bar = [](const BookSnapshot& s, int qty) { return qty != 0 && s.maxQty > 0 ? BarWidth(qty, s.maxQty) : 0; };
    if (qx != qy || x.qtyChange != y.qtyChange || bar(a, qx) != bar(b, qy))
        return RowChange::Quantities;
    // Both copies are of the same day (Changed compares it first).
    const bool sameTime =
        x.qtyChange != 0 || x.time == y.time || TimeShown(x, row, a.todayText) == TimeShown(y, row, b.todayText);
    return sameTime ? RowChange::None : RowChange::Quantities;
}

// The part of the ladder row right of the price cell where a strategy's mark stands (its top at
// `top`, none when negative): the bid row's quantities or the ask row's side cells, both drawn
// again under the mark.
QRect MarkPlace(int top)
{
    if (top < 0)
        return {};
    const QRect row = RowRect(RowAt(top, 1.0));
    return Edges(L + 2 * w + p + 1, row.top(), R, row.bottom() + 1);
}

bool SameHolding(const std::optional<CJanData>& a, const std::optional<CJanData>& b)
{
    auto strategy = [](const std::optional<CJanData>& j) { return j && j->strategyNo > 0; };
    if (!strategy(a) && !strategy(b))
        return true;
    return strategy(a) && strategy(b) && a->strategyNo == b->strategyNo && a->targetPrice == b->targetPrice &&
           a->stopPrice == b->stopPrice && a->holdPrice == b->holdPrice && a->holdLineOnly == b->holdLineOnly &&
           a->IsTargetPhaseOver() == b->IsTargetPhaseOver();
}
}  // namespace

QRegion CHogaWnd::Changed(const BookSnapshot& a, const BookSnapshot& b) const
{
    const QRect all = Edges(L, T, R, B);
    // What every row and the side panel take their look from; the strategy's marks stand over
    // the rows at their prices' places.
    if (&a == &b)
        return {};
    if (a.code != b.code || a.todayText != b.todayText || a.basePrice != b.basePrice ||
        a.Expecting() != b.Expecting() || a.ykText != b.ykText || a.master != b.master ||
        !SameHolding(a.holding, b.holding))
        return all;
    QRegion out;
    for (std::size_t i = 0; i < BookSnapshot::kRows; ++i) {
        const int shownRow = int(i) + 1;
        // An ask row draws left of the side panel, its quantities left of the price cell; a bid
        // row right of its quantities' edge, its quantities right of the price cell.
        if (const RowChange c = RowDiffers(a, b, a.asks[i], b.asks[i], true, shownRow); c != RowChange::None) {
            const QRect row = RowRect(19 - int(i));
            out += Edges(L, row.top(), c == RowChange::Whole ? L + 2 * w + p + 1 : L + 2 * w, row.bottom() + 1);
        }
        if (const RowChange c = RowDiffers(a, b, a.bids[i], b.bids[i], false, shownRow); c != RowChange::None) {
            const QRect row = RowRect(20 + int(i));
            out += Edges(c == RowChange::Whole ? L + 2 * w : L + 2 * w + p + 1, row.top(), R, row.bottom() + 1);
        }
    }
    // A strategy's marks stand at their prices' rows (the holding's prices are the same here): a
    // mark whose row moved is drawn away from where it stood and at its new place.
    if (b.holding && b.holding->strategyNo > 0) {
        const Markers m = MarkersOf(b);
        const std::pair<bool, int> marks[] = {
            {m.stop, b.holding->stopPrice}, {m.target, b.holding->targetPrice}, {m.hold, b.holding->holdPrice}};
        for (const auto& [shown, price] : marks) {
            const int was = MarkerTop(a, price), now = MarkerTop(b, price);
            if (shown && was != now)
                out += QRegion(MarkPlace(was)) + MarkPlace(now);
        }
    }
    // The day's open, high and low in the side panel.
    if (a.quote.open != b.quote.open || a.quote.high != b.quote.high || a.quote.low != b.quote.low)
        out += Edges(R - 2 * w, RowRect(0).top(), R, RowRect(2).bottom() + 1);
    // The footer's first line (both sides' totals and their changes, the time) moves with every
    // trade, its second (the after-hours line) seldom: each is repainted on its own.
    if (a.askTotalChange != b.askTotalChange || a.bidTotalChange != b.bidTotalChange || a.quote.stot != b.quote.stot ||
        a.quote.btot != b.quote.btot || a.timeText != b.timeText)
        out += FooterLine(1);
    if (a.ahBidQty != b.ahBidQty || a.ahAskQty != b.ahAskQty || a.ahBidChange != b.ahBidChange ||
        a.ahAskChange != b.ahAskChange)
        out += FooterLine(2);
    return out;
}

void CHogaWnd::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        const int price = ClickPrice(*shown_, layout_, at, scale_);
        if (price > 0 && setPrice)
            setPrice(price);
    } else if (e->button() == Qt::RightButton) {
        const int price = MenuPrice(*shown_, layout_, at, scale_);
        if (price > 0) {
            model_.SetClickedPrice(price);
            // The distance tip at the pointer would stand over the menu's first entry.
            tipWnd_->SetTipText({});
            const int command = menuRunner ? menuRunner(BookMenu(*shown_, price), e->globalPosition().toPoint()) : 0;
            if (command > 0 && mainView)
                ovp::PostMessage(mainView, ov::WM_COMMAND, ovp::WPARAM(command), 0);
        }
    }
    WidgetWindow::mousePressEvent(e);
}

bool CHogaWnd::PointerOnLadder() const
{
    return pointer_.x() >= L && pointer_.x() <= R && RowAt(pointer_.y(), scale_) >= 0;
}

void CHogaWnd::mouseMoveEvent(QMouseEvent* e)
{
    pointer_ = e->position().toPoint();
    if (ladderHeld_ && !PointerOnLadder())
        TakeSnapshot();
    WidgetWindow::mouseMoveEvent(e);
}

void CHogaWnd::leaveEvent(QEvent* e)
{
    pointer_ = {-1, -1};
    if (ladderHeld_)
        TakeSnapshot();
    WidgetWindow::leaveEvent(e);
}

void CHogaWnd::CheckHover(QPoint at)
{
    const auto tip = TipAt(*shown_, layout_, at, scale_);
    if (!tip) {
        tipWnd_->SetTipText({});
        return;
    }
    const QString text = ovp::ToQString(tip->text);
    if (text == tipWnd_->Text() && tipWnd_->isVisible())
        return;
    tipWnd_->setGeometry(QRect(mapToGlobal(tip->at), QSize(60, 17)));
    tipWnd_->SetTipText(text);
}

void CHogaWnd::paintEvent(QPaintEvent* e)
{
    ++paints_;
    QPainter g(this);
    paint_.Begin();
    const QTransform scaling = Scaling(), unscaling = scaling.inverted();
    // A pass for each rectangle of the region, clipped to it: clipped to one rectangle, the painter
    // fills and draws glyphs on its fast paths; clipped to a region of several it goes through
    // spans, which made a fill of the book's rows cost about twice as much. The rectangles do not
    // overlap, so no pixel is drawn twice.
    for (const QRect& r : e->region()) {
        g.resetTransform();
        g.setClipRect(r);
        g.setTransform(scaling);
        // The part this pass covers, unscaled.
        painting_ = Mapped(QRegion(r), unscaling);
        DrawBook(g, *shown_);
    }
}

namespace {
// The pane's grey shows only where no row, side cell or footer paints its own background: the
// grid's lines, the gaps under them and under the children, the footer's top edge. Filling the
// whole pane first and every row over it again was the book's largest fill.
const QRegion& BareBack()
{
    static const QRegion back = [] {
        QRegion out(Edges(L, T, R, B));
        for (int r = 0; r < 40; ++r) {
            const QRect row = RowRect(r);
            // The price cell of either side, the ask quantities or the side cell, the bid quantities.
            out -= Edges(L + 2 * w + 1, row.top(), L + 2 * w + p, row.bottom() + 1);
            out -= r < 20 ? Edges(L, row.top(), L + 2 * w, row.bottom() + 1) : QRect();
            out -= Edges(L + 2 * w + p + 1, row.top(), R, row.bottom() + 1);
        }
        return out - Edges(L, kFooterTop, R, B);
    }();
    return back;
}
}  // namespace

void CHogaWnd::DrawBook(QPainter& g, const BookSnapshot& b)
{
    // What lies outside the paint's region is left as it stands: only the rows and cells whose
    // copy changed are drawn again.
    for (const QRect& r : BareBack())
        if (Painting(r))
            g.fillRect(r, kPaneBack);
    for (int i = 0; i < 20; ++i)
        if (Painting(RowRect(20 + i)))
            DrawBidRow(g, b, i);
    for (int i = 0; i < 20; ++i)
        if (Painting(RowRect(19 - i)))
            DrawAskRow(g, b, i);
    const QRect side = Edges(R - 2 * w, T, R, RowRect(19).bottom() + 1);
    if (Painting(Edges(L + 2 * w + p + 1, T, R, RowRect(19).bottom() + 1))) {
        DrawSideLabels(g);
        DrawSideValues(g, b);
    }
    if (Painting(Edges(L, T + 40 * h, R, B)))
        DrawFooter(g, b);
    DrawGrid(g);
    if (Painting(side)) {
        DrawExpectedBlock(g, b);
        DrawOpenHighLow(g, b);
    }
    DrawStrategyMarkers(g, b);
}

void CHogaWnd::DrawLevel(QPainter& g, const BookSnapshot& b, const ov::HOGA& level, const QRect& row, int priceRight,
                         int qtyRight, int changeRight, bool faded, bool timeInPriceFont)
{
    const QRect cell = Edges(L + 2 * w + 1, row.top(), L + 2 * w + p, row.bottom() + 1);
    const QFont& priceFont = level.price == b.quote.price ? fontPrice_ : font9_;
    // The price cell and the quantities' part each only when the paint covers it (a level whose
    // quantities alone changed leaves its price as it stands).
    if (Painting(Edges(L + 2 * w, row.top(), L + 2 * w + p + 1, row.bottom() + 1))) {
        paint_.SetFont(g, priceFont);
        // The day's high and low stand out as a coloured cell on either side.
        if (level.price == b.quote.high || level.price == b.quote.low) {
            g.fillRect(cell, level.price == b.quote.high ? ov::colors::kRise : ov::colors::kFall);
            paint_.SetPen(g, Qt::white);
        } else {
            paint_.SetPen(g, PriceColor(level.price, b.basePrice, faded));
        }
        TextRight(texts_, g, L + 2 * w, priceRight, row, ov::Commas(level.price, true));
    }
    if (!Painting(
            Edges(std::min(qtyRight, changeRight) - w, row.top(), std::max(qtyRight, changeRight), row.bottom() + 1)))
        return;
    paint_.SetFont(g, font9_);
    paint_.SetPen(g, faded ? kQtyFaded : kEven);
    TextRight(texts_, g, qtyRight - w, qtyRight, row, ov::Commas(level.qty + level.qty2, true));
    if (level.qtyChange == 0) {
        paint_.SetFont(g, timeInPriceFont ? priceFont : font8_);
        paint_.SetPen(g, faded ? kTimeFaded : kTime);
        TextRight(texts_, g, changeRight - w, changeRight, row, ovp::ToQString(level.FormatTime(b.todayText)));
    } else {
        paint_.SetPen(g, ov::colors::SignColor(ov::colors::MoveOf(level.qtyChange)));
        TextRight(texts_, g, changeRight - w, changeRight, row, ov::Commas(level.qtyChange, true));
    }
}

void CHogaWnd::DrawAskRow(QPainter& g, const BookSnapshot& b, int i)
{
    const QRect row = RowRect(19 - i);
    const bool faded = b.Expecting() && i >= 3;
    g.fillRect(Edges(L, row.top(), L + 2 * w, row.bottom() + 1), faded ? kAskRowFaded : kAskRow);
    const QRect cell = Edges(L + 2 * w + 1, row.top(), L + 2 * w + p, row.bottom() + 1);
    g.fillRect(cell, i < 10 ? kAskCell : kAskCellFar);
    ov::HOGA level = b.asks[std::size_t(i)];
    if (level.price == 0)
        return;
    level.row = i + 1;
    level.qty = 0;  // an ask row shows its ask quantity
    const QRect inner = cell.adjusted(1, 1, -1, -1);
    if (level.qty2 != 0 && b.maxQty > 0)
        g.fillRect(
            Edges(L + 2 * w - 1 - BarWidth(level.qty2, b.maxQty), inner.top(), L + 2 * w - 1, inner.bottom() + 1),
            faded ? kAskBarFaded : kAskBar);
    const int priceRight = inner.right() + 1 - 2;
    DrawLevel(g, b, level, row, priceRight, priceRight - p, priceRight - p - w, faded, false);
}

void CHogaWnd::DrawBidRow(QPainter& g, const BookSnapshot& b, int i)
{
    const QRect row = RowRect(20 + i);
    const bool faded = b.Expecting() && i >= 3;
    g.fillRect(Edges(L + 2 * w + p + 1, row.top(), R, row.bottom() + 1), faded ? kBidRowFaded : kBidRow);
    const QRect cell = Edges(L + 2 * w + 1, row.top(), L + 2 * w + p, row.bottom() + 1);
    g.fillRect(cell, i < 10 ? kBidCell : kBidCellFar);
    ov::HOGA level = b.bids[std::size_t(i)];
    if (level.price == 0)
        return;
    level.row = i + 1;
    level.qty2 = 0;  // a bid row shows its bid quantity
    const QRect inner = cell.adjusted(1, 1, -1, -1);
    if (level.qty != 0 && b.maxQty > 0) {
        const int left = inner.left() + p + 1;
        g.fillRect(Edges(left, inner.top(), left + BarWidth(level.qty, b.maxQty), inner.bottom() + 1),
                   faded ? kBidBarFaded : kBidBar);
    }
    const int priceRight = inner.left() + p - 4;
    // The time of a bid row is in the row's price font.
    DrawLevel(g, b, level, row, priceRight, priceRight + w, priceRight + 2 * w, faded, true);
}

void CHogaWnd::DrawSideLabels(QPainter& g)
{
    static const char16_t* const kLabels[20] = {u"시가", u"고가", u"저가", nullptr,   u"기준가", u"상한가", u"하한가",
                                                nullptr, nullptr, nullptr, u"목표가", u"손절가", u"보유가", nullptr,
                                                nullptr, nullptr, nullptr, u"PER",    u"PBR",    u"ROE"};
    paint_.SetFont(g, font9_);
    paint_.SetPen(g, Qt::black);
    for (int r = 0; r < 20; ++r) {
        const QRect row = RowRect(r);
        const QRect cells = Edges(L + 2 * w + p + 1, row.top(), R, row.bottom() + 1);
        if (!Painting(cells))
            continue;
        g.fillRect(cells, r % 2 == 0 ? kSideEven : kSideOdd);
        if (kLabels[r])
            texts_.Draw(g, Edges(R - 50, row.top(), R, row.bottom() + 1),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromUtf16(kLabels[r]));
    }
}

namespace {
// A value cell of the side panel (R − 2w to R − 60) on its own background, when the paint under
// way (`painting`, unscaled) covers it.
void SideValue(ov::TextCache& texts, ov::PaintCache& paint, const QRegion& painting, QPainter& g, int r,
               const QColor& back, const QColor& colour, const QString& text)
{
    const QRect row = RowRect(r);
    const QRect cell = Edges(R - 2 * w, row.top(), R - 60, row.bottom() + 1);
    if (!painting.intersects(cell))
        return;
    g.fillRect(cell, back);
    paint.SetPen(g, colour);
    texts.Draw(g, cell, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

bool MasterShown(const BookSnapshot& b)
{
    return b.master && b.master->GetTag(ov::tag::SHCODE) == b.code;
}
}  // namespace

void CHogaWnd::DrawSideValues(QPainter& g, const BookSnapshot& b)
{
    if (!MasterShown(b))
        return;
    paint_.SetFont(g, font9_);
    SideValue(texts_, paint_, painting_, g, 4, Qt::white, kEven, ov::Commas(b.MasterInt(ov::tag::KPRC), true));
    SideValue(texts_, paint_, painting_, g, 5, kSideEven, ov::colors::kRise,
              ov::Commas(b.MasterInt(ov::tag::UPLMTPRICE), true));
    SideValue(texts_, paint_, painting_, g, 6, Qt::white, ov::colors::kFall,
              ov::Commas(b.MasterInt(ov::tag::DNLMTPRICE), true));
    if (b.holding && b.holding->strategyNo > 0) {
        const CJanData& j = *b.holding;
        if (j.IsTargetPhaseOver() || j.holdLineOnly == 1) {
            SideValue(texts_, paint_, painting_, g, 10, Qt::white, kEven, QStringLiteral("- "));
            SideValue(texts_, paint_, painting_, g, 11, Qt::white, kEven, QStringLiteral("- "));
        } else {
            if (j.targetPrice > 0)
                SideValue(texts_, paint_, painting_, g, 10, Qt::white, kEven, ov::Commas(j.targetPrice, true));
            if (j.stopPrice > 0)
                SideValue(texts_, paint_, painting_, g, 11, Qt::white, kEven, ov::Commas(j.stopPrice, true));
        }
        if (j.holdPrice > 0)
            SideValue(texts_, paint_, painting_, g, 12, Qt::white, kEven, ov::Commas(j.holdPrice, true));
    }
    SideValue(texts_, paint_, painting_, g, 17, Qt::white, kEven, ovp::ToQString(b.MasterText(ov::tag::PER)));
    SideValue(texts_, paint_, painting_, g, 18, kSideEven, kEven, ovp::ToQString(b.MasterText(ov::tag::PBR)));
    SideValue(texts_, paint_, painting_, g, 19, Qt::white, kEven, ovp::ToQString(b.MasterText(ov::tag::ROE)));
}

void CHogaWnd::DrawOpenHighLow(QPainter& g, const BookSnapshot& b)
{
    if (!MasterShown(b))
        return;
    paint_.SetFont(g, font9_);
    const std::int64_t base = b.MasterInt(ov::tag::KPRC);
    const int values[3] = {b.quote.open, b.quote.high, b.quote.low};
    for (int r = 0; r < 3; ++r) {
        const QColor colour = ov::colors::SignColor(ov::colors::MoveOf(values[r] - base));
        SideValue(texts_, paint_, painting_, g, r, r == 1 ? QColor(Qt::white) : kSideEven, colour,
                  ov::Commas(values[r], true));
    }
}

void CHogaWnd::DrawFooter(QPainter& g, const BookSnapshot& b)
{
    const int top = kFooterTop;
    g.fillRect(Edges(L, top, R, B), kFooter);
    paint_.SetFont(g, font9_);
    // The pane ends two units into the second line: its texts are centred in what of it shows.
    const QRect line1 = Edges(L, top, R, top + 15), line2 = Edges(L, top + 15, R, std::min(top + 30, B));
    // A line's cells only when the paint covers the line.
    const bool first = Painting(FooterLine(1)), second = Painting(FooterLine(2));
    auto cell = [&](const QRect& line, int left, int right, const QColor& colour, const QString& text,
                    Qt::Alignment align = Qt::AlignRight) {
        if (!(line == line1 ? first : second))
            return;
        paint_.SetPen(g, colour);
        texts_.Draw(g, Edges(left, line.top(), right, line.bottom() + 1), align | Qt::AlignVCenter | Qt::TextSingleLine,
                    text);
    };
    const int tl = L + 2 * w - 3;  // the time cell's left edge
    if (b.askTotalChange != 0)
        cell(line1, L, L + w - 3, ov::colors::SignColor(ov::colors::MoveOf(b.askTotalChange)),
             ov::Commas(b.askTotalChange, true));
    cell(line1, L, L + 2 * w - 3, ov::colors::kFall, ov::Commas(b.quote.stot, true));
    const QString t = ovp::ToQString(b.timeText);
    if (t.size() >= 6)
        cell(line1, tl, L + 2 * w + p, kEven, QStringLiteral("%1:%2:%3").arg(t.mid(0, 2), t.mid(2, 2), t.mid(4, 2)),
             Qt::AlignHCenter);
    cell(line1, L + 2 * w + p, L + 2 * w + p + w - 3, ov::colors::kRise, ov::Commas(b.quote.btot, true));
    if (b.bidTotalChange != 0)
        cell(line1, L + 2 * w + p, L + 2 * w + p + 2 * w - 3,
             ov::colors::SignColor(ov::colors::MoveOf(b.bidTotalChange)), ov::Commas(b.bidTotalChange, true));

    cell(line2, tl, L + 2 * w + p, kEven, QStringLiteral("시간외"), Qt::AlignHCenter);
    if (b.ahBidQty > 0)
        cell(line2, L + 2 * w + p, L + 2 * w + p + w - 3, kEven, ov::Commas(b.ahBidQty, true));
    if (b.ahBidChange != 0)
        cell(line2, L + 2 * w + p, L + 2 * w + p + 2 * w - 3, ov::colors::SignColor(ov::colors::MoveOf(b.ahBidChange)),
             ov::Commas(b.ahBidChange, true));
    if (b.ahAskQty > 0)
        cell(line2, tl - w, tl - 3, kEven, ov::Commas(b.ahAskQty, true));
    if (b.ahAskChange != 0)
        cell(line2, tl - 2 * w + 6, tl - w + 3, ov::colors::SignColor(ov::colors::MoveOf(b.ahAskChange)),
             ov::Commas(b.ahAskChange, true));
}

void CHogaWnd::DrawGrid(QPainter& g)
{
    // Each line only over the stretch the paint covers, with two pixels to spare so that its cut
    // ends stay outside what is drawn.
    const QRect span = painting_.boundingRect().adjusted(-2, -2, 2, 2);
    // Unscaled, a line of the one-pixel pen is the row or column of pixels from end to end: filled
    // as such, it is the same pixels at a fraction of a stroke's cost.
    const bool unscaled = g.transform().isIdentity();
    const QColor black(Qt::black), grey(127, 127, 127);
    if (!unscaled)
        g.setPen(QPen(black, 1));
    auto line = [&](const QColor& colour, int x1, int y1, int x2, int y2) {
        if (x1 == x2) {
            y1 = std::max(y1, span.top());
            y2 = std::min(y2, span.bottom());
            if (y1 > y2 || x1 < span.left() || x1 > span.right())
                return;
        } else {
            x1 = std::max(x1, span.left());
            x2 = std::min(x2, span.right());
            if (x1 > x2 || y1 < span.top() || y1 > span.bottom())
                return;
        }
        if (unscaled)
            g.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), colour);
        else
            g.drawLine(x1, y1, x2, y2);
    };
    line(black, L + 2 * w, T, L + 2 * w, B - 30);
    line(black, L + 2 * w + p, T, L + 2 * w + p, B - 30);
    line(black, L, B - 30, R, B - 30);
    line(black, L, B - 1, R, B - 1);
    line(black, L, T + 20 * h, R, T + 20 * h);
    if (!unscaled)
        g.setPen(QPen(grey, 1));
    line(grey, L, T + 10 * h, R, T + 10 * h);
    line(grey, L, T + 30 * h, R, T + 30 * h);
}

void CHogaWnd::DrawExpectedBlock(QPainter& g, const BookSnapshot& b)
{
    if (!b.Expecting())
        return;
    g.fillRect(layout_.expect, kExpect);
    paint_.SetFont(g, font9_);
    static const char16_t* const kLabels[4] = {u"예상가", u"예상폭", u"예상률", u"예상량"};
    const ExpectedAuction e = ParseExpectedAuction(b.ykText, b.basePrice);
    const QColor signColour = ov::colors::SignColor(ov::colors::MoveOfSign(e.sign));
    const QString values[4] = {ov::Commas(e.price, true), ov::Commas(e.change, true),
                               ovp::ToQString(ov::FormatFixed2(e.rate, true)), ov::Commas(e.volume, true)};
    for (int k = 0; k < 4; ++k) {
        const QRect row = RowRect(13 + k);
        paint_.SetPen(g, kEven);
        texts_.Draw(g, Edges(R - 50, row.top(), R, row.bottom() + 1),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromUtf16(kLabels[k]));
        paint_.SetPen(g, k == 3 ? kEven : signColour);
        texts_.Draw(g, Edges(R - 2 * w, row.top(), R - 65, row.bottom() + 1),
                    Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, values[k]);
    }
}

void CHogaWnd::DrawStrategyMarkers(QPainter& g, const BookSnapshot& b)
{
    const Markers m = MarkersOf(b);
    if (!b.holding || b.holding->strategyNo <= 0) {
        stopMarkY_ = 0;
        targetMarkY_ = 1;
        holdMarkY_ = 0;
        return;
    }
    // The marks are read when a holding under a strategy first shows: a book without one (as at
    // start) never decodes them.
    if (!marksLoaded_) {
        marksLoaded_ = true;
        stopMark_ = BookResources().Bitmap(book_res::kStopMarker);
        holdMark_ = BookResources().Bitmap(book_res::kHoldMarker);
        targetMark_ = BookResources().Bitmap(book_res::kTargetMarker);
        for (QPixmap* mark : {&stopMark_, &holdMark_, &targetMark_})
            if (!mark->isNull())
                mark->setMask(mark->createMaskFromColor(Qt::black));
    }
    const CJanData& j = *b.holding;
    auto draw = [&](bool shown, int price, int& stored, const QPixmap& mark) {
        if (!shown)
            return;
        stored = MarkerTop(b, price);
        if (stored >= 0)
            g.drawPixmap(210, stored, mark);
    };
    draw(m.stop, j.stopPrice, stopMarkY_, stopMark_);
    draw(m.target, j.targetPrice, targetMarkY_, targetMark_);
    draw(m.hold, j.holdPrice, holdMarkY_, holdMark_);
}

}  // namespace ovui
