#pragma once
// The host window of zones. The caller fixes a logical space once (ResetZone with the client
// rectangle of the first layout); from then on every paint and every mouse point is mapped
// between that space and the window's current size, so the zones keep their logical rectangles
// while the window is resized. Zones are members of the derived window: the zone list borrows
// them. Paints go to a kept surface (Surface) that zones may draw on between paints (GetDC).
// GUI thread only.
#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QRect>

#include "platform/window/WidgetWindow.h"
#include "stand-ins/OVZone/CZoneObj.h"

namespace ovzone {

class CBaseWnd : public ovp::WidgetWindow {
public:
    explicit CBaseWnd(QWidget* parent = nullptr);
    ~CBaseWnd() override;

    // Sets the logical area from the client rectangle the first time it is called; later calls
    // keep the first area (zones are placed in it once).
    void ResetZone(const QRect& client);
    // The logical area; empty until ResetZone, and the mapping is the identity then.
    QRect Area() const { return area_; }
    // Maps a painter's logical space onto the window.
    void SetMapMode(QPainter& dc) const;
    QRect LPtoDP(const QRect& logical) const;
    QPoint LPtoDP(QPoint logical) const;
    QPoint DPtoLP(QPoint client) const;
    QRect DPtoLP(const QRect& client) const;

    // Draws every visible zone (in list order) that meets `rect` (logical).
    virtual void OnDraw(QPainter& dc, const QRect& rect);
    // Data for the window; the caller keeps the packet.
    virtual void SetPacket(const ov::Packet* packet);

    // Marks a logical rectangle (or all) for redrawing at the next paint.
    void InvalidateLP(const QRect& logical);
    void InvalidateAll();
    // The window as last drawn (device pixels); zones draw on it through GetDC.
    QImage& Surface() { return surface_; }
    // Shows what was drawn on the surface without redrawing the zones.
    void ShowSurface();

    // Borrowed zones in drawing order; the last one drawn is on top for the mouse.
    std::vector<CZoneObj*> zones;
    QColor background{Qt::white};

protected:
    // Every message reaches DefWindowProc; derived windows override DefWindowProc and end with it.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Mouse messages go to the zone under the point (or the one that took the button), then on.
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // The paint of the surface: fills the background, maps logical space, calls OnDraw.
    virtual void OnPaint(QPainter& dc);
    virtual void OnSize(int cx, int cy);

    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    CZoneObj* ZoneAt(QPoint logical) const;

    QRect area_;
    QImage surface_;
    bool dirty_ = true;
    CZoneObj* capture_ = nullptr;
};

}  // namespace ovzone
