/*
 * Draws a 20-by-20 order book from one read-only snapshot, shown_, in fixed design coordinates
 * that are scaled when the window is lower than the design. A change in the book arrives as a
 * posted message; OnBookChanged then takes the dirty marks and a new snapshot, hands the memo and
 * trades to their child widgets and invalidates the areas concerned. frame_ and pending_ limit
 * this to one round per interval. A second timer reads the cursor and shows a tip for the price
 * under it. Painting and invalidation share one layout, so AskY, BidY and the literal rectangles
 * must change together.
 */
#include "ui/training/CHoga20.h"

#include <utility>

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CommaText.h"
#include "common/ui/MarketColors.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"
#include "platform/window/TypedMessage.h"
#include "ui/training/CHogaChe.h"
#include "ui/training/ReplayMessages.h"

namespace ovui::training {

namespace {

constexpr int kRow = 18;
const QColor kGreyText(128, 128, 128);

QColor C(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

// Asks run downwards from level 20 at y 0 to level 1 at y 343. Levels 10 to 1 sit one pixel lower,
// which leaves y 180 free for a dividing line: level 11 covers 162 to 179 and level 10 starts at
// 181.
int AskY(int level)
{
    return kRow * (20 - level) + (level <= 10 ? 1 : 0);
}

// Bids continue below the asks: level 1 starts at 362, level 10 ends at 541 and level 11 starts at
// 543. The free pixels at 361 and 542 take the lines drawn at the end of paintEvent.
int BidY(int level)
{
    return kRow * (19 + level) + 2 + (level > 10 ? 1 : 0);
}

QColor AgainstBase(int price, int base)
{
    return ov::colors::SignColor(ov::colors::MoveOf(price - base));
}

}  // namespace

CHoga20::CHoga20(ReplayBook& book, QWidget* parent) : WidgetWindow({}, {}, parent), book_(book)
{
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    setMouseTracking(true);
    memo_ = new QTextEdit(this);
    memo_->setReadOnly(true);
    memo_->setFrameShape(QFrame::NoFrame);
    memo_->setStyleSheet(QStringLiteral("QTextEdit { background: rgb(255,248,222); color: rgb(50,50,50); }"));
    trades_ = new CHogaChe(this);
    shown_ = book_.Snapshot();
    const ovp::Hwnd self = handle();
    // The listener runs on the thread that changes the book, so it captures only a copy of the
    // handle and posts, touching no member of the window.
    book_.SetChangeListener([self] { ovp::Post<replaymsg::BookChanged>(self, 0, 0); });
    frame_.setSingleShot(true);
    frame_.setInterval(kFrameMs);
    // A change at 0 ms is drawn at once and starts the interval; changes at 30 and 60 ms are drawn
    // together when it ends at 100 ms. pending_ is cleared before the call, which starts the next
    // interval.
    connect(&frame_, &QTimer::timeout, this, [this] {
        if (std::exchange(pending_, false))
            OnBookChanged();
    });
    PlaceChildren();
    SetTimer(kTipTimer, 100);
}

CHoga20::~CHoga20()
{
    KillTimer(kTipTimer);
    // The book is only referenced and can go on changing after the window is gone, so the listener
    // holding this window's handle must be removed here.
    book_.SetChangeListener({});
}

void CHoga20::UpdateTip(QPoint at)
{
    QString text;
    if (rect().contains(at) && width() > 0) {
        // Undoes the scaling of paintEvent, with separate factors for x and y. In a window 290
        // wide and 378 high, the client point (150, 100) becomes the design point (300, 200),
        // which lies in the price column. The rect() test also keeps a zero height out of the
        // division.
        const double sx = height() < kDesignHeight ? double(kDesignWidth) / width() : 1.0;
        const int x = int(at.x() * sx), y = int(at.y() / Factor());
        if (x >= 241 && x <= 340)
            text = ovp::ToQString(LevelTip(*shown_, y));
    }
    if (text == tipText_)
        return;
    tipText_ = text;
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(at), text, this);
}

ovp::LRESULT CHoga20::WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l)
{
    return ovp::MessageRouter(msg, w, l)
        .On<replaymsg::BookChanged>([this](ovp::WPARAM, ovp::LPARAM) { OnBookChanged(); })
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     // Polling the cursor lets the tip follow a price that changes under a mouse
                     // at rest.
                     if (id == kTipTimer && isVisible() && window()->isActiveWindow())
                         UpdateTip(mapFromGlobal(QCursor::pos()));
                     return 0;
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, w, l); });
}

