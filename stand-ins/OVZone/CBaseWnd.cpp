/*
 * Hosts zones in a window by translating between Qt and Win32-style messages. Qt mouse events
 * become message codes that pass through WindowProc to DefWindowProc, which picks a zone by its
 * logical rectangle. Painting has two stages: a dirty surface is redrawn through OnPaint and
 * OnDraw, then the surface is copied to the screen. Both paths depend on area_, the fixed logical
 * space, which is stretched to the current window size.
 */
#include "stand-ins/OVZone/CBaseWnd.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

namespace ovzone {
namespace {

int Scale(int value, int from, int to)
{
    // The product is formed in double, so it cannot overflow int. `from` must not be zero, which
    // the callers ensure by testing for empty sizes first.
    return static_cast<int>(std::lround(static_cast<double>(value) * to / from));
}

}  // namespace

CBaseWnd::CBaseWnd(QWidget* parent) : ovp::WidgetWindow({}, {}, parent)
{
    // paintEvent covers the whole window with the surface, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is down and zones would see no
    // hovering.
    setMouseTracking(true);
}

CBaseWnd::~CBaseWnd()
{
    // Each entry is dereferenced, so a zone destroyed earlier must already be out of the list. One
    // that now belongs to another host keeps that host.
    for (CZoneObj* z : zones)
        if (z->host_ == this)
            z->host_ = nullptr;
}

void CBaseWnd::ResetZone(const QRect& client)
{
    // An empty rectangle is ignored, so a layout made before the window has a size does not fix
    // the area.
    if (area_.isEmpty() && !client.isEmpty())
        area_ = client;
}

void CBaseWnd::SetMapMode(QPainter& dc) const
{
    if (area_.isEmpty())
        return;
    dc.setWindow(area_);
    dc.setViewport(0, 0, width(), height());
}

QPoint CBaseWnd::LPtoDP(QPoint p) const
{
    if (area_.isEmpty())
        return p;
    // With an area starting at 10 and 200 wide in a window 400 wide, x = 60 maps to (60 - 10) *
    // 400 / 200 = 100.
    return {Scale(p.x() - area_.left(), area_.width(), width()), Scale(p.y() - area_.top(), area_.height(), height())};
}

QPoint CBaseWnd::DPtoLP(QPoint p) const
{
    if (area_.isEmpty() || width() <= 0 || height() <= 0)
        return p;
    return {area_.left() + Scale(p.x(), width(), area_.width()), area_.top() + Scale(p.y(), height(), area_.height())};
}

// Rectangles map by their edges (right and bottom exclusive), so adjacent zones stay adjacent.
QRect CBaseWnd::LPtoDP(const QRect& r) const
{
    const QPoint a = LPtoDP(r.topLeft());
    // QRect::right() is left + width - 1, hence the sum. With an area 100 wide from 0 and a window
    // of 125, zones 0 to 33 and 33 to 66 share the edge 41 and the second ends at 83; scaling its
    // width alone would end it at 82.
    const QPoint b = LPtoDP(QPoint(r.left() + r.width(), r.top() + r.height()));
    return {a, QSize(b.x() - a.x(), b.y() - a.y())};
}

QRect CBaseWnd::DPtoLP(const QRect& r) const
{
    const QPoint a = DPtoLP(r.topLeft());
    const QPoint b = DPtoLP(QPoint(r.left() + r.width(), r.top() + r.height()));
    return {a, QSize(b.x() - a.x(), b.y() - a.y())};
}

void CBaseWnd::OnDraw(QPainter& dc, const QRect& rect)
{
    for (CZoneObj* z : zones)
        if (z->IsVisible() && z->GetZone().intersects(rect)) {
            // Keeps a zone's pen, font, clip or transform from reaching the next zone.
            dc.save();
            z->Draw(dc);
            dc.restore();
        }
}

void CBaseWnd::SetPacket(const ov::Packet*) {}

void CBaseWnd::InvalidateLP(const QRect&)
{
    // The surface is drawn whole: a zone's paint may reach past its rectangle (labels, tags).
    InvalidateAll();
}

void CBaseWnd::InvalidateAll()
{
    // update() alone would only show the kept surface again; the flag makes paintEvent redraw it.
    dirty_ = true;
    update();
}

void CBaseWnd::ShowSurface()
{
    // dirty_ stays as it is, so what a zone drew directly on the surface is shown, and lasts until
    // the next full redraw paints over it.
    update();
}

void CBaseWnd::OnPaint(QPainter& dc)
{
    // Filled before the mapping is set, because this rectangle is in device pixels.
    dc.fillRect(QRect(0, 0, width(), height()), background);
    SetMapMode(dc);
    OnDraw(dc, area_.isEmpty() ? QRect(0, 0, width(), height()) : area_);
}

void CBaseWnd::OnSize(int, int) {}

void CBaseWnd::paintEvent(QPaintEvent*)
{
    // A QImage with a zero side is null and cannot be painted on, so each side is at least 1.
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    if (surface_.size() != size) {
        surface_ = QImage(size, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels and must be drawn before it is shown.
        dirty_ = true;
    }
    if (dirty_) {
        // Cleared before drawing, so an InvalidateAll made during OnPaint still counts for the
        // next paint.
        dirty_ = false;
        QPainter dc(&surface_);
        OnPaint(dc);
    }
    QPainter screen(this);
    screen.drawImage(0, 0, surface_);
}

void CBaseWnd::resizeEvent(QResizeEvent* e)
{
    WidgetWindow::resizeEvent(e);
    // OnSize runs first, so a derived window can adjust its layout before the redraw.
    OnSize(width(), height());
    InvalidateAll();
}

LRESULT CBaseWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(msg, wParam, lParam);
}

CZoneObj* CBaseWnd::ZoneAt(QPoint logical) const
{
    // Searched backwards, since the zone drawn last lies on top.
    for (auto it = zones.rbegin(); it != zones.rend(); ++it)
        if ((*it)->IsVisible() && (*it)->GetZone().contains(logical))
            return *it;
    return nullptr;
}

LRESULT CBaseWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const bool mouse = msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL;
    if (!mouse)
        return WidgetWindow::WindowProc(msg, wParam, lParam);
    // The zone that took the left button keeps getting messages when a drag leaves its rectangle.
    // Only the lookup uses logical coordinates; the zone receives lParam in client coordinates.
    CZoneObj* target = capture_ ? capture_ : ZoneAt(DPtoLP(PointFromLParam(lParam)));
    if (msg == WM_LBUTTONDOWN)
        capture_ = target;
    else if (msg == WM_LBUTTONUP)
        capture_ = nullptr;
    // A true result from PreTranslateMessage ends the message here with 0.
    if (target && !target->PreTranslateMessage(msg, wParam, lParam))
        return target->WindowProc(msg, wParam, lParam);
    return 0;
}

