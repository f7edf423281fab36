/*
 * Builds a fixed-layout modal form from an order packet, keeps its linked fields in step while the
 * user edits, and passes the result to the rule functions on acceptance. The constructor makes
 * empty controls; ApplyPacket then fills them, so nearly every handler does nothing while the
 * packet is null. Price and percentage mirror each other, and share and split count drive two
 * read-only quantities, whether the change comes from a spin (steps) or from the keyboard
 * (eventFilter to KeyUp). Both buttons come back as WM_COMMAND ids in WindowProc. Labels, frames
 * and the order's own values are painted around the child controls, so the two layouts must agree.
 */
#include "ui/trading/CPopBuyConfirm.h"

#include <QKeyEvent>
#include <QPainter>

#include "common/numbers/NumberText.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketTags.h"
#include "common/ui/COVComboBox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/MarketColors.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"
#include "ui/trading/BuyOrder.h"
#include "ui/trading/SpinArrows.h"

namespace ovui {
namespace {

const QColor kBrown(136, 75, 45);
// Control id minus this base is the array slot: edit 108 is slot 0 and 118 slot 10, spin 137 is
// slot 0 and 141 slot 4. Slot 2 (id 110) stays null.
constexpr int kFirstEdit = 108;
constexpr int kFirstSpin = 137;

}  // namespace

// The settings packet is kept by reference, so it must outlive the popup. The message function may
// be empty; OnOK tests it before the call.
CPopBuyConfirm::CPopBuyConfirm(const ov::Packet& settings, std::function<void(const std::u16string&)> message)
    : settings_(settings), message_(std::move(message))
{
    // QRect from two points includes both corners, so this edit is 106 pixels wide and 21 high.
    // Tops of the strategy rows are 40 apart (199, 239, 279, 319, 359), the same pitch as kRow in
    // paintEvent; change one and the other must follow.
    MakeEdit(108, QRect(QPoint(117, 199), QPoint(222, 219)), kBrown);
    MakeEdit(109, QRect(QPoint(245, 199), QPoint(305, 219)), QColor(207, 0, 0));
    MakeEdit(111, QRect(QPoint(245, 239), QPoint(305, 259)), Qt::black);
    MakeEdit(112, QRect(QPoint(117, 279), QPoint(222, 299)), kBrown);
    MakeEdit(113, QRect(QPoint(245, 279), QPoint(305, 299)), QColor(0, 0, 184));
    MakeEdit(114, QRect(QPoint(187, 319), QPoint(222, 339)), kBrown);
    MakeEdit(115, QRect(QPoint(439, 319), QPoint(476, 339)), QColor(115, 115, 115));
    MakeEdit(116, QRect(QPoint(149, 359), QPoint(184, 379)), kBrown);
    MakeEdit(117, QRect(QPoint(271, 359), QPoint(306, 379)), kBrown);
    MakeEdit(118, QRect(QPoint(439, 359), QPoint(476, 379)), QColor(115, 115, 115));
    // These two show derived quantities, rewritten by RecalcQuantities, so they are grey and take
    // no typing.
    for (int id : {115, 118}) {
        Edit(id)->SetColors(QColor(244, 244, 244), QColor(115, 115, 115));
        Edit(id)->setReadOnly(true);
    }
    holdList_ = new ov::COVComboBox(this);
    holdList_->setGeometry(QRect(QPoint(117, 239), QPoint(242, 259)));
    // The list's row order is the order of kHoldTypeNames, and the row index is what HoldFieldFor
    // and ConfirmInputs receive.
    for (const char16_t* name : kHoldTypeNames)
        holdList_->addItem(QString::fromUtf16(name));
    // Qt emits activated for a choice by the user, not for a selection set from code, which is why
    // FillValues calls OnHoldTypeChange itself.
    QObject::connect(holdList_, &QComboBox::activated, holdList_, [this](int) { OnHoldTypeChange(); });

    const QRect spinRects[5] = {
        QRect(QPoint(224, 199), QPoint(237, 219)), QRect(QPoint(224, 279), QPoint(237, 299)),
        QRect(QPoint(224, 319), QPoint(237, 339)), QRect(QPoint(186, 359), QPoint(199, 379)),
        QRect(QPoint(308, 359), QPoint(321, 379)),
    };
    // Each step function belongs to the rectangle at the same index in spinRects, so the two
    // arrays must be reordered together.
    const std::function<void(int)> steps[5] = {
        [this](int d) { StepPrice(108, 109, d); },
        [this](int d) { StepPrice(112, 113, d); },
        [this](int d) {
            // The share moves 5 points per step within 0 to 100: from 98, a step of +1 gives 103,
            // which is held at 100.
            Edit(114)->SetInt64(std::clamp<std::int64_t>(Edit(114)->GetInt64() + 5 * d, 0, 100));
            RecalcQuantities(2);
        },
        [this](int d) {
            // At least one split always remains, so the count handed to QtyPerSplit from here is
            // never zero.
            Edit(116)->SetInt64(std::max<std::int64_t>(1, Edit(116)->GetInt64() + d));
            RecalcQuantities(3);
        },
        [this](int d) { Edit(117)->SetInt64(std::max<std::int64_t>(1, Edit(117)->GetInt64() + d)); },
    };
    for (int i = 0; i < 5; ++i) {
        spins_[i] = new SpinArrows(this, steps[i]);
        spins_[i]->setGeometry(spinRects[i]);
    }

    const QFont big = bigTitleFont;
    cancel_ = new ov::CRoundButton(QStringLiteral("취소"), this, handle(), kCancelId);
    cancel_->setGeometry(QRect(QPoint(130, 462), QPoint(248, 494)));
    buy_ = new ov::CRoundButton(QStringLiteral("매수"), this, handle(), kBuyId);
    buy_->setGeometry(QRect(QPoint(254, 462), QPoint(372, 494)));
    for (ov::CRoundButton* b : {cancel_, buy_}) {
        b->font = big;
        b->borderColor = QColor(83, 83, 83);
        b->textColor = Qt::white;
    }
    cancel_->backColor = QColor(138, 138, 138);
    buy_->backColor = QColor(241, 21, 84);
    defaultCommand = kBuyId;
}

// The id must lie in 108 to 118, since it indexes edits_ unchecked; Edit does the range check for
// later lookups.
ov::COVEdit* CPopBuyConfirm::MakeEdit(int id, const QRect& r, const QColor& text)
{
    auto* e = new ov::COVEdit(this);
    e->setGeometry(r);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFrame(false);
    e->setTextMargins(0, 0, 2, 0);
    e->setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    e->SetColors(Qt::white, text);
    edits_[id - kFirstEdit] = e;
    return e;
}

// Null for an id outside the range and also for 110, whose slot is never filled, so loops over ids
// have to leave 110 out.
ov::COVEdit* CPopBuyConfirm::Edit(int id) const
{
    return id >= 108 && id <= 118 ? edits_[id - kFirstEdit] : nullptr;
}

SpinArrows* CPopBuyConfirm::Spin(int id) const
{
    return id >= 137 && id <= 141 ? spins_[id - kFirstSpin] : nullptr;
}

// The base goes first because FillValues works from the stored packet and returns at once without
// one.
void CPopBuyConfirm::ApplyPacket(const ov::Packet& p)
{
    CBasePopWnd::ApplyPacket(p);
    FillValues();
}

void CPopBuyConfirm::FillValues()
{
    if (!packet)
        return;
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function that computes the values.
    const ConfirmValues v = ovui::FillValues(*packet, settings_);
    Edit(108)->setText(ovp::ToQString(v.targetPrice));
    Edit(109)->setText(ovp::ToQString(v.targetPct));
    holdList_->SetCurSelRedraw(v.holdRow);
    Edit(112)->setText(ovp::ToQString(v.stopPrice));
    Edit(113)->setText(ovp::ToQString(v.stopPct));
    Edit(114)->setText(ovp::ToQString(v.targetShare));
    Edit(116)->setText(ovp::ToQString(v.splitCount));
    Edit(117)->setText(ovp::ToQString(v.splitSeconds));
    Edit(115)->setText(ovp::ToQString(v.firstQty));
    Edit(118)->setText(ovp::ToQString(v.perSplit));
    // Runs after the list's row is set, because it reads the current index to decide the hold
    // value's text and whether it can be edited.
    OnHoldTypeChange();
    held_ = v.held;
    // Hidden edits keep the texts set above, and OnOK still reads them, so filling comes before
    // this and is not skipped for a held stock.
    if (held_) {
        for (ov::COVEdit* e : edits_)
            if (e)  // 110 is the hold-type list
                e->hide();
        holdList_->hide();
        for (SpinArrows* s : spins_)
            s->hide();
    }
    // An empty code and "000" both count as an ordinary order; any other value swaps the button.
    if (packet->GetTag(ov::tag::SINCODE) != u"000" && !packet->GetTag(ov::tag::SINCODE).empty()) {
        // A credit order's button: its own caption and face.
        auto* credit = new ov::CRoundButton(QStringLiteral("신용매수"), this, handle(), kBuyId);
        // The new button copies place, font and border from the old one and carries the same
        // command id, so WindowProc needs no separate case. The copying must precede the
        // reassignment of buy_.
        credit->setGeometry(buy_->geometry());
        credit->font = buy_->font;
        credit->borderColor = buy_->borderColor;
        credit->textColor = Qt::white;
        credit->backColor = ov::colors::kFall;
        buy_->deleteLater();
        buy_ = credit;
        // A child created after its parent is on screen stays hidden until it is shown explicitly.
        buy_->show();
    }
    update();
}

// Choosing a row replaces whatever was typed in the hold value with the text HoldFieldFor gives
// for that row.
void CPopBuyConfirm::OnHoldTypeChange()
{
    if (!packet)
        return;
    const HoldField f = HoldFieldFor(*packet, settings_, holdList_->currentIndex());
    Edit(111)->EnableEdit(f.enabled);
    Edit(111)->setText(ovp::ToQString(f.text));
}

// Moves a price by whole ticks and rewrites its percentage. The tick is looked up for the price
// before the step, so a step that crosses into another tick band still uses the old band's size.
// With a tick of 50, 10,000 and direction +1 give 10,050.
void CPopBuyConfirm::StepPrice(int priceId, int pctId, int direction)
{
    if (!packet)
        return;
    const std::int64_t price = Edit(priceId)->GetInt64();
    const std::int64_t next = price + direction * ConfirmTick(*packet, price);
    Edit(priceId)->SetInt64(next);
    Edit(pctId)->setText(ovp::ToQString(PercentOf(*packet, next)));
}

// `which` 2 refreshes the first-target quantity (115) from the share; any other value refreshes
// the quantity per split (118) from the count. Both start from the order's QTY, taken as 0 when
// the tag is absent.
void CPopBuyConfirm::RecalcQuantities(int which)
{
    if (!packet)
        return;
    const std::int64_t qty = packet->GetTagInt64(ov::tag::QTY, 0);
    if (which == 2)
        Edit(115)->setText(ovp::ToQString(FirstTargetQty(qty, Edit(114)->GetInt64())));
    else
        Edit(118)->setText(ovp::ToQString(QtyPerSplit(qty, Edit(116)->GetInt64())));
    update();  // the row's word on a split of one share follows the count
}

// Syncs the partner of the edit just typed in. It dereferences the packet without a test, so
// callers must make sure one is set, as eventFilter does.
void CPopBuyConfirm::KeyUp(int id)
{
    ov::COVEdit* e = Edit(id);
    switch (id) {
    case 108:
    case 112: {
        std::int64_t v = e->GetInt64();
        // A negative price becomes 1, while 0 is left as it is.
        if (v < 0)
            v = 1;
        e->setText(ovp::ToQString(ov::FormatNumberWithCommas(v, false)));
        e->MoveCaretToEnd();
        // The percentage edit's id is the price's plus one: 108 pairs with 109, 112 with 113. The
        // reverse case below uses minus one.
        Edit(id + 1)->setText(ovp::ToQString(PercentOf(*packet, v)));
        break;
    }
    case 109:
    case 113: {
        // The percentage's own text is not rewritten, so a half-typed decimal such as "3."
        // survives the key release.
        const double pct = e->GetDouble();
        const double b = static_cast<double>(ConfirmBase(*packet));
        // The fraction is cut off before rounding to a tick: base 10,050 and 3 percent give
        // 10,351.5, so RoundToTick receives 10,351. A stop works the same way with a negative
        // percentage.
        const int price = ov::RoundToTick(static_cast<int>(b + b * pct / 100.0),
                                          static_cast<int>(packet->GetTagInt64(ov::tag::MARKET, 0)),
                                          static_cast<int>(packet->GetTagInt64(ov::tag::ETFGUBUN, 0)));
        Edit(id - 1)->setText(ovp::ToQString(ov::FormatNumberWithCommas(price, false)));
        break;
    }
    case 114:
    case 116:
    case 117: {
        // The share runs from 0 to 100, the split count and the seconds from 1 to 999: a typed 0
        // in the count turns into 1, and 1500 into 999.
        const std::int64_t lo = id == 114 ? 0 : 1, hi = id == 114 ? 100 : 999;
        e->setText(ovp::ToQString(ov::FormatNumberWithCommas(std::clamp(e->GetInt64(), lo, hi), false)));
        e->MoveCaretToEnd();
        // The interval in seconds has no part in either quantity.
        if (id != 117)
            RecalcQuantities(id == 114 ? 2 : 3);
        break;
    }
    default:
        break;
    }
}

// Works on the key's release, when the edit already holds the new text. The hold value (111) and
// the read-only 115 and 118 are not in the list, so their keys go to the base.
bool CPopBuyConfirm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && packet) {
        for (int id : {108, 109, 112, 113, 114, 116, 117}) {
            if (watched == Edit(id)) {
                KeyUp(id);
                // The release is consumed here and does not reach the edit or the base filter.
                return true;
            }
        }
    }
    return CBasePopWnd::eventFilter(watched, event);
}

