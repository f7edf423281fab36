/*
 * Runs a modal message box whose title, text, size and button mode all come from the caller's
 * packet. RunModal fills in missing tags and enters the base's modal run, ApplyPacket decides
 * whether the cancel button shows, and painting reads MSG and TIT from the held packet afresh.
 * Both buttons exist in either mode, so the mode changes visibility and not positions. Painting
 * relies on the rectangles that LayoutCaption sets, which is why a resize recomputes them.
 */
#include "ui/popups/CPopMessageBox.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include "common/packet/PacketTags.h"
#include "platform/fonts/FontSubstitutes.h"
#include "ui/popups/PopupResources.h"

namespace ovui {

CPopMessageBox::CPopMessageBox()
    : confirm_(new QPushButton(QStringLiteral("확인"), this)), cancel_(new QPushButton(QStringLiteral("취소"), this)),
      warning_(PopupResources().Bitmap(IDB_WARNING))
{
    confirm_->setObjectName(QStringLiteral("101"));
    cancel_->setObjectName(QStringLiteral("102"));
    QObject::connect(confirm_, &QPushButton::clicked, [this] { EndOK(); });
    QObject::connect(cancel_, &QPushButton::clicked, [this] { EndCancel(); });
}

int CPopMessageBox::RunModal(ov::Packet& packet, QWidget* parent)
{
    if (!packet.Has(ov::tag::TIT))
        packet.AddTag(ov::tag::TIT, u"오르반트레이더V2");
    // WW stands for the whole size: a caller with its own size gives both tags, since an HH
    // without WW is overwritten with 180.
    if (!packet.Has(ov::tag::WW)) {
        packet.SetTagInt64(ov::tag::WW, 380);
        packet.SetTagInt64(ov::tag::HH, 180);
    }
    return DoModalPacket(packet, parent, false);
}

void CPopMessageBox::ApplyPacket(const ov::Packet& p)
{
    CBasePopWnd::ApplyPacket(p);
    cancel_->setVisible(p.GetGBN() != kConfirmOnly);
    confirm_->setFocus();
    update();
}

void CPopMessageBox::keyPressEvent(QKeyEvent* e)
{
    // The visibility test keeps Enter from pressing a hidden cancel button when the box shows
    // confirm alone.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        (focusWidget() == cancel_ && cancel_->isVisible() ? cancel_ : confirm_)->click();
        return;
    }
    CBasePopWnd::keyPressEvent(e);
}

void CPopMessageBox::LayoutCaption()
{
    const QRect client = rect();
    CBasePopWnd::LayoutCaption();
    // These replace the base's rectangles, so the base must run first. At height 180 the footer
    // starts at y 142.
    captionRect = QRect(0, 0, client.width(), kCaptionHeight);
    bodyRect = QRect(0, kCaptionHeight, client.width(), std::max(0, client.height() - kCaptionHeight - 38));
    footerRect = QRect(0, client.height() - 38, client.width(), 38);
}

void CPopMessageBox::resizeEvent(QResizeEvent* e)
{
    CBasePopWnd::resizeEvent(e);
    LayoutCaption();
    // 80 x 25, right edge 17 and bottom edge 13 pixels in; the cancel button 86 pixels left of it.
    confirm_->setGeometry(width() - 17 - 80, height() - 13 - 25, 80, 25);
    // At width 380 confirm starts at x 283 and cancel at 197, which leaves 6 pixels between them.
    cancel_->setGeometry(width() - 17 - 80 - 86, height() - 13 - 25, 80, 25);
}

void CPopMessageBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), backColor);
    p.fillRect(bodyRect, QColor(241, 234, 217));
    const QRect frame = bodyRect.adjusted(10, 10, -10, -10);
    p.setPen(QColor(197, 187, 178));
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.drawPixmap(25, frame.top() + (frame.height() - warning_.height()) / 2, warning_);
    if (packet) {
        const QString msg = QString::fromStdU16String(packet->GetTag(ov::tag::MSG));
        p.setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
        p.setPen(Qt::black);
        QRect text(frame.left() + 64, frame.top(), frame.right() - frame.left() - 64 - 6, frame.height());
        // Measured with the font set above, so the wrapped block can be centred: 40 pixels of text
        // in a 100 pixel frame start 30 below its top.
        const QRect measured = p.boundingRect(text, Qt::AlignLeft | Qt::TextWordWrap, msg);
        text.setTop(frame.top() + (frame.height() - measured.height()) / 2);
        text.setHeight(measured.height());
        p.drawText(text, Qt::AlignLeft | Qt::TextWordWrap, msg);
    }
    DrawCaption(p, packet ? QString::fromStdU16String(packet->GetTag(ov::tag::TIT)) : QString());
}

}  // namespace ovui