void CBaseWnd::mousePressEvent(QMouseEvent* e)
{
    const UINT msg = e->button() == Qt::LeftButton    ? WM_LBUTTONDOWN
                     : e->button() == Qt::RightButton ? WM_RBUTTONDOWN
                                                      : 0;
    // Other buttons map to 0 and are dropped.
    if (msg)
        WindowProc(msg, 0, PointToLParam(e->position().toPoint()));
}

void CBaseWnd::mouseReleaseEvent(QMouseEvent* e)
{
    const UINT msg = e->button() == Qt::LeftButton ? WM_LBUTTONUP : e->button() == Qt::RightButton ? WM_RBUTTONUP : 0;
    if (msg)
        WindowProc(msg, 0, PointToLParam(e->position().toPoint()));
}

void CBaseWnd::mouseMoveEvent(QMouseEvent* e)
{
    // The 1 is the Win32 flag for a held left button.
    WindowProc(WM_MOUSEMOVE, (e->buttons() & Qt::LeftButton) ? 1 : 0, PointToLParam(e->position().toPoint()));
}

void CBaseWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        WindowProc(WM_LBUTTONDBLCLK, 0, PointToLParam(e->position().toPoint()));
}

void CBaseWnd::wheelEvent(QWheelEvent* e)
{
    // The signed delta travels in the high word: -120 becomes 0xFF88. Going through 16 unsigned
    // bits keeps the sign from spreading into higher bits.
    const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(e->angleDelta().y()));
    WindowProc(WM_MOUSEWHEEL, static_cast<WPARAM>(delta) << 16, PointToLParam(e->position().toPoint()));
}

}  // namespace ovzone
