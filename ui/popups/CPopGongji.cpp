/*
 * Shows a notice as plain text in a read-only box under a drawn caption. RunNotice ties the packet
 * to the popup, creates the window, fills it through ApplyPacket and then waits in the dialog
 * service until the run ends. The text box is placed from bodyRect, so it follows each layout of
 * the caption.
 */
#include "ui/popups/CPopGongji.h"

#include <QPainter>
#include <QTextEdit>

#include "common/packet/PacketTags.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/shell/DialogService.h"
#include "platform/text/Codepage.h"

namespace ovui {
namespace {
const QColor kBack(0xFF, 0xF8, 0xDE);
}

CPopGongji::CPopGongji()
{
    text_ = new QTextEdit(this);
    text_->setObjectName(QString::number(kTextBox));
    text_->setReadOnly(true);
    text_->setAcceptRichText(false);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setFont(ovp::FaceFont(QStringLiteral("나눔고딕"), 13));
    QPalette pal = text_->palette();
    pal.setColor(QPalette::Base, kBack);
    pal.setColor(QPalette::Text, Qt::black);
    text_->setPalette(pal);
    LayoutCaption();
}

int CPopGongji::RunNotice(ov::Packet& notice, QWidget* parent)
{
    modal = true;
    // Set before ApplyPacket runs, which prefers this packet to its argument. Only the address is
    // kept, so the notice has to outlive the run.
    packet = &notice;
    CreatePopup(QRect(0, 0, static_cast<int>(notice.GetTagInt64(ov::tag::WW, 500)),
                      static_cast<int>(notice.GetTagInt64(ov::tag::HH, 500))),
                parent, ovp::Utf16ToUtf8(notice.GetTag(ov::tag::TIT)));
    ApplyPacket(notice);
    // Hiding (ESC, the close button) ends the run.
    return ovp::CurrentDialogService().runModal(*this);
}

void CPopGongji::LayoutCaption()
{
    CBasePopWnd::LayoutCaption();
    // The test covers a layout done before the constructor has made the box.
    if (text_)
        text_->setGeometry(bodyRect.adjusted(kMargin, kMargin, -kMargin, -kMargin));
}

void CPopGongji::ApplyPacket(const ov::Packet& p)
{
    CBasePopWnd::ApplyPacket(p);
    const ov::Packet& shown = packet ? *packet : p;
    title_ = QString::fromStdU16String(shown.GetTag(ov::tag::TIT));
    text_->setPlainText(QString::fromStdU16String(shown.GetTag(ov::tag::MSG)));
    LayoutCaption();
}

void CPopGongji::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBack);
    DrawCaption(p, title_);
    p.setPen(QColor(64, 64, 64));
    // A one pixel pen draws the right and bottom lines one pixel past the rectangle, so it is
    // shrunk by one to keep them inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace ovui
