/*
 * Paints a label entirely from its fields: the setters store a value and, where it shows, repaint
 * through Redraw. paintEvent layers background, text, embossed copy, border and sunken edge in
 * that order. Blinking is one timer that flips blinkPhase_ and redraws, with paintEvent choosing
 * the text colour from that phase. A left click either notifies the parent window or goes to
 * OpenLink, depending on what SetLink stored.
 */
#include "common/ui/CLabel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "platform/fonts/FontSubstitutes.h"
#include "platform/shell/UrlOpener.h"
#include "platform/window/Messages.h"

namespace ov {

CLabel::CLabel(const QString& text, QWidget* parent, ovp::Hwnd parentWindow, int controlId, unsigned style)
    : ovp::WidgetWindow({}, "CLabel", parent), parentWindow_(parentWindow), controlId_(controlId), style_(style),
      text_(text), textColor_(QApplication::palette().color(QPalette::WindowText)),
      faceColor_(QApplication::palette().color(QPalette::Button)), font_(parent ? parent->font() : QApplication::font())
{}

CLabel::~CLabel()
{
    if (timerRunning_)
        KillTimer(kBlinkTimer);
}

void CLabel::Redraw()
{
    // Counts requests, not paints: it goes up for a hidden label too, where repaint does nothing.
    ++redraws_;
    // Qt repaints what lies under a transparent child with the parent's new background.
    repaint();
}

CLabel& CLabel::SetLabelBackColor(QColor color, QColor gradientEnd, bool gradient)
{
    backColor_ = color;
    gradientEndColor_ = gradientEnd;
    gradient_ = gradient;
    // Solid colour and gradient exclude each other; the last call decides which one paintEvent
    // uses.
    hasBackColor_ = !gradient;
    Redraw();
    return *this;
}

CLabel& CLabel::SetLabelTextColor(QColor color)
{
    // An unchanged colour costs no repaint, so callers may set it on every data update.
    if (color != textColor_) {
        textColor_ = color;
        Redraw();
    }
    return *this;
}

CLabel& CLabel::SetLabelText(const QString& text)
{
    if (text != text_) {
        text_ = text;
        Redraw();
    }
    return *this;
}

CLabel& CLabel::SetBold(bool on)
{
    font_.setBold(on);
    Redraw();
    return *this;
}

CLabel& CLabel::SetFaceName(const QString& face)
{
    // A system font record holds 31 characters of face name plus the terminator, so longer names
    // are cut before the substitute is looked up.
    font_.setFamily(ovp::SubstituteFamily(face.left(31)));
    Redraw();
    return *this;
}

CLabel& CLabel::SetUnderline(bool on)
{
    font_.setUnderline(on);
    Redraw();
    return *this;
}

CLabel& CLabel::SetItalic(bool on)
{
    font_.setItalic(on);
    Redraw();
    return *this;
}

CLabel& CLabel::SetPointSize(int points)
{
    font_.setPointSize(points);
    Redraw();
    return *this;
}

CLabel& CLabel::SetSunkenEdge(bool on)
{
    sunken_ = on;
    Redraw();
    return *this;
}

CLabel& CLabel::SetBorder(bool on)
{
    border_ = on;
    Redraw();
    return *this;
}

CLabel& CLabel::SetTransparent(bool on)
{
    transparent_ = on;
    Redraw();
    return *this;
}

void CLabel::StartBlink(int kind, bool on)
{
    // Both kinds share one timer id, so a running timer is stopped before another start. Starting
    // again also resets the phase, and the first flip comes 500 ms later.
    if (timerRunning_) {
        KillTimer(kBlinkTimer);
        timerRunning_ = false;
    }
    if (on) {
        blinkPhase_ = false;
        SetTimer(kBlinkTimer, 500);
        timerRunning_ = true;
        blinkKind_ = kind;
    } else if (kind == 1) {
        blinkKind_ = 0;
    }
}

CLabel& CLabel::BlinkText(bool on)
{
    StartBlink(1, on);
    Redraw();
    return *this;
}

CLabel& CLabel::BlinkBackground(bool on)
{
    StartBlink(2, on);
    return *this;
}

void CLabel::SetLink(int mode, bool link, bool notify)
{
    // Mode 0 makes OpenLink do nothing. The style bit is set when either flag is on and cleared
    // only when both are off.
    linkMode_ = link ? mode : 0;
    notifyParent_ = notify;
    style_ = (link || notify) ? (style_ | SS_NOTIFY) : (style_ & ~unsigned(SS_NOTIFY));
}

CLabel& CLabel::SetUrlLink(bool link, bool notify)
{
    SetLink(1, link, notify);
    return *this;
}

CLabel& CLabel::SetMailtoLink(bool link, bool notify)
{
    SetLink(2, link, notify);
    return *this;
}

CLabel& CLabel::SetHoverCursor(const QCursor& cursor)
{
    setCursor(cursor);
    return *this;
}

CLabel& CLabel::SetEmbossed(bool on, bool raised)
{
    embossed_ = on;
    raised_ = raised;
    Redraw();
    return *this;
}

CLabel& CLabel::SetAngle(int degrees, bool rotate)
{
    angle_ = degrees;
    rotated_ = rotate;
    Redraw();
    return *this;
}

CLabel& CLabel::SetShadowColor(QColor color)
{
    shadowColor_ = color;
    Redraw();
    return *this;
}

CLabel& CLabel::SetLogFont(const QFont& font)
{
    font_ = font;
    Redraw();
    return *this;
}

CLabel& CLabel::SetLinkTarget(const QString& target)
{
    // No redraw, as the target is never painted. While it is empty, a web link falls back to the
    // label's text.
    linkTarget_ = target;
    return *this;
}

std::vector<std::pair<QRect, QColor>> CLabel::GradientBands(const QRect& r, QColor a, QColor b)
{
    std::vector<std::pair<QRect, QColor>> bands;
    const int width = r.width();
    if (width <= 0)
        return bands;
    // One band per pixel up to 100 bands. A width of 250 gives 100 bands with a step of 2; the
    // last starts at 198 and runs to 250, taking up the remainder.
    const int n = std::min(width, 100);
    const int steps = n < 2 ? 1 : n;
    int red = a.red() * 256, green = a.green() * 256, blue = a.blue() * 256;
    // Scaled by 256 to keep fractions of a colour step. From red 0 to 255 in 100 steps dr is 652,
    // so the last band has 99 * 652 / 256 = 252, just short of the end colour.
    const int dr = ((b.red() - a.red()) * 256) / steps;
    const int dg = ((b.green() - a.green()) * 256) / steps;
    const int db = ((b.blue() - a.blue()) * 256) / steps;
    const int bandWidth = width / n;
    const int right = r.left() + width;  // exclusive
    int left = r.left();
    for (int i = 0; i < n; ++i) {
        // The extra pixel is painted over by the next band, so no gap can show between two bands.
        int end = (i == n - 1) ? right : std::min(right, left + bandWidth + 1);
        bands.push_back({QRect(left, r.top(), end - left, r.height()), QColor(red / 256, green / 256, blue / 256)});
        left += bandWidth;
        red += dr;
        green += dg;
        blue += db;
    }
    return bands;
}

void CLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect client = rect();
    if (!transparent_) {
        if (gradient_) {
            for (const auto& [band, color] : GradientBands(client, backColor_, gradientEndColor_))
                p.fillRect(band, color);
        } else {
            p.fillRect(client, hasBackColor_ ? backColor_ : faceColor_);
        }
    }
    QColor color = textColor_;
    // While the phase is false the text takes the solid background colour, or black when none is
    // set. StartBlink begins with this phase.
    if (blinkKind_ == 1 && !blinkPhase_)
        color = hasBackColor_ ? backColor_ : QColor(0, 0, 0);
    p.setFont(font_);

