#pragma once
// A zone: a windowless rectangle of a host window (CBaseWnd) that draws itself into the host's
// painter and takes the mouse messages the host routes to it. Its rectangle is in the host's
// logical space (the area the host set with ResetZone); the host maps that space onto the window.
// A zone belongs to the GUI thread of its host and must not outlive the host's zone list entry.
#include <memory>

#include <QFont>
#include <QPainter>
#include <QRect>

#include "common/packet/Packet.h"
#include "stand-ins/OVZone/ZoneMessages.h"

namespace ovzone {

class CBaseWnd;

class CZoneObj {
public:
    CZoneObj();
    virtual ~CZoneObj();
    CZoneObj(const CZoneObj&) = delete;
    CZoneObj& operator=(const CZoneObj&) = delete;

    // Draws the zone into a painter already mapped to logical space (CBaseWnd::SetMapMode).
    virtual void Draw(QPainter& dc);
    // The zone's outline.
    virtual void DrawBox(QPainter& dc);
    virtual QRect GetZone() const { return zone_; }
    virtual void SetZone(const QRect& rect) { zone_ = rect; }
    // Data for the zone; the caller keeps the packet.
    virtual void SetPacket(const ov::Packet* packet);
    // Keeps the rectangle and the host; non-zero on success (a null host fails).
    virtual int Create(const QRect& rect, CBaseWnd* host);
    // True: the message was consumed before WindowProc.
    virtual bool PreTranslateMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProcW(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void SetVisible(bool visible);
    virtual int GetFontSz() const { return font_.pointSize(); }
    // A painter on the host's drawn surface, mapped to logical space, for drawing outside a paint
    // (guides, hover states); ReleaseDC shows what was drawn. Null before Create.
    virtual std::unique_ptr<QPainter> GetDC();
    virtual void ReleaseDC(std::unique_ptr<QPainter> dc);
    // Redraws the zone at the next paint.
    virtual void InvalidateObj();

    // A client (device) point of the host in the zone's logical coordinates.
    QPoint DPtoLP(QPoint client) const;

    bool IsVisible() const { return visible_; }
    CBaseWnd* Host() const { return host_; }
    const QFont& Font() const { return font_; }
    void SetFont(const QFont& font) { font_ = font; }

protected:
    friend class CBaseWnd;
    QRect zone_;
    CBaseWnd* host_ = nullptr;
    bool visible_ = true;
    QFont font_;
};

}  // namespace ovzone