void CHoga20::OnBookChanged()
{
    // The book stays dirty meanwhile, so its listener posts nothing more until it is taken.
    if (frame_.isActive()) {
        pending_ = true;
        return;
    }
    frame_.start();
    // The marks are taken before the snapshot. A change falling between the two calls is then
    // already in the snapshot and merely marked again; in the reverse order its mark would be used
    // up while the old figures stayed on screen.
    const ReplayBookDirty d = book_.TakeDirty();
    shown_ = book_.Snapshot();
    if (d.memo)
        memo_->setPlainText(ovp::ToQString(shown_->memo));
    if (d.trades)
        trades_->SetRows(shown_->trades);
    // Only the rows that changed, unless the bar scale changed.
    for (int k = 1; k <= kReplayLevels; ++k) {
        // Bids hold the low bits and asks the next kReplayLevels. With 20 levels, bid 1 is bit 0,
        // bid 20 is bit 19 and ask 1 is bit 20, so the mask needs 64-bit shifts.
        if (d.rows & (std::uint64_t{1} << (k - 1)))
            update(ToClient(QRect(0, BidY(k), kDesignWidth, kRow)));
        if (d.rows & (std::uint64_t{1} << (kReplayLevels + k - 1)))
            update(ToClient(QRect(0, AskY(k), kDesignWidth, kRow)));
    }
    if (d.panel)
        update(ToClient(QRect(341, 180, 239, 182)));
    if (d.totals)
        update(ToClient(QRect(0, 723, kDesignWidth, 33)));
}

double CHoga20::Factor() const
{
    return height() < kDesignHeight ? double(height()) / kDesignHeight : 1.0;
}

QRect CHoga20::ToClient(const QRect& design) const
{
    if (height() >= kDesignHeight)
        return design;
    const double sx = double(width()) / kDesignWidth, sy = Factor();
    // Truncation can cut off the far edge, and the 2 extra pixels cover that. At half scale, ask
    // 10 (y 181, height 18) gives y 90 and height 9, ending at 99 although the row reaches 99.5.
    return QRect(int(design.x() * sx), int(design.y() * sy), int(design.width() * sx) + 2,
                 int(design.height() * sy) + 2);
}

void CHoga20::PlaceChildren()
{
    const double f = Factor();
    // Factor() stays at 1 from the design height upwards, so further growth moves nothing.
    // placedFactor_ starts at 0, which lets the first call through for a window that has a height.
    if (f == placedFactor_)
        return;
    placedFactor_ = f;
    memo_->setGeometry(int(341 * f), 0, int(239 * f), int(180 * f));
    trades_->setGeometry(0, int(362 * f), int(240 * f), int(180 * f));
}

void CHoga20::resizeEvent(QResizeEvent*)
{
    PlaceChildren();
}