    int flags = 0;
    // The low five bits hold the alignment type as one number, not as flags, so they are compared
    // whole.
    const unsigned align = style_ & 0x1F;
    if (align == SS_CENTER)
        flags = Qt::AlignHCenter | Qt::TextWordWrap;
    else if (align == SS_RIGHT)
        flags = Qt::AlignRight | Qt::TextWordWrap;
    else if (align == SS_LEFTNOWORDWRAP)
        flags = Qt::AlignLeft;
    else
        flags = Qt::AlignLeft | Qt::TextWordWrap;
    if (text_.contains(u'\t'))
        flags |= Qt::TextExpandTabs;
    // Replaces the flags chosen above, alignment and tabs included. One line is centred both ways;
    // text with a line break is centred across only and then starts at the top.
    if (style_ & SS_CENTERIMAGE) {
        flags = text_.contains(QStringLiteral("\r\n")) ? (Qt::AlignHCenter | Qt::TextWordWrap)
                                                       : (Qt::AlignCenter | Qt::TextSingleLine);
    }
    if (!(flags & Qt::AlignVCenter))
        flags |= Qt::AlignTop;

    if (rotated_) {
        p.save();
        p.translate(client.center());
        // QPainter turns clockwise for positive angles, so the minus makes angle_
        // counterclockwise: 90 runs the text upwards. The baseline starts at the client's centre,
        // and the alignment flags play no part here.
        p.rotate(-angle_);
        p.setPen(color);
        p.drawText(QPointF(0, 0), text_);
        p.restore();
    } else {
        p.setPen(color);
        p.drawText(client, flags, text_);
        if (embossed_) {
            p.setPen(shadowColor_);
            p.drawText(client.translated(raised_ ? QPoint(1, 1) : QPoint(-1, -1)), flags, text_);
        }
    }
    if (border_) {
        p.setPen(QColor(0, 0, 0));
        // An outline drawn with this pen reaches one pixel beyond the rectangle's size, so without
        // the -1 its right and bottom sides would be clipped.
        p.drawRect(client.adjusted(0, 0, -1, -1));
    }
    if (sunken_) {
        p.setPen(QColor(128, 128, 128));
        p.drawLine(client.topLeft(), client.topRight());
        p.drawLine(client.topLeft(), client.bottomLeft());
        // White goes on last and therefore takes the top right and bottom left corners, which both
        // colours share.
        p.setPen(QColor(255, 255, 255));
        p.drawLine(client.bottomLeft(), client.bottomRight());
        p.drawLine(client.topRight(), client.bottomRight());
    }
}

