/*
 * Turns a notification packet into a small popup that slides up in the main window's bottom-right
 * corner. ApplyPacket and SetNotification both go through Take, which copies the packet into
 * note_, picks the look by its IDX and plays the sound; ApplyPacket then places the window and
 * starts the timers. WindowProc sends slide ticks to Slide and the confirm button to Command.
 * paintEvent reads note_ and idx_ afresh, so new content needs no more than a repaint.
 */
#include "ui/popups/CPopAlarm.h"

#include <QPainter>

#include "common/link/WindowMessages.h"
#include "common/numbers/NumberText.h"
#include "common/packet/PacketKind.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/QtColor.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/shell/SoundService.h"
#include "platform/text/QtText.h"
#include "ui/popups/PopupResources.h"

namespace ovui {
namespace {

// Buy red, sell blue, modify green, cancel grey, refusal and system notices white on sky blue,
// price alarms pale blue-grey.
constexpr CPopAlarm::Look kLooks[] = {
    {ov::alert::kBuyFill, u"매수체결", 0xF4CCC6, 0xF8E0DD, ov::tag::BUYSD, 370},
    {ov::alert::kSellFill, u"매도체결", 0xCCDCEE, 0xE6EEF5, ov::tag::SELLSD, 369},
    {ov::alert::kModified, u"주문정정", 0xD1DAB8, 0xEEE9D5, nullptr, 0},
    {ov::alert::kCancelled, u"주문취소", 0xD6CEBE, 0xF1EAD9, nullptr, 0},
    {ov::alert::kRejected, u"주문거부", 0xFFFFFF, 0xF2CA69, nullptr, 0},
    {ov::alert::kSystem, u"시스템알림", 0xFFFFFF, 0xF2CA69, nullptr, 0},
    {ov::alert::kPriceAlarm, u"종목알림", 0xF1EAD9, 0xF1EAD9, ov::tag::ALARMSD, 373},
};
const QColor kOkFace(0xC8, 0x2A, 0x48);
const QColor kText(0x32, 0x32, 0x32);
const QColor kNumber(0xF8, 0x5D, 0x00);
const QColor kAlarmTitle(0x5C, 0x48, 0x1F);

// Separators, no sign; what is not a number shows as 0.
QString Number(const ov::Packet& p, std::string_view tag)
{
    return ovp::ToQString(ov::FormatNumberWithCommas(ov::ParseInt64(p.GetTag(tag)), true));
}

}  // namespace

const CPopAlarm::Look* CPopAlarm::LookOf(int idx)
{
    for (const Look& l : kLooks)
        if (l.idx == idx)
            return &l;
    return nullptr;
}

CPopAlarm::CPopAlarm(ovp::Hwnd mainWnd, Owner owner) : CBasePopWnd(mainWnd), owner_(std::move(owner))
{
    // A notification never takes the focus from what the user is typing into.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt hides a window whose flags change while it is shown, so they are set here, before the
    // first show().
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    font9_ = ovp::FaceFont(QStringLiteral("굴림"), 9);
    bold9_ = font9_;
    bold9_.setBold(true);
    ok_ = new ov::CRoundButton(QStringLiteral("확인"), this, handle(), kOkButton);
    // The button's top is at y 126, so while the window is 20 or 100 px high it lies outside the
    // visible part and appears with the full 160 px.
    ok_->setGeometry(92, 126, 50, 20);
    ok_->font = font9_;
    ok_->setObjectName(QString::number(kOkButton));
}

void CPopAlarm::Take(const ov::Packet& p)
{
    // The popup's own copy; a '%' of the text is shown as the full-width '％'.
    std::u16string text = p.GetText();
    for (char16_t& c : text)
        if (c == u'%')
            c = u'％';
    note_.SetText(text);
    marker_ = 1;
    idx_ = static_cast<int>(note_.GetTagInt64(ov::tag::IDX, 0));
    // An unknown IDX keeps the former caption, colours and bitmap and stays silent, yet idx_ has
    // already changed and paintEvent picks its layout by it. Kinds without a sound have a null
    // soundKey; testing soundId first keeps that null from being used as a tag.
    if (const Look* look = LookOf(idx_)) {
        caption_ = QString::fromUtf16(look->caption);
        back_ = ov::ToQColor(look->back);
        panel_ = ov::ToQColor(look->panel);
        backColor = back_;
        ok_->backColor = ok_->borderColor = kOkFace;
        ok_->textColor = Qt::white;
        // Other kinds clear the bitmap, since a reused popup may still hold the one of an earlier
        // price alarm.
        bitmap_ = idx_ == ov::alert::kPriceAlarm ? PopupResources().Bitmap(IDB_ALARM) : QPixmap();
        // An absent setting counts as on; a sound that cannot play is silence.
        if (look->soundId != 0 && (!owner_.settings || owner_.settings->GetTagInt64(look->soundKey, 1) == 1))
            ovp::CurrentSoundService().play(look->soundId);
    }
    ok_->update();
    update();
}

void CPopAlarm::ApplyPacket(const ov::Packet& p)
{
    Take(p);
    const QRect main = owner_.mainWindow ? owner_.mainWindow->window()->geometry() : QRect(0, 0, 1024, 768);
    // left + width is the first pixel past the window, whereas QRect::right() would be one less.
    // With the fallback 1024 x 768 the target is (784, 608, 240, 160) and the first strip starts
    // at y 748.
    const int right = main.left() + main.width();
    const int bottom = main.top() + main.height();
    target_ = QRect(right - kWidth, bottom - kHeight, kWidth, kHeight);
    top_ = bottom - kFirstHeight;
    setGeometry(right - kWidth, top_, kWidth, kFirstHeight);
    show();
    raise();
    const auto seconds = note_.GetTagInt64(ov::tag::AUTOEXIT, 0);
    if (seconds > 0) {
        autoExitRuns_ = true;
        SetTimer(kAutoExitTimer, static_cast<ovp::UINT>(seconds * 1000));
    }
    SetTimer(kSlideTimer, kSlideMs);
}

void CPopAlarm::SetNotification(const ov::Packet& p)
{
    Take(p);
}

void CPopAlarm::Slide()
{
    // With the bottom at 768, top_ goes 748, 668, 588: the first tick gives 100 px, the second
    // would give 180, more than 160, so the window takes target_ exactly and the timer ends.
    top_ -= kSlideStep;
    const int bottom = target_.top() + target_.height();
    if (bottom - top_ > kHeight) {
        KillTimer(kSlideTimer);
        setGeometry(target_);
        top_ = target_.top();
        return;
    }
    setGeometry(target_.left(), top_, kWidth, bottom - top_);
}

void CPopAlarm::OnAutoExit()
{
    KillTimer(kAutoExitTimer);
    autoExitRuns_ = false;
    ClosePopup();
}

// Closes the popup on confirmation, after any request to the view has been posted. An empty
// viewCategory cannot tell what the view shows, so the request is then posted as well; without a
// view none is.
void CPopAlarm::Command(int id)
{
    if (id != kOkButton)
        return;
    // A price alarm confirmed takes the stock list to the alarm category, unless it is there.
    if (idx_ == ov::alert::kPriceAlarm && owner_.view &&
        (!owner_.viewCategory || owner_.viewCategory() != ov::category::kAlarms))
        ovp::PostMessage(owner_.view, ov::link::UM_PACKET, ov::ToInt(ov::kind::kCategoryRequest),
                         ov::ToInt(ov::category::kAlarms));
    if (autoExitRuns_) {
        KillTimer(kAutoExitTimer);
        autoExitRuns_ = false;
    }
    ClosePopup();
}

ovp::LRESULT CPopAlarm::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ovp::WM_TIMER && wParam == kSlideTimer) {
        Slide();
        return 0;
    }
    // The low 16 bits hold the control id; the upper ones can carry a notification code, so they
    // are masked off. The auto-exit timer is not caught here and goes on to the base class.
    if (msg == ov::WM_COMMAND && (wParam & 0xFFFF) == kOkButton) {
        Command(kOkButton);
        return 0;
    }
    return CBasePopWnd::WindowProc(msg, wParam, lParam);
}

