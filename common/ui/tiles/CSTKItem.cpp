#include "common/ui/tiles/CSTKItem.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "common/numbers/NumberText.h"
#include "common/ui/CommonResources.h"
#include "common/ui/MarketColors.h"
#include "common/ui/TextCache.h"
#include "common/ui/grid/COVListCtrl.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"

namespace ov::tiles {

namespace {

const QColor kItemBack(218, 218, 218);

QRect ToRect(const Box& b)
{
    return QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1));
}

// Every tile's texts, laid out once and drawn again while unchanged: a quote moves a tile's price
// line, its name line and labels stay (GUI thread).
TextCache& Texts()
{
    static TextCache texts;
    return texts;
}

}  // namespace

CSTKItem::CSTKItem(grid::GridHub& hub, QWidget* parent)
    : ovp::WidgetWindow({}, "CSTKItem", parent), hub_(hub), labelFont_(ovp::MakeFont(QStringLiteral("Arial"), 8)),
      textFont_(ovp::MakeFont(QStringLiteral("굴림"), 9))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    menuRunner = &grid::RunPopupMenu;
    deviationMark_ = CommonResources().Bitmap(IDB_MARK_DEVIATION);
    ratioMark_ = CommonResources().Bitmap(IDB_MARK_RATIO);
    Relayout();
}

CSTKItem::~CSTKItem() = default;

void CSTKItem::MakeHoverParts()
{
    if (guide_)
        return;
    // A view of thousands of tiles shows each one as a single window: the hover's guide line, its
    // two tips and the tooltip are made the first time the cursor comes over the tile.
    guide_ = new CMyLine;
    // The price guide: a 1-px horizontal line across the tile; clicks go through it to the tile.
    guide_->Create(this, false, 0, 1, QColor(203, 23, 67));
    guide_->setAttribute(Qt::WA_TransparentForMouseEvents);
    priceTip_ = new CTipWnd(this);
    priceTip_->backColor = QColor(255, 223, 114);
    priceTip_->setGeometry(-45, -15, 45, 15);
    priceTip_->hide();
    infoTip_ = std::make_unique<CTipWnd>();
    infoTip_->backColor = QColor(240, 240, 240);
    infoTip_->margin = 10;
    infoTip_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus);
    infoTip_->setAttribute(Qt::WA_ShowWithoutActivating);
    infoTip_->hide();
    tips_ = new CToolTipCtrl(this);
    tips_->AddTool(this, 0);
    tips_->SetDelayTime(1000);
    tips_->RelayEventsOf(*this);
}

const QWidget& CSTKItem::GuideLine() const
{
    const_cast<CSTKItem*>(this)->MakeHoverParts();
    return *guide_;
}

const CTipWnd& CSTKItem::PriceTip() const
{
    const_cast<CSTKItem*>(this)->MakeHoverParts();
    return *priceTip_;
}

const CTipWnd& CSTKItem::InfoTip() const
{
    const_cast<CSTKItem*>(this)->MakeHoverParts();
    return *infoTip_;
}

const CToolTipCtrl& CSTKItem::ToolTip() const
{
    const_cast<CSTKItem*>(this)->MakeHoverParts();
    return *tips_;
}

namespace {

// What a bar draws: its body, its wick, its volume and its averages' points.
bool SameBar(const TICK& a, const TICK& b)
{
    return a.open == b.open && a.high == b.high && a.low == b.low && a.close == b.close && a.volume == b.volume &&
           a.ma5 == b.ma5 && a.ma20 == b.ma20;
}

// A box's rectangle with the line drawn along its right and bottom edges.
QRect Framed(const Box& b)
{
    return QRect(b.left, b.top, b.Width() + 1, b.Height() + 1);
}

// The information area's lower line, the price's: a quote changes it alone (the name line above it,
// with its marks, stays).
QRect PriceArea(const TileAreas& a)
{
    return QRect(QPoint(a.info.left, a.volumeBox.bottom + 19), QPoint(a.info.right - 1, a.info.bottom - 1));
}

}  // namespace

