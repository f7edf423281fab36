/*
 * Turns a stored index quote into drawable pieces and paints them beside two small step buttons.
 * One counter decides what is shown: button commands and the timer both go through Step, which
 * changes it and repaints at once. paintEvent derives the code from the counter, takes that code's
 * text from the hub and passes it to MakeIndexLine. No line is kept between paints, so a changed
 * quote appears when the pane is next painted.
 */
#include "ui/panes/CJisuWnd.h"

#include <QFontMetrics>
#include <QPainter>

#include "common/numbers/NumberText.h"
#include "common/packet/Packet.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CBitButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/MarketColors.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/window/TypedMessage.h"
#include "ui/core/records/RecordFields.h"
#include "ui/panes/PaneResources.h"

namespace ovui {

IndexLine MakeIndexLine(std::u16string_view upcode, std::u16string_view packetText)
{
    IndexLine line;
    if (packetText.empty())
        return line;
    line.shown = true;
    line.title = upcode == u"001" ? QStringLiteral("KOSPI 종합") : QStringLiteral("KOSDAQ ");
    const std::u16string data = ov::Packet(packetText).GetTag(ov::tag::DATA);
    std::u16string_view fields = data;
    // One leading bar is dropped, so text stored as |a|b and as a|b numbers its fields alike in
    // the reads below.
    if (!fields.empty() && fields.front() == u'|')
        fields.remove_prefix(1);
    const RecordFields f(fields);
    const int sign = f.Int(2);
    const QString value = QString::fromStdU16String(f.Text(1));
    const QString change = QString::fromStdU16String(f.Text(3));
    const QString rate = QString::fromStdU16String(ov::FormatFixed2(f.Double(4), false));
    // Sign 3 is the unchanged case; 4 and above paint as a fall, and whatever is left, such as 2,
    // paints as a rise. The three-argument arg fills its places in one pass, so a percent sign
    // inside a value is not taken for a place.
    if (sign >= 4) {
        line.color = ov::colors::kFall;
        line.text = QStringLiteral("%1   ▼%2  %3%").arg(value, change, rate);
    } else if (sign == 3) {
        line.color = QColor(50, 50, 50);
        line.text = QStringLiteral("%1    %2  %3%").arg(value, change, rate);
    } else {
        line.color = ov::colors::kRise;
        line.text = QStringLiteral("%1   ▲%2  %3%").arg(value, change, rate);
    }
    line.volume = QString::fromStdU16String(ov::FormatNumberWithCommas(f.Int64(6), false));
    return line;
}

CJisuWnd::CJisuWnd(const PaneData& hub, QWidget* parent)
    : WidgetWindow({}, "CJisuWnd", parent), hub_(hub), font_(ovp::MakeFont(QStringLiteral("굴림"), 9))
{
    next_ = new ov::CBitButton(this, handle(), kNext, &PaneResources());
    next_->LoadFaceBitmap(panes_res::kIndexNext);
    previous_ = new ov::CBitButton(this, handle(), kPrevious, &PaneResources());
    previous_->LoadFaceBitmap(panes_res::kIndexPrevious);
    resize(349, 25);
    SetTimer(kTimer, 2000);
}

CJisuWnd::~CJisuWnd() = default;

void CJisuWnd::resizeEvent(QResizeEvent*)
{
    next_->move(width() - 16, 0);
    previous_->move(width() - 16, 11);
}

void CJisuWnd::Step(int by)
{
    // Restarting the timer gives the newly shown index its full 5 s, even when a button is pressed
    // just before a tick.
    KillTimer(kTimer);
    counter_ += by;
    repaint();
    SetTimer(kTimer, 5000);
}

ovp::LRESULT CJisuWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .OnValue(ov::WM_COMMAND,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if ((id & 0xFFFF) == kNext)
                         Step(1);
                     else if ((id & 0xFFFF) == kPrevious)
                         Step(-1);
                 })
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if (id == kTimer)
                         Step(1);
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void CJisuWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(226, 226, 226));
    const QRect inner = rect().adjusted(8, 3, -20, -3);
    p.fillRect(inner, QColor(206, 206, 206));
    const IndexLine line = MakeIndexLine(ShownCode(), hub_.IndexText(ShownCode()));
    if (!line.shown)
        return;
    p.setFont(font_);
    p.setPen(QColor(50, 50, 50));
    p.drawText(inner.translated(5, 4), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line.title);
    // The volume has no fixed column but follows the measured text: with a text 120 pixels wide it
    // starts at 78 + 120 + 5 = 203.
    const QFontMetrics fm(font_);
    const int textWidth = fm.horizontalAdvance(line.text);
    const QRect textRect(78, inner.top(), textWidth + 2, inner.height());
    p.setPen(line.color);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line.text);
    p.setPen(QColor(50, 50, 50));
    p.drawText(QRect(78 + textWidth + 5, inner.top(), width(), inner.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line.volume);
}

}  // namespace ovui
