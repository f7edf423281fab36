/*
 * Edits one stock's practice registration and leaves the outcome in the packet it was opened with.
 * DoModalPacket first looks the stock up in the popup's own copies and loads the controls, then
 * hands over to the base's modal run. Button messages pass through WindowProc to Command, which
 * checks that a packet is there before OnOK or OnDelete use it. Both of those end with EndOK, so
 * the caller learns from the packet, not from the result, whether to register or delete.
 * paintEvent draws the form, with help text that follows the chosen trade type.
 */
#include "ui/training/COV3PopSTG.h"

#include <QPainter>

#include "common/packet/PacketTags.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/COVComboBox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "platform/fonts/FontSubstitutes.h"
#include "ui/training/PracticeForm.h"
#include "ui/training/PracticePopupLook.h"

namespace ovui::training {

using namespace practice;

namespace {

// The form's rows: the stock, the trade type with its two help lines, the flag with its three.
constexpr int kNameTop = 26, kTypeTop = 66, kFlagTop = 226, kFormBottom = 346;

}  // namespace

// The three buttons start 124 px apart, at 71, 195 and 319. DoModalPacket relies on these
// positions when it closes the gap left by a hidden delete button.
COV3PopSTG::COV3PopSTG(std::vector<CMultiMM> registrations, MessageFn message)
    : registrations_(std::move(registrations)), message_(std::move(message)), type_(new ov::COVComboBox(this)),
      price_(MakeNumberEdit(this, kPriceId, QRect(250, 76, 80, 20))),
      autoRemove_(new ov::COVCheckbox(QStringLiteral("자동삭제"), this, handle(), kAutoRemoveId)),
      cancel_(MakeButton(this, handle(), kCancelId, QStringLiteral("취소"), kCancelFace, bigTitleFont, 71)),
      delete_(MakeButton(this, handle(), kDeleteId, QStringLiteral("등록삭제"), kDeleteFace, bigTitleFont, 195)),
      ok_(MakeButton(this, handle(), kOkId, QStringLiteral("확인"), kOkFace, bigTitleFont, 319))
{
    type_->setGeometry(QRect(QPoint(117, 76), QPoint(239, 95)));
    type_->SetControlFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    type_->setObjectName(QString::number(kTypeId));
    // The position in this list is the trade type itself: 0, 1 and 2 are loaded from a
    // registration, passed to ConfirmRegistration and used to pick the help text. A new order here
    // must be matched in all of them.
    for (const char16_t* t : {u"QLM에 맞김", u"알람매매", u"종가매매"})
        type_->addItem(QString::fromUtf16(t));
    type_->SetCurSelRedraw(0);
    // The help lines and the alarm price's frame are painted by the popup, not by the combo box,
    // so a new choice has to repaint the whole form.
    QObject::connect(type_, &QComboBox::currentIndexChanged, this, [this](int) { update(); });
    autoRemove_->setGeometry(117, 76 + 160, 160, 20);
    autoRemove_->backColor = Qt::white;
    defaultCommand = kOkId;
}

// An id other than confirm or delete gives the cancel button, so the result is never null.
ov::CRoundButton* COV3PopSTG::Button(int id) const
{
    return id == kOkId ? ok_ : id == kDeleteId ? delete_ : cancel_;
}

int COV3PopSTG::DoModalPacket(ov::Packet& p, QWidget* parent, bool keepParentEnabled)
{
    // The lookup comes before the modal run so that the popup opens with its controls already set.
    // A delete button hidden here is not shown again by the other branch, so use a new popup for
    // each stock.
    if (const auto found = BeginRegistration(p, registrations_)) {
        // A stored type outside the list is brought to its nearest end: 7 selects 2 and -1 selects
        // 0. Confirming then passes on the selected type, not the stored one.
        type_->SetCurSelRedraw(std::clamp(found->TradeType(), 0, 2));
        autoRemove_->SetCheck(found->AutoRemove());
        if (found->AlarmPrice() > 0)
            price_->SetInt64(found->AlarmPrice());
        delete_->setEnabled(true);
    } else {
        // Nothing to delete: the two other buttons close up towards the middle.
        delete_->hide();
        // Both buttons move inwards by the same half width, so the pair stays centred where the
        // delete button was: 71 and 319 both lie 124 px from 195.
        cancel_->move(71 + kButtonWidth / 2, kButtonTop);
        ok_->move(319 - kButtonWidth / 2, kButtonTop);
    }
    return CBasePopWnd::DoModalPacket(p, parent, keepParentEnabled);
}

void COV3PopSTG::SelectType(int type)
{
    type_->SetCurSelRedraw(type);
    // Qt merges repeated update() calls into one paint, so asking here as well as in the index
    // handler costs nothing.
    update();
}

void COV3PopSTG::OnOK()
{
    // The price text is handed over whatever the type; ConfirmRegistration decides whether it
    // matters. A returned refusal carries its own text and title, and the popup stays open with
    // the price selected for retyping.
    const auto refusal =
        ConfirmRegistration(*packet, type_->currentIndex(), price_->text().toStdU16String(), autoRemove_->GetCheck());
    if (refusal) {
        if (message_)
            message_(this, refusal->message, refusal->title, 1);
        price_->setFocus();
        price_->selectAll();
        return;
    }
    EndOK();
}

void COV3PopSTG::OnDelete()
{
    // Only an answer of 1 goes on to delete. With no message function set, the question is skipped
    // and the deletion goes ahead.
    if (message_ && message_(this, DeleteQuestion(*packet), kDeleteTitle, 2) != 1)
        return;
    DeleteRegistration(*packet);
    EndOK();
}

void COV3PopSTG::Command(int id)
{
    // The visibility test makes the delete id do nothing for a stock that is not registered, even
    // when Command is called directly. isVisible() is also false until the popup itself is shown.
    if (id == kOkId && packet)
        OnOK();
    else if (id == kDeleteId && packet && delete_->isVisible())
        OnDelete();
    else if (id == kCancelId)
        EndCancel();
}

ovp::LRESULT COV3PopSTG::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ov::WM_COMMAND) {
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == kOkId || id == kDeleteId || id == kCancelId) {
            Command(id);
            return 0;
        }
    }
    return CBasePopWnd::WindowProc(msg, wParam, lParam);
}