void CPopAlarm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), back_);
    p.fillRect(QRect(QPoint(6, 27), QPoint(227, 116)), panel_);
    // At the first 20 px there is no room for the text, so it appears from the 100 px step on;
    // marker_ keeps an unfilled popup empty.
    if (height() >= kContentHeight && marker_) {
        const QString name = ovp::ToQString(note_.GetTag(ov::tag::HNAME));
        const QString code = ovp::ToQString(note_.GetTag(ov::tag::SHCODE));
        if (idx_ == ov::alert::kPriceAlarm) {
            if (!bitmap_.isNull())
                p.drawPixmap(6, 27, bitmap_);
            p.setFont(titleFont);
            p.setPen(kAlarmTitle);
            p.drawText(QRect(86, 43, 140, 20), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("알람가도착"));
            p.setFont(font9_);
            p.setPen(kText);
            p.drawText(QRect(86, 68, 140, 16), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("%1(%2)").arg(name, code));
            p.drawText(QRect(86, 90, 60, 16), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("알람가"));
            const QString price = Number(note_, ov::tag::PRC);
            p.setFont(bold9_);
            p.setPen(kNumber);
            p.drawText(QRect(127, 90, 100, 16), Qt::AlignLeft | Qt::AlignTop, price);
            // Measured in the bold font the price was drawn in, so the next word follows it
            // whatever its length: a price 40 px wide puts it at 127 + 40 + 5 = 172.
            const int after = 127 + QFontMetrics(bold9_).horizontalAdvance(price) + 5;
            p.setFont(font9_);
            p.setPen(kText);
            p.drawText(QRect(after, 90, 40, 16), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("도착"));
        } else if (idx_ == 1004) {
            p.setFont(titleFont);
            p.setPen(Qt::black);
            p.drawText(QRect(QPoint(6, 27), QPoint(227, 116)).adjusted(10, 10, -10, -10),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       QStringLiteral("00:00~07:10 까지\n") + ovp::ToQString(note_.GetTag(ov::tag::R_MSG)));
        } else {
            p.setFont(titleFont);
            p.setPen(Qt::black);
            p.drawText(QRect(21, 37, 200, 20), Qt::AlignLeft | Qt::AlignTop, name);
            const int codeX = 21 + QFontMetrics(titleFont).horizontalAdvance(name);
            p.setFont(font9_);
            p.drawText(QRect(codeX, 39, 220 - codeX, 18), Qt::AlignLeft | Qt::AlignTop,
                       QStringLiteral("(%1)").arg(code));
            // Each row gives its y, its tag and its unit; the labels below must keep the same
            // order, as one index serves both.
            const std::pair<int, std::pair<const char*, const char16_t*>> rows[] = {{62, {ov::tag::PRC, u"원"}},
                                                                                    {82, {ov::tag::QTY, u"주"}}};
            const char16_t* labels[] = {u"·단가 : ", u"·수량 : "};
            for (int i = 0; i < 2; ++i) {
                const int y = rows[i].first;
                p.setFont(font9_);
                p.setPen(Qt::black);
                p.drawText(QRect(21, y, 60, 16), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf16(labels[i]));
                const QString value = Number(note_, rows[i].second.first);
                p.setFont(bold9_);
                p.setPen(kNumber);
                p.drawText(QRect(66, y, 120, 16), Qt::AlignLeft | Qt::AlignTop, value);
                const int after = 66 + QFontMetrics(bold9_).horizontalAdvance(value) + 5;
                p.setFont(font9_);
                p.setPen(kText);
                p.drawText(QRect(after, y, 30, 16), Qt::AlignLeft | Qt::AlignTop,
                           QString::fromUtf16(rows[i].second.second));
            }
        }
    }
    DrawCaption(p, caption_);
    p.setPen(QColor(64, 64, 64));
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's right and bottom;
    // shrinking by 1 keeps those lines inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace ovui