ovp::LRESULT CLabel::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ovp::WM_TIMER && wParam == kBlinkTimer) {
        blinkPhase_ = !blinkPhase_;
        Redraw();
        return 0;
    }
    return WidgetWindow::WindowProc(msg, wParam, lParam);
}

void CLabel::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange) {
        // Only the face colour follows the palette; textColor_ keeps what the constructor or a
        // setter gave it.
        faceColor_ = QApplication::palette().color(QPalette::Button);
        update();
    }
    WidgetWindow::changeEvent(e);
}

void CLabel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // Notifying replaces opening: with notify on, the label opens nothing itself, even when no
        // parent window is set.
        if (notifyParent_) {
            // The header lives on this stack frame, so a receiver may read it during the call but
            // must not keep its address.
            const NMHDR hdr{handle(), static_cast<ovp::UINT_PTR>(controlId_), kLinkNotifyCode};
            if (parentWindow_)
                ovp::Send<WmNotify>(parentWindow_, static_cast<ovp::WPARAM>(controlId_), hdr);
        } else {
            OpenLink();
        }
    }
    WidgetWindow::mousePressEvent(e);
}

void CLabel::OpenLink()
{
    if (linkMode_ == 1) {
        // A web link opens web addresses only: a label's text may come from outside.
        const QString target = linkTarget_.isEmpty() ? text_ : linkTarget_;
        // Trimmed and lowercased, so blanks around the address or a scheme in capitals still pass.
        // A bare host name has no scheme and is not opened.
        const QString scheme = QUrl(target.trimmed()).scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            ovp::CurrentUrlOpener().openUrl(target.trimmed());
    } else if (linkMode_ == 2) {
        // Mail links use the shown text only; linkTarget_ is not consulted.
        ovp::CurrentUrlOpener().openUrl(QStringLiteral("mailto:") + text_.trimmed());
    }
}

}  // namespace ov
