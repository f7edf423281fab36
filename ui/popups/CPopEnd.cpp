/*
 * Draws the exit popup as one picture with two figures from the packet on top, and treats two
 * rectangles of that picture as its buttons. The packet is read while painting and written only on
 * exit, when the state of the check box goes into it as APIEND. Without a packet the picture is
 * drawn with no figures.
 */
#include "ui/popups/CPopEnd.h"

#include <QMouseEvent>
#include <QPainter>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CBitButton.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/MarketColors.h"
#include "platform/fonts/FontSubstitutes.h"
#include "ui/popups/PopupResources.h"

namespace ovui {

CPopEnd::CPopEnd()
    : background_(PopupResources().Bitmap(IDB_END_BACKGROUND)),
      check_(new ov::COVCheckbox(QStringLiteral("API 접속종료"), this, {}, kCheckId))
{
    check_->setGeometry(QRect(QPoint(180, 230), QPoint(379, 249)));
    check_->backColor = QColor(255, 255, 255);
    check_->SetCheck(true);
}

bool CPopEnd::CreatePopup(const QRect& rect, QWidget* parent, std::string_view name)
{
    // The base call comes first; its close button, if there is one, is then hidden and disabled,
    // so the painted areas take its place.
    const bool made = CBasePopWnd::CreatePopup(rect, parent, name);
    if (exitButton) {
        exitButton->hide();
        exitButton->setEnabled(false);
    }
    return made;
}

void CPopEnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, background_);
    if (!packet)
        return;
    // Without PROFIT the figure is 0 and takes the window's text colour. The pen chosen here also
    // draws the rate below, so the rate is coloured by the sign of the profit.
    const std::int64_t profit = packet->GetTagInt64(ov::tag::PROFIT, 0);
    if (profit > 0)
        p.setPen(ov::colors::kRise);
    else if (profit < 0)
        p.setPen(ov::colors::kFall);
    else
        p.setPen(palette().color(QPalette::WindowText));
    p.setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    const int align = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
    p.drawText(QRect(QPoint(231, 173), QPoint(367, 196)), align,
               QString::fromStdU16String(ov::FormatProfit(profit) + u" "));
    p.drawText(QRect(QPoint(231, 202), QPoint(367, 225)), align,
               QString::fromStdU16String(packet->GetTag(ov::tag::PROFITRT) + u"%"));
}

void CPopEnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint at = e->position().toPoint();
    if (kExitArea.contains(at)) {
        if (packet) {
            // The old value is removed before the new one is added, so the packet does not carry
            // two. With no packet the popup still ends with OK.
            packet->RemoveTag(ov::tag::APIEND);
            packet->AddTagInt64(ov::tag::APIEND, check_->GetCheck() ? 1 : 0);
        }
        EndOK();
        return;
    }
    if (kCancelArea.contains(at)) {
        EndCancel();
        return;
    }
    CBasePopWnd::mousePressEvent(e);  // the caption drags the popup
}

}  // namespace ovui