QRegion CSTKItem::Changed(const TileData& a, const TileData& b) const
{
    const QRegion all(rect());
    if (a.valid != b.valid || a.shcode != b.shcode || a.hname != b.hname || a.soc != b.soc || a.regdt != b.regdt ||
        a.imminent != b.imminent || a.reversed != b.reversed || a.quote.has_value() != b.quote.has_value())
        return all;
    QRegion out;
    if (a.quote && (a.quote->price != b.quote->price || a.quote->sign != b.quote->sign ||
                    a.quote->change != b.quote->change || a.quote->changeRate != b.quote->changeRate))
        out += PriceArea(areas_);
    if (a.pxrYmd != b.pxrYmd)
        out += ToRect(areas_.strip);
    const QRegion chart = QRegion(Framed(areas_.priceBox)) + Framed(areas_.volumeBox);
    const bool beforeSame = a.beforeView.has_value() == b.beforeView.has_value() &&
                            (!a.beforeView || SameBar(*a.beforeView, *b.beforeView));
    if (a.barCount != b.barCount || a.viewStart != b.viewStart || a.bars.size() != b.bars.size() ||
        a.maxPrice != b.maxPrice || a.minPrice != b.minPrice || a.maxVolume != b.maxVolume || a.prc != b.prc ||
        a.prc1 != b.prc1 || !beforeSame)
        return out + chart;
    // The same scale: only the bars that changed, each with its neighbours (the averages' lines
    // join it to them, the newer one's volume takes its colour from it, a flat newer body its
    // body's colour).
    const int end = static_cast<int>(b.bars.size());
    for (int i = end - 1; i >= b.viewStart && i >= 0; --i) {
        if (SameBar(a.bars[std::size_t(i)], b.bars[std::size_t(i)]))
            continue;
        int newer = i - 1;
        while (newer > b.viewStart && b.bars[std::size_t(newer)].open == b.bars[std::size_t(newer)].close)
            --newer;
        const int x = areas_.pricePlot.left + (end - 1 - i) * pitch_;
        const int right = areas_.pricePlot.left + (end - 1 - std::max(newer, b.viewStart) + 1) * pitch_ + pitch_;
        out += chart.intersected(QRect(x - pitch_, 0, right - x + pitch_ + 1, height()));
    }
    return out;
}

void CSTKItem::SetStock(std::shared_ptr<const TileData> data)
{
    // A new record of the stock shown repaints only what differs; a tile of another stock, all.
    QRegion changed = rect();
    if (data_ && data && data_ != data)
        changed = Changed(*data_, *data);
    data_ = std::move(data);
    stripValues_.fill(0);
    if (data_ && data_->valid) {
        const std::vector<int> numbers = StripNumbers(data_->pxrYmd);
        for (std::size_t k = 0; k < numbers.size() && k < stripValues_.size(); ++k)
            stripValues_[k] = numbers[k];
    }
    if (data_) {
        // The hover ticks while the cursor is over the tile; a new snapshot (a trading stock
        // brings one every few tens of milliseconds) must not restart the tick, or the hover
        // never shows.
        if (inside_)
            ArmHover();
        // A new snapshot of the same stock: the tip shows the cell's new number.
        if (hoveredCell_ >= 0 && tips_)
            tips_->UpdateTipText(QString::number(stripValues_[static_cast<std::size_t>(hoveredCell_)]), this, 0);
    } else {
        DisarmHover();
        HideHover();
        // A tile back in the pool forgets the stock's numbers.
        hoveredCell_ = -1;
        if (tips_)
            tips_->UpdateTipText(QString(), this, 0);
    }
    const int pitch = pitch_;
    const TileAreas areas = areas_;
    Relayout();
    if (pitch != pitch_ || !(areas == areas_))
        changed = rect();
    if (!changed.isEmpty())
        update(changed);
}

void CSTKItem::ArmHover()
{
    if (hoverArmed_)
        return;
    hoverArmed_ = true;
    SetTimer(kHoverTimer, 100);
}

void CSTKItem::DisarmHover()
{
    if (!hoverArmed_)
        return;
    hoverArmed_ = false;
    KillTimer(kHoverTimer);
}

void CSTKItem::mouseMoveEvent(QMouseEvent* event)
{
    if (!tips_) {
        MakeHoverParts();
        // The tooltip watches the tile's mouse from now on; this first move it hears here.
        tips_->RelayEvent(this, event);
    }
    cursor_ = event->position().toPoint();
    inside_ = rect().adjusted(3, 3, -3, -3).contains(cursor_);
    // A tile nobody points at costs nothing: the tick runs from the first move over it until
    // the tick after the cursor left.
    if (data_)
        ArmHover();
}

void CSTKItem::leaveEvent(QEvent*)
{
    inside_ = false;
}

