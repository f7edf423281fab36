/*
 * Turns a press and a release over the zone into one posted message. The press sets pressed_,
 * which Draw shows by shifting the caption one unit. The release clears it first, then tests the
 * point in logical coordinates.
 */
#include "stand-ins/OVZone/CButtonObj.h"

#include "stand-ins/OVZone/CBaseWnd.h"

namespace ovzone {

int CButtonObj::Create(const QRect& rect, CBaseWnd* parent, int id, const QString& caption)
{
    id_ = id;
    text_ = caption;
    return CZoneObj::Create(rect, parent);
}

void CButtonObj::SetText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    InvalidateObj();
}

void CButtonObj::Draw(QPainter& dc)
{
    // An outline drawn with a pen reaches one unit past the rectangle's size, so the shrunk copy
    // keeps the frame inside the zone.
    const QRect r = zone_.adjusted(0, 0, -1, -1);
    dc.fillRect(zone_, enabled ? colors[0] : colors[0].lighter(115));
    dc.setPen(colors[2]);
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(r);
    dc.setFont(font_);
    dc.setPen(enabled ? colors[1] : QColor(160, 160, 160));
    dc.drawText(pressed_ ? zone_.translated(1, 1) : zone_, Qt::AlignCenter, text_);
}

LRESULT CButtonObj::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!enabled)
        return CZoneObj::WindowProc(msg, wParam, lParam);
    const bool over = zone_.contains(DPtoLP(PointFromLParam(lParam)));
    switch (msg) {
    case WM_LBUTTONDOWN:
        pressed_ = true;
        InvalidateObj();
        return 0;
    case WM_LBUTTONUP:
        // A release with no press before it is swallowed, so dragging onto the button does not
        // click it.
        if (!pressed_)
            return 0;
        pressed_ = false;
        InvalidateObj();
        if (over && host_)
            ovp::PostMessage(host_->handle(), UM_ZONE_BUTTON, static_cast<WPARAM>(id_), 0);
        return 0;
    default:
        return CZoneObj::WindowProc(msg, wParam, lParam);
    }
}

}  // namespace ovzone