void COV3PopSTG::paintEvent(QPaintEvent* e)
{
    CBasePopWnd::paintEvent(e);
    QPainter p(this);
    p.fillRect(QRect(1, kCaptionHeight, width() - 2, height() - kCaptionHeight - 1), Qt::white);
    DrawCaption(p, packet ? QString::fromStdU16String(packet->GetTag(ov::tag::TIT)) : QString());
    DrawFormRow(p, width(), kNameTop, kTypeTop, QStringLiteral("종목명"), titleFont);
    DrawFormRow(p, width(), kTypeTop, kFlagTop, QStringLiteral("매매타입"), titleFont);
    DrawFormRow(p, width(), kFlagTop, kFormBottom, QStringLiteral("자동제거"), titleFont);

    const QFont gui = ovp::FaceFont(QStringLiteral("굴림"), 9);
    const int x = kLabelWidth + 12;
    if (packet) {
        p.setFont(titleFont);
        p.setPen(kFormText);
        const QString name = QString::fromStdU16String(packet->GetTag(ov::tag::HNAME));
        const QRect nameRect(x, kNameTop, width() - x - 8, kTypeTop - kNameTop);
        p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
        // The name's width must be measured while titleFont is still set, because the code that
        // follows it is drawn in the smaller font. Measured later, the two texts would overlap or
        // drift apart.
        const int after = x + p.fontMetrics().horizontalAdvance(name);
        p.setFont(gui);
        p.setPen(QColor(128, 128, 128));
        p.drawText(QRect(after, kNameTop, width() - after - 8, kTypeTop - kNameTop), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral(" ") + QString::fromStdU16String(packet->GetTag(ov::tag::SHCODE)));
    }
    static const char16_t* const kHelp[3][2] = {
        {u"Quick Lesson Mode 이 알아서", u"적절한 시점에 매매를 하게끔 하는 설정입니다."},
        {u"알람가를 정해서 알람가 근처에서", u"적절한 시점에 매매를 하게끔 하는 설정입니다."},
        {u"종가상황을  보고 종가매수를", u"진행하게끔 하는 설정입니다."}};
    // currentIndex() is -1 when nothing is selected, which would read outside kHelp.
    const int type = std::clamp(type_->currentIndex(), 0, 2);
    p.setFont(gui);
    p.setPen(kFormText);
    for (int i = 0; i < 2; ++i)
        p.drawText(QRect(x, 116 + 22 * i, width() - x - 8, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf16(kHelp[type][i]));
    if (type == kAlarmTrade)  // the alarm price is asked for only then
        DrawEditFrame(p, price_, kFormLine);
    DrawEditFrame(p, type_, kEditFrame);
    static const char16_t* const kFlagHelp[] = {u"사용자가 제거 할때까지 계속 반복적으로 매매가",
                                                u"이루어 지는 것이 기본입니다.",
                                                u"자동제거 체크시 한번의 매매 후 등록이 제거 됩니다."};
    p.setPen(kFormText);
    // The lines start at 266, 288 and 310; the last ends at 330, still inside the row that closes
    // at 346.
    for (int i = 0; i < 3; ++i)
        p.drawText(QRect(x, 266 + 22 * i, width() - x - 8, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf16(kFlagHelp[i]));
    p.setFont(titleFont);
    p.drawText(QRect(1, kFormBottom + 20, width() - 2, 30), Qt::AlignCenter,
               QStringLiteral("상기와 같이 QLM 등록을 설정합니다."));
}

}  // namespace ovui::training