// Gathers the texts and lets AcceptConfirm decide. Only the percentages are read, not the prices
// in 108 and 112, so a changed price counts solely through the percentage that StepPrice or KeyUp
// derived from it.
void CPopBuyConfirm::OnOK()
{
    if (!packet)
        return;
    ConfirmInputs in;
    in.targetPct = ovp::FromQString(Edit(109)->text());
    in.stopPct = ovp::FromQString(Edit(113)->text());
    in.holdValue = ovp::FromQString(Edit(111)->text());
    in.targetShare = ovp::FromQString(Edit(114)->text());
    in.splitCount = ovp::FromQString(Edit(116)->text());
    in.splitSeconds = ovp::FromQString(Edit(117)->text());
    in.firstQty = ovp::FromQString(Edit(115)->text());
    in.holdRow = holdList_->currentIndex();
    const ConfirmCheck c = AcceptConfirm(*packet, in);
    if (!c.accepted) {
        if (message_)
            message_(c.message);
        // After a refusal the popup stays open; when the check names a percentage, the caret goes
        // there so the user can correct it.
        if (c.focus != ConfirmCheck::Focus::None) {
            ov::COVEdit* e = Edit(c.focus == ConfirmCheck::Focus::TargetPct ? 109 : 113);
            e->setFocus();
            e->MoveCaretToEnd();
        }
        return;
    }
    EndOK();
}

