/*
 * Keeps a growing list of log packets and paints one of them, chosen by an index, as a time and a
 * message. A line enters as a posted message, is unpacked in the window procedure, stamped and
 * appended, and may then be passed to the relay callback. The arrow buttons come back through the
 * same procedure as commands and only move the index. A left click hands the whole list to a modal
 * popup.
 */
#include "ui/log/CLogWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstdio>

#include "common/packet/PacketTags.h"
#include "common/ui/CBitButton.h"
#include "platform/clock/Clock.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"
#include "platform/window/Messages.h"
#include "ui/log/CPopLog.h"
#include "ui/log/LogResources.h"

namespace ovui {

// The send flag travels as wParam 1 or 0, which WindowProc compares with 1 before it calls
// sendToRelay.
bool PostLog(ovp::Hwnd strip, int level, std::u16string_view text, bool send)
{
    auto packet = std::make_unique<ov::Packet>(ov::kind::kLogLine);
    packet->AddTagInt64(ov::tag::CD, level);
    packet->AddTag(ov::tag::MSG, text);
    return ovp::Post<UmLog>(strip, send ? 1 : 0, std::move(packet));
}

CLogWnd::CLogWnd(QWidget* parent)
    : ovp::WidgetWindow({}, "CLogWnd", parent), up_(new ov::CBitButton(this, handle(), kUpButtonId, &LogResources())),
      down_(new ov::CBitButton(this, handle(), kDownButtonId, &LogResources())),
      font_(ovp::MakeFont(QStringLiteral("굴림"), 9))
{
    up_->LoadFaceBitmap(IDB_LOG_UP);
    down_->LoadFaceBitmap(IDB_LOG_DOWN);
    PlaceButtons();
}

CLogWnd::~CLogWnd() = default;

ovp::LRESULT CLogWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<UmLog>([this](ovp::WPARAM send, std::unique_ptr<ov::Packet> packet) {
            if (!packet)
                return;
            // This must run before the relay call: the packet is moved away here, and
            // entries_.back() is then the same line with its time added.
            AddEntry(std::move(packet));
            // Sent once, with the time the strip added; a failed send is not repeated.
            if (send == 1 && sendToRelay)
                sendToRelay(*entries_.back());
        })
        .OnValue(ov::link::WM_COMMAND,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     // The low 16 bits of a WM_COMMAND wParam carry the control id, so the upper
                     // bits are masked off.
                     if ((id & 0xFFFF) == kUpButtonId)
                         StepUp();
                     else if ((id & 0xFFFF) == kDownButtonId)
                         StepDown();
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void CLogWnd::AddEntry(std::unique_ptr<ov::Packet> packet)
{
    const std::tm t = ovp::CurrentClock().localTime();
    char tm[16];
    std::snprintf(tm, sizeof tm, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    packet->AddTag(ov::tag::TM, std::u16string(tm, tm + std::char_traits<char>::length(tm)));
    entries_.push_back(std::move(packet));
    // A new line takes over the display even when the user had stepped back to an older one.
    current_ = static_cast<int>(entries_.size()) - 1;
    update();
}

void CLogWnd::StepUp()
{
    // With no entries the modulo below would divide by zero.
    if (entries_.empty())
        return;
    // With three entries, index 2 goes to (2 + 1) % 3 = 0, the oldest.
    current_ = (current_ + 1) % static_cast<int>(entries_.size());
    update();
}

void CLogWnd::StepDown()
{
    if (entries_.empty())
        return;
    current_ = std::max(0, current_ - 1);
    update();
}

void CLogWnd::PlaceButtons()
{
    const int x = width() - 16;
    up_->move(x, 1);
    down_->move(x, 12);
}

void CLogWnd::resizeEvent(QResizeEvent* e)
{
    PlaceButtons();
    WidgetWindow::resizeEvent(e);
}

void CLogWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect client = rect();
    p.fillRect(client, QColor(226, 226, 226));
    p.setPen(QColor(194, 194, 194));
    p.drawLine(client.left(), client.top() + 3, client.left(), client.bottom() - 3);
    p.setPen(Qt::white);
    p.drawLine(client.left() + 1, client.top() + 3, client.left() + 1, client.bottom() - 3);
    // The 20 pixels cut off at the right leave room for the buttons, which PlaceButtons puts 16
    // pixels from the edge.
    const QRect line = client.adjusted(8, 3, -20, -3);
    p.fillRect(line, QColor(206, 206, 206));
    // current_ is 0 while the list is empty, so indexing without this return would read past its
    // end.
    if (entries_.empty())
        return;
    const ov::Packet& e = *entries_[static_cast<std::size_t>(current_)];
    p.setFont(font_);
    p.setPen(Qt::black);
    // Vertically centred in the line area with its top lowered by 4 pixels.
    const QRect text = line.adjusted(0, 4, 0, 0);
    p.drawText(text.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               ovp::ToQString(e.GetTag(ov::tag::TM)));
    p.drawText(text.adjusted(5 + 64, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               ovp::ToQString(e.GetTag(ov::tag::MSG)));
}

void CLogWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OpenPopup();
}

void CLogWnd::OpenPopup()
{
    // The modal run below can let events in again, and a second click must not open another popup.
    if (popup_)
        return;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    ov::Packet p(ov::kind::kPlain);
    p.AddTagInt64(ov::tag::WW, width() + 80);
    p.AddTagInt64(ov::tag::HH, 400);
    p.AddTagInt64(ov::tag::XX, topLeft.x());
    // The popup's bottom meets the strip's top: a strip at y 900 gives 500, plus the height of
    // 400.
    p.AddTagInt64(ov::tag::YY, topLeft.y() - 400);
    p.AddTagInt64(ov::tag::RESIZABLE, 1);
    CPopLog popup(layoutFolder);
    popup_ = &popup;
    popup.RunModal(p, this, entries_);
    // The popup lives on this stack frame, so the pointer must be cleared before returning.
    popup_ = nullptr;
}

}  // namespace ovui