void CSTKItem::HideHover()
{
    if (!guide_)
        return;
    guide_->Hide();
    priceTip_->hide();
    infoTip_->hide();
}

void CSTKItem::OnHoverTick()
{
    if (!isVisible()) {
        DisarmHover();
        return;
    }
    if (!inside_) {
        HideHover();
        DisarmHover();
        return;
    }
    // Nothing new while another program's window (or another of ours) is in front.
    if (!data_ || !data_->valid || QApplication::activeWindow() != window())
        return;
    MakeHoverParts();
    const QPoint p = cursor_;
    const Box& price = areas_.priceBox;
    if (p == lastPoint_ && areas_.strip.Contains(p.x(), p.y())) {
        // Rested a tick over the strip: the cell's number goes in the tooltip.
        ShowStripValue(StripCellAt(p.x(), areas_.tile.Width()));
    } else if (p == lastPoint_ && price.Contains(p.x(), p.y())) {
        // Rested a tick over the chart: the bar under the cursor, when the cursor is within its
        // range.
        const std::optional<int> bar = BarAtX(*data_, areas_.pricePlot, pitch_, p.x());
        const Box& plot = areas_.pricePlot;
        bool shown = false;
        if (bar && plot.Height() > 0) {
            const TICK& b = data_->bars[*bar];
            const double v = data_->maxPrice - static_cast<double>(p.y() - plot.top) *
                                                   (data_->maxPrice - data_->minPrice) / plot.Height();
            if (b.high * (1 + 0.00001) > v && v > b.low - b.low * 0.00001) {
                // 150 x 90, taller where the font needs it for the six lines.
                const QString text = QString::fromStdU16String(BarBoxText(b));
                const int lines = static_cast<int>(text.count(QLatin1Char('\n')));
                const int height = std::max(90, 2 * infoTip_->margin + lines * infoTip_->fontMetrics().height() + 2);
                infoTip_->setGeometry(QRect(mapToGlobal(p) + QPoint(5, 5), QSize(150, height)));
                infoTip_->SetTipText(text);
                shown = true;
            }
        }
        if (!shown)
            infoTip_->SetTipText(QString());
    }
    if (price.Contains(p.x(), p.y())) {
        guide_->ShowAt(p.x(), p.y());
        const QString text = QString::fromStdU16String(PriceAtY(*data_, areas_.pricePlot, p.y()));
        if (!text.isEmpty()) {
            priceTip_->setGeometry(areas_.pricePlot.left, p.y(), (text.size() + 1) * 6, 15);
            priceTip_->SetTipText(text);
            priceTip_->raise();
        }
    } else {
        HideHover();
    }
    lastPoint_ = p;
}

void CSTKItem::ShowStripValue(int cell)
{
    if (cell == hoveredCell_ || cell < 0 || cell >= static_cast<int>(stripValues_.size()))
        return;
    hoveredCell_ = cell;
    MakeHoverParts();
    tips_->UpdateTipText(QString::number(stripValues_[static_cast<std::size_t>(cell)]), this, 0);
}

ovp::LRESULT CSTKItem::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if (id == kHoverTimer)
                         OnHoverTick();
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void CSTKItem::Relayout()
{
    areas_ = LayoutTile(width(), height(), headerMode != 0);
    pitch_ = BarPitch(areas_.pricePlot.Width(), data_ ? static_cast<int>(data_->bars.size()) : 0, pitch_);
}

void CSTKItem::resizeEvent(QResizeEvent*)
{
    Relayout();
}

void CSTKItem::paintEvent(QPaintEvent* e)
{
    // What the paint does not cover stays as drawn: a quote repaints the price line and the
    // newest bar.
    QPainter p(this);
    p.fillRect(e->rect(), kItemBack);
    const QRegion& r = e->region();
    if (r.intersects(Framed(areas_.priceBox)) || r.intersects(Framed(areas_.volumeBox)))
        DrawChart(p);
    if (r.intersects(ToRect(areas_.strip)))
        DrawStrip(p);
    if (r.intersects(ToRect(areas_.info)))
        DrawInfo(p, r);
    DrawHeader(p);
}

