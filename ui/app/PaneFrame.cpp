/*
 * Draws a placeholder pane in one of two looks, a slim strip or a titled white box, and takes log
 * messages. A message replaces the stored line and asks for a repaint, but only the slim look
 * paints that line; the titled one shows just the name.
 */
#include "ui/app/PaneFrame.h"

#include <QPainter>

#include "common/packet/PacketTags.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/Codepage.h"
#include "ui/app/UiMessages.h"

namespace ovui {

PaneFrame::PaneFrame(const QString& name, std::string_view className, QWidget* parent, bool slim)
    : ovp::WidgetWindow({}, className, parent), name_(name), slim_(slim)
{
    // Qt no longer clears the background with this set, so both branches of paintEvent must fill
    // the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ovp::LRESULT PaneFrame::WindowProc(ovp::UINT m, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(m, wParam, lParam)
        .On<msg::Log>([this](ovp::WPARAM send, std::unique_ptr<ov::Packet> line) {
            lastLine_ = QString::fromStdU16String(line->GetTag(ov::tag::MSG));
            update();
            // The text is read above because the packet is moved away here. A line that is not
            // forwarded is freed when the handler returns.
            if (send == 1 && ovp::IsWindow(frame_))
                ovp::Post<msg::SendServer>(frame_, 0, std::move(line));
        })
        .Or([&] { return WidgetWindow::WindowProc(m, wParam, lParam); });
}

void PaneFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    if (slim_) {
        // A strip of the status band: its text on the band's grey.
        p.fillRect(r, QColor(226, 226, 226));
        p.setPen(QColor(190, 190, 190));
        p.drawLine(r.topLeft(), r.topRight());
        QFont f = ovp::FaceFont(QStringLiteral("굴림"));
        f.setPointSize(9);
        p.setFont(f);
        p.setPen(QColor(50, 50, 50));
        const QString text = lastLine_.isEmpty() ? name_ : lastLine_;
        p.drawText(r.adjusted(8, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        return;
    }
    p.fillRect(r, QColor(255, 255, 255));
    // Title strip in the band's beige, the pane's name on it.
    const QRect title(0, 0, r.width(), 22);
    p.fillRect(title, QColor(238, 227, 197));
    p.setPen(QColor(212, 190, 144));
    p.drawLine(title.bottomLeft(), title.bottomRight());
    QFont f = ovp::FaceFont(QStringLiteral("굴림"));
    f.setPointSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(70, 51, 35));
    p.drawText(title.adjusted(8, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, name_);
    p.setPen(QColor(200, 200, 200));
    // A one-pixel outline covers one column and row more than the rectangle's size: a 200-wide
    // pane needs 199 to keep its right edge at x = 199.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace ovui