ovp::LRESULT CPopBuyConfirm::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ov::WM_COMMAND) {
        // The low 16 bits of wParam carry the control id; the high word holds the notification
        // code and is masked off.
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == kBuyId) {
            OnOK();
            return 0;
        }
        if (id == kCancelId) {
            EndCancel();
            return 0;
        }
    }
    return CBasePopWnd::WindowProc(msg, wParam, lParam);
}

void CPopBuyConfirm::paintEvent(QPaintEvent* e)
{
    CBasePopWnd::paintEvent(e);
    if (!packet)
        return;
    QPainter p(this);
    const QFont font = ovp::FaceFont(QStringLiteral("굴림"), 9);
    p.setFont(font);
    const QRect table =
        QRect(QPoint(bodyRect.left() + 4, bodyRect.top() + 3), QPoint(bodyRect.right() - 5, bodyRect.bottom() - 78));
    constexpr int kRow = 40, kLabel = 97;
    p.fillRect(table, Qt::white);
    p.fillRect(QRect(table.left(), table.top(), kLabel, 10 * kRow), QColor(241, 234, 217));
    p.setPen(QColor(131, 114, 79));
    p.setBrush(Qt::NoBrush);
    // Eleven lines close ten rows, hence the inclusive bound.
    for (int r = 0; r <= 10; ++r)
        p.drawLine(table.left(), table.top() + r * kRow, table.right(), table.top() + r * kRow);
    p.drawLine(table.left(), table.top(), table.left(), table.top() + 10 * kRow);
    p.drawLine(table.left() + kLabel, table.top(), table.left() + kLabel, table.top() + 10 * kRow);
    p.drawLine(table.right(), table.top(), table.right(), table.top() + 10 * kRow);
    const char* labels[10] = {"종목명", "유형",   "수량",         "가격",     "목표가",
                              "보유선", "손절가", "1차 매도수량", "분할매도", "주문금액"};
    p.setPen(QColor(50, 50, 50));
    auto rowRect = [&](int r) { return QRect(table.left(), table.top() + r * kRow, kLabel, kRow); };
    for (int r = 0; r < 10; ++r)
        p.drawText(rowRect(r), Qt::AlignCenter, QString::fromUtf8(labels[r]));
    auto valueRect = [&](int r) {
        return QRect(table.left() + kLabel + 10, table.top() + r * kRow, table.width() - kLabel - 20, kRow);
    };
    p.drawText(QRect(bodyRect.left(), table.bottom() + 8, bodyRect.width(), 24), Qt::AlignCenter,
               QStringLiteral("상기와 같이 매수 주문을 설정합니다."));

    if (held_) {
        // Covers rows 4 to 8, the strategy rows, from one pixel inside: 5 * 40 - 1 = 199 pixels
        // high, so the grid lines around them remain visible.
        const QRect notice(table.left() + kLabel + 1, table.top() + 4 * kRow + 1, table.width() - kLabel - 2,
                           5 * kRow - 1);
        p.fillRect(notice, Qt::white);
        QFont bold = titleFont;
        p.setFont(bold);
        p.drawText(notice.adjusted(10, 40, -10, -40), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("보유종목의 추가매수 입니다.\n\n\n추가매수는 기존 전략으로 계속 유지 됩니다.\n\n\n"
                                  "매수 체결후 전략을 확인해 주세요."));
        p.setFont(font);
    } else {
        p.setPen(QColor(204, 204, 204));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so growing
        // only the left and top puts the frame just outside the edit on all four sides. Id 110 is
        // absent because its edit is null.
        for (int id : {108, 109, 111, 112, 113, 114, 115, 116, 117, 118})
            p.drawRect(Edit(id)->geometry().adjusted(-1, -1, 0, 0));
        p.setPen(QColor(50, 50, 50));
        // After the edit, or after its spin when it has one.
        auto after = [&](int id, const QString& t, int gap = 4) {
            const QRect g = Edit(id)->geometry();
            p.drawText(QRect(g.right() + gap, g.top(), 40, g.height()), Qt::AlignLeft | Qt::AlignVCenter, t);
        };
        auto before = [&](int id, const QString& t) {
            const QRect g = Edit(id)->geometry();
            p.drawText(QRect(g.left() - 84, g.top(), 80, g.height()), Qt::AlignRight | Qt::AlignVCenter, t);
        };
        after(109, QStringLiteral("%"));
        after(113, QStringLiteral("%"));
        // The holding's lines are these percentages of the price it is bought at, which a market
        // order or a limit filled lower makes other than the prices shown here.
        p.setPen(QColor(128, 128, 128));
        for (int id : {109, 113}) {
            const QRect g = Edit(id)->geometry();
            p.drawText(QRect(g.right() + 24, g.top(), table.right() - g.right() - 28, g.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("체결가 기준"));
        }
        p.setPen(QColor(50, 50, 50));
        before(114, QStringLiteral("보유수량의 "));
        // The gap of 20 clears the spin: the edit ends at 222, its spin covers 224 to 237, and the
        // text starts at 242.
        after(114, QStringLiteral("%"), 20);
        before(115, QStringLiteral("약 "));
        after(115, QStringLiteral("주"));
        before(116, QStringLiteral("횟수 "));
        before(117, QStringLiteral("회 / 간격 "));
        after(117, QStringLiteral("초"), 20);
        before(118, QStringLiteral("1회 약 "));
        after(118, QStringLiteral("주"));
        // Fewer shares than splits: what the splits really sell, in grey at the right of the row below.
        const std::u16string fewShares = SplitSellNote(packet->GetTagInt64(ov::tag::QTY, 0), Edit(116)->GetInt64());
        if (!fewShares.empty()) {
            p.setPen(QColor(128, 128, 128));
            // Right-aligned because the order amount is drawn at the left of the same row.
            p.drawText(valueRect(9), Qt::AlignRight | Qt::AlignVCenter, ovp::ToQString(u"분할매도 " + fewShares));
            p.setPen(QColor(50, 50, 50));
        }
    }
    // The order's values.
    const ov::Packet& o = *packet;
    const std::u16string hocode = o.GetTag(ov::tag::HOCODE);
    p.setPen(QColor(50, 50, 50));
    p.drawText(valueRect(0), Qt::AlignLeft | Qt::AlignVCenter, ovp::ToQString(o.GetTag(ov::tag::HNAME)));
    // The name's width in the current font places the grey stock code directly behind it.
    const int nameWidth = p.fontMetrics().horizontalAdvance(ovp::ToQString(o.GetTag(ov::tag::HNAME)));
    p.setPen(QColor(128, 128, 128));
    p.drawText(valueRect(0).adjusted(nameWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral(" %1").arg(ovp::ToQString(o.GetTag(ov::tag::SHCODE))));
    p.setPen(QColor(50, 50, 50));
    p.drawText(valueRect(1), Qt::AlignLeft | Qt::AlignVCenter, ovp::ToQString(PriceTypeName(hocode)));
    p.setPen(kBrown);
    const std::int64_t qty = o.GetTagInt64(ov::tag::QTY, 0);
    p.drawText(valueRect(2), Qt::AlignLeft | Qt::AlignVCenter, ovp::ToQString(ov::FormatNumberWithCommas(qty, true)));
    // A market order has no price of its own, so the price row shows a dash.
    const bool market = hocode == u"03";
    p.drawText(valueRect(3), Qt::AlignLeft | Qt::AlignVCenter,
               market ? QStringLiteral("-")
                      : ovp::ToQString(ov::FormatNumberWithCommas(o.GetTagInt64(ov::tag::PRC, 0), true)));
    // For a market order the amount is an estimate from HOPRC and is marked "약": 10 shares at a
    // HOPRC of 5,000 give about 50,000. Other orders multiply by their PRC.
    const std::int64_t amount = qty * (market ? o.GetTagInt64(ov::tag::HOPRC, 0) : o.GetTagInt64(ov::tag::PRC, 0));
    p.drawText(valueRect(9), Qt::AlignLeft | Qt::AlignVCenter,
               (market ? QStringLiteral("약 ") : QString()) + ovp::ToQString(ov::FormatNumberWithCommas(amount, true)));
    DrawCaption(p, QStringLiteral("매수주문확인"));
}

}  // namespace ovui