void CHoga20::paintEvent(QPaintEvent*)
{
    const ReplayBookState& s = *shown_;
    QPainter p(this);
    p.fillRect(rect(), QColor(222, 222, 222));
    if (height() < kDesignHeight)
        p.scale(double(width()) / kDesignWidth, Factor());
    const int base = s.basePrice;
    // A scale of zero or less is replaced by 1 because the bar length divides by it.
    const double scale = s.scale > 0 ? s.scale : 1;

    auto row = [&](bool ask, int level, const ov::HOGA& h, int y) {
        const ReplayLevelColours c = ColoursForLevel(ask, level, h.price, s.quote, base);
        const int qty = ask ? h.qty2 : h.qty;
        const QRect column = ask ? QRect(0, y, 240, kRow) : QRect(341, y, 239, kRow);
        const QRect cell(241, y, 99, kRow);
        p.fillRect(column, C(c.column));
        p.fillRect(cell, C(c.cell));
        // A level without a price keeps its background colours but gets no bar or text.
        if (h.price == 0)
            return;
        // Bars are at most 238 pixels long: a quantity of 500 on a scale of 2000 gives 59. Ask
        // bars grow leftwards from the price column and bid bars rightwards, and a quantity above
        // the scale is cut to full length.
        const int bar = int(238 * std::min(1.0, qty / scale));
        if (ask)
            p.fillRect(QRect(239 - bar, y + 2, bar, kRow - 4), C(c.bar));
        else
            p.fillRect(QRect(342, y + 2, bar, kRow - 4), C(c.bar));
        p.setPen(C(c.price));
        p.drawText(cell.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, ov::Commas(h.price));
        p.setPen(ov::colors::kEven);
        const QRect qtyBox = ask ? QRect(120, y, 117, kRow) : QRect(342, y, 115, kRow);
        p.drawText(qtyBox, Qt::AlignRight | Qt::AlignVCenter, ov::Commas(qty));
        const QRect sideBox = ask ? QRect(0, y, 117, kRow) : QRect(460, y, 117, kRow);
        p.setPen(h.qtyChange != 0 ? C(ChangeColour(h.qtyChange)) : kGreyText);
        p.drawText(sideBox, Qt::AlignRight | Qt::AlignVCenter, ovp::ToQString(LevelSideText(h, level)));
    };
    for (int k = 1; k <= kReplayLevels; ++k) {
        row(true, k, s.asks[k - 1], AskY(k));
        row(false, k, s.bids[k - 1], BidY(k));
    }

    // The side panel beside the bids' upper half: the day's figures and the reference data.
    static const char* const labels[] = {"시가", "고가", "저가", "기준가", "상한가", "하한가", "", "PER", "PBR", "ROE"};
    // Values appear only if the reference packet belongs to the stock on show, so one stock's
    // limits never stand beside another's prices. The last test stops two empty codes from
    // counting as a match.
    const bool ours = s.info.GetTagView(ov::tag::SHCODE) == std::u16string_view(s.code) && !s.code.empty();
    for (int i = 0; i < 10; ++i) {
        const int y = kRow * (10 + i);
        p.fillRect(QRect(341, y, 239, kRow), i % 2 == 0 ? QColor(248, 248, 248) : QColor(Qt::white));
        p.setPen(ov::colors::kEven);
        p.drawText(QRect(481, y, 95, kRow), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(labels[i]));
        if (!ours)
            continue;
        QString value;
        QColor colour = ov::colors::kEven;
        // The case numbers are positions in labels, so the two must be kept in step. Row 6 has an
        // empty label and falls to the default, leaving its value blank.
        switch (i) {
        case 0:
        case 1:
        case 2: {
            const int v = i == 0 ? s.quote.open : i == 1 ? s.quote.high : s.quote.low;
            if (v != 0) {
                value = ov::Commas(v);
                colour = AgainstBase(v, base);
            }
            break;
        }
        case 3:
            value = ov::Commas(base);
            break;
        case 4:
            value = ov::Commas(s.info.GetTagInt64(ov::tag::UPLMTPRICE, 0));
            colour = ov::colors::kRise;
            break;
        case 5:
            value = ov::Commas(s.info.GetTagInt64(ov::tag::DNLMTPRICE, 0));
            colour = ov::colors::kFall;
            break;
        case 7:
            value = ovp::ToQString(s.info.GetTag(ov::tag::PER));
            break;
        case 8:
            value = ovp::ToQString(s.info.GetTag(ov::tag::PBR));
            break;
        case 9:
            value = ovp::ToQString(s.info.GetTag(ov::tag::ROE));
            break;
        default:
            break;
        }
        p.setPen(colour);
        p.drawText(QRect(341, y, 130, kRow), Qt::AlignRight | Qt::AlignVCenter, value);
    }

    // The totals band.
    p.fillRect(QRect(0, 724, kDesignWidth, 18), QColor(218, 218, 218));
    p.setPen(ov::colors::kFall);
    // The totals end at x 237 and 457, the same right edges as the quantities above them.
    p.drawText(QRect(0, 724, 237, 18), Qt::AlignRight | Qt::AlignVCenter, ov::Commas(s.quote.stot));
    p.setPen(ov::colors::kRise);
    p.drawText(QRect(341, 724, 116, 18), Qt::AlignRight | Qt::AlignVCenter, ov::Commas(s.quote.btot));
    p.setPen(ov::colors::kEven);
    // Only a six-character time is drawn: 093015 becomes 09:30:15.
    if (s.timeText.size() == 6) {
        const QString t = ovp::ToQString(s.timeText);
        p.drawText(QRect(241, 724, 99, 18), Qt::AlignCenter, t.mid(0, 2) + ':' + t.mid(2, 2) + ':' + t.mid(4, 2));
    }
    p.drawText(QRect(241, 740, 99, 16), Qt::AlignCenter, QStringLiteral("시간외"));

    p.setPen(QColor(160, 160, 160));
    p.drawLine(240, 0, 240, 723);
    p.drawLine(340, 0, 340, 723);
    for (int y : {361, 723, 755})
        p.drawLine(0, y, kDesignWidth, y);
    p.setPen(QColor(127, 127, 127));
    p.drawLine(0, 180, 240, 180);
    p.drawLine(341, 180, kDesignWidth, 180);
    p.drawLine(0, 542, 240, 542);
}

}  // namespace ovui::training