void CSTKItem::DrawChart(QPainter& p)
{
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(ToRect(areas_.priceBox));
    p.drawRect(ToRect(areas_.volumeBox));
    p.setBrush(Qt::NoBrush);
    if (!data_ || data_->barCount < 1 || data_->barCount > 60 || data_->bars.empty())
        return;
    const TileData& d = *data_;
    const Box& plot = areas_.pricePlot;
    const Box& vplot = areas_.volumePlot;
    const std::int64_t range = static_cast<std::int64_t>(d.maxPrice) - d.minPrice;
    // A flat or empty scale draws no bars (nothing to divide by).
    if (range <= 0 || plot.Height() <= 0)
        return;
    auto yOf = [&](std::int64_t v) { return static_cast<int>(plot.top + plot.Height() * (d.maxPrice - v) / range); };
    const int barWidth = std::max(0, pitch_ - 1);
    const int end = static_cast<int>(d.bars.size());
    std::optional<TICK> prev = d.beforeView;
    QColor prevBody = ov::colors::kRise;
    int x = plot.left;
    std::vector<QPoint> ma5, ma20;
    for (int i = end - 1; i >= d.viewStart && i >= 0; --i) {
        const TICK& b = d.bars[i];
        QColor body;
        int top, bottom;
        if (b.open > b.close) {
            body = ov::colors::kFall;
            top = yOf(b.open);
            bottom = yOf(b.close);
        } else if (b.open < b.close) {
            body = ov::colors::kRise;
            top = yOf(b.close);
            bottom = yOf(b.open);
        } else {
            body = prevBody;
            top = bottom = yOf(b.open);
        }
        p.fillRect(QRect(x + 1, top, barWidth, std::max(1, bottom - top)), body);
        p.setPen(body);
        p.drawLine(x + 1 + barWidth / 2, yOf(b.high), x + 1 + barWidth / 2, yOf(b.low));
        if (d.maxVolume > 0) {
            const int vtop = vplot.top + static_cast<int>(vplot.Height() * (d.maxVolume - b.volume) / d.maxVolume);
            const QColor vc = prev && prev->volume < b.volume ? ov::colors::kRise : ov::colors::kFall;
            p.fillRect(QRect(QPoint(x + 1, vtop), QPoint(x + barWidth, vplot.bottom)), vc);
        }
        if (b.ma5 > 0)
            ma5.emplace_back(x + static_cast<int>(pitch_ * 0.5), yOf(static_cast<std::int64_t>(b.ma5)));
        if (b.ma20 > 0)
            ma20.emplace_back(x + static_cast<int>(pitch_ * 0.5), yOf(static_cast<std::int64_t>(b.ma20)));
        prevBody = body;
        prev = b;
        x += pitch_;
    }
    p.setPen(QColor(206, 32, 183));
    if (ma5.size() > 1)
        p.drawPolyline(ma5.data(), static_cast<int>(ma5.size()));
    p.setPen(QColor(245, 176, 0));
    if (ma20.size() > 1)
        p.drawPolyline(ma20.data(), static_cast<int>(ma20.size()));
    // The reference prices as labelled lines.
    const QFont& arial = labelFont_;
    p.setFont(arial);
    const QFontMetrics fm(arial);
    auto reference = [&](int price, QColor label) {
        if (price <= 0)
            return;
        const int y = yOf(price);
        p.setPen(QColor(160, 1, 35));
        p.drawLine(plot.left, y, plot.right, y);
        const QString text = ovp::ToQString(FormatNumberWithCommas(price, true));
        const int th = fm.height();
        const QRect box(QPoint(plot.left, y - (th - 4) / 2),
                        QPoint(plot.left + fm.horizontalAdvance(text) + 1, y + th - 4));
        p.fillRect(box, label);
        p.setPen(Qt::white);
        Texts().Draw(p, box, Qt::AlignCenter | Qt::TextSingleLine, text);
    };
    reference(d.prc, QColor(203, 23, 67));
    reference(d.prc1, QColor(241, 100, 21));
}

void CSTKItem::DrawStrip(QPainter& p)
{
    p.fillRect(ToRect(areas_.strip), kItemBack);
    const int w = StripCellWidth(areas_.tile.Width());
    const int y = areas_.tile.bottom - 11;
    for (int i = 0; i < 10; ++i)
        p.fillRect(QRect(2 + i * (w + 1), y, w, 10), Qt::white);
    if (!data_ || !data_->valid || data_->pxrYmd.empty())
        return;
    const std::vector<int> numbers = StripNumbers(data_->pxrYmd);
    for (std::size_t k = 0; k < numbers.size() && k < 10; ++k) {
        const int cell = 9 - static_cast<int>(k);
        p.fillRect(QRect(2 + cell * (w + 1), y, w, 10), QColor(255, 0, 0, StripAlpha(numbers[k])));
    }
}

