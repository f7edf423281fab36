/*
 * Asks for the practice money and writes it into the packet the popup was opened with. A button's
 * WM_COMMAND goes through WindowProc to Command, which either stores the converted entry and ends
 * the modal run, refuses it and stays open, or cancels. The fixed parts of the form are painted
 * around the child controls in paintEvent.
 */
#include "ui/training/COV3PopConfig.h"

#include <QPainter>

#include "common/packet/PacketTags.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "platform/fonts/FontSubstitutes.h"
#include "ui/training/PracticeForm.h"
#include "ui/training/PracticePopupLook.h"

namespace ovui::training {

using namespace practice;

// QRect built from two points includes both corners, so the edit is 123 x 20. The buttons get x 0
// because resizeEvent places them.
COV3PopConfig::COV3PopConfig(MessageFn message)
    : message_(std::move(message)), edit_(MakeNumberEdit(this, kEditId, QRect(QPoint(117, 36), QPoint(239, 55)))),
      cancel_(MakeButton(this, handle(), kCancelId, QStringLiteral("취소"), kCancelFace, bigTitleFont, 0)),
      ok_(MakeButton(this, handle(), kOkId, QStringLiteral("확인"), kOkFace, bigTitleFont, 0))
{
    defaultCommand = kOkId;
}

void COV3PopConfig::resizeEvent(QResizeEvent* e)
{
    CBasePopWnd::resizeEvent(e);
    // The two buttons centred, 6 px apart.
    const int left = (width() - 2 * kButtonWidth - 6) / 2;
    cancel_->move(left, kButtonTop);
    ok_->move(left + kButtonWidth + 6, kButtonTop);
}

void COV3PopConfig::Command(int id)
{
    // Without a packet there is nowhere to write the amount, so confirming does nothing;
    // cancelling still works.
    if (id == kOkId && packet) {
        const auto money = GameMoneyOfEntry(edit_->text().toStdU16String());
        if (!money) {
            // The constructor's default leaves message_ empty, and calling an empty std::function
            // throws. The refusal itself does not depend on it.
            if (message_)
                message_(this, kGameMoneyTooLarge, kSettingsTitle, 1);
            edit_->setFocus();
            edit_->selectAll();
            return;
        }
        packet->SetTagInt64(ov::tag::GAMEMONEY, *money);
        EndOK();
    } else if (id == kCancelId) {
        EndCancel();
    }
}

ovp::LRESULT COV3PopConfig::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ov::WM_COMMAND) {
        // The low 16 bits of wParam hold the control id; the high bits are masked off before
        // comparing.
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == kOkId || id == kCancelId) {
            Command(id);
            return 0;
        }
    }
    return CBasePopWnd::WindowProc(msg, wParam, lParam);
}

void COV3PopConfig::paintEvent(QPaintEvent* e)
{
    CBasePopWnd::paintEvent(e);
    QPainter p(this);
    // The fill covers what the base painted below the caption except a one-pixel edge, so it has
    // to come before the row, edit frame and unit text.
    p.fillRect(QRect(1, kCaptionHeight, width() - 2, height() - kCaptionHeight - 1), Qt::white);
    DrawCaption(p, packet ? QString::fromStdU16String(packet->GetTag(ov::tag::TIT)) : QString());
    DrawFormRow(p, width(), 26, 66, QStringLiteral("QLM 설정액"), titleFont);
    DrawEditFrame(p, edit_, kEditFrame);
    p.setPen(kFormText);
    p.setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    p.drawText(QRect(edit_->geometry().right() + 6, edit_->y(), 60, edit_->height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("만원"));
}

}  // namespace ovui::training