void CSTKItem::DrawInfo(QPainter& p, const QRegion& painting)
{
    // On the background the paint laid.
    if (!data_ || !data_->valid || !data_->quote || data_->shcode.empty())
        return;
    const TileData& d = *data_;
    int x = areas_.tile.left + 1;
    const int y = areas_.volumeBox.bottom + 2;
    // The marks: price near the capture price, asks above twice the bids.
    if (d.imminent == 1) {
        p.drawPixmap(x, y, deviationMark_);
        x += 29;
    }
    if (d.reversed == 1) {
        p.drawPixmap(x, y, ratioMark_);
        x += 29;
    }
    p.setFont(textFont_);
    const auto line = [&](QRect r, const std::u16string& text, QColor colour) {
        p.setPen(colour);
        Texts().DrawElided(p, r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ovp::ToQString(text));
    };
    // Each line only when the paint covers it (a quote repaints the price line alone).
    if (const QRect name(QPoint(x, y), QPoint(areas_.tile.right - 1, y + 16)); painting.intersects(name))
        line(name, NameLine(d), QColor(50, 50, 50));
    if (const QRect price(QPoint(1, y + 17), QPoint(areas_.tile.right - 1, y + 33)); painting.intersects(price))
        line(price, PriceLine(*d.quote),
             ov::colors::SignColor(ov::colors::MoveOfSign(d.quote->sign), ov::colors::kTexts));
}

void CSTKItem::DrawHeader(QPainter& p)
{
    if (!headerMode || !data_ || data_->soc.empty())
        return;
    const TileData& d = *data_;
    p.setFont(textFont_);
    p.setPen(QColor(50, 50, 50));
    Texts().Draw(p, QRect(QPoint(1, 1), QPoint(areas_.tile.right - 1, 17)),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ovp::ToQString(d.soc));
    if (d.regdt.size() >= 8) {
        const std::u16string monthDay = d.regdt.substr(4, 2) + u"/" + d.regdt.substr(6, 2);
        const bool thisMonth = ParseInt64(d.regdt.substr(0, 6)) == tradingDate / 100;
        p.setPen(thisMonth ? QColor(207, 0, 0) : QColor(128, 128, 128));
        Texts().Draw(p, QRect(QPoint(5, 23), QPoint(areas_.tile.right + 3, 39)),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ovp::ToQString(monthDay));
    }
}

void CSTKItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && data_ && data_->quote) {
        if (infoTip_)
            infoTip_->SetTipText(QString());
        // The category's pop-up, with the hub's context stock set to this one.
        grid::StockRow row;
        row.valid = data_->valid;
        row.shcode = data_->shcode;
        row.quote = data_->quote;
        const grid::RightClick rc = grid::RightClickMenu(grid::kKindStock, ToInt(category), grid::MakeRow(row), hub_);
        if (rc.popup < 0)
            return;
        const int command = menuRunner ? menuRunner(rc.popup, rc.items, event->globalPosition().toPoint()) : 0;
        if (command != 0)
            ovp::Post<grid::GridCommand>(mainView, static_cast<ovp::WPARAM>(command), 0);
        return;
    }
    if (event->button() != Qt::LeftButton || !data_ || !data_->valid)
        return;
    const std::u16string code = data_->shcode;
    if (auto master = hub_.FindStock(code))
        ovp::Post<grid::UmSelectStock>(mainView, 0,
                                       std::make_unique<grid::GridMessage>(grid::GridMessage{master, nullptr, 0}));
    const QPoint at = event->position().toPoint();
    if (category == category::kAlarms && areas_.priceBox.Contains(at.x(), at.y())) {
        std::u16string price = PriceAtY(*data_, areas_.pricePlot, at.y());
        std::erase(price, u',');
        if (!price.empty())
            ovp::Post<UmSetAlarmPrice>(stockPane, 0,
                                       std::make_unique<AlarmPriceSuggestion>(
                                           AlarmPriceSuggestion{code, static_cast<int>(ParseInt64(price))}));
    }
}

void CSTKItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press before it was the click (its actions ran once); the second press of a double
    // click only tells the pane.
    if (event->button() != Qt::LeftButton || !data_ || !data_->valid)
        return;
    ovp::Post<UmTileDoubleClick>(stockPane, 0, std::make_unique<TileDoubleClick>(TileDoubleClick{data_->shcode}));
}

}  // namespace ov::tiles
