/*
 * Supplies the defaults that concrete zones override and the link to the host window. Create
 * stores that link without entering the zone in the host's list, while the destructor removes it
 * from there. Messages pass from WindowProc to DefWindowProcW, and both are virtual, so a subclass
 * can step in at either stage.
 */
#include "stand-ins/OVZone/CZoneObj.h"

#include <algorithm>

#include "platform/fonts/FontSubstitutes.h"
#include "stand-ins/OVZone/CBaseWnd.h"

namespace ovzone {

CZoneObj::CZoneObj() : font_(ovp::MakeFont(QStringLiteral("굴림"), 9)) {}

CZoneObj::~CZoneObj()
{
    if (host_) {
        auto& list = host_->zones;
        // Leaves no dangling pointer in the host's list, and does nothing if the zone was not in
        // it.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void CZoneObj::Draw(QPainter&) {}

void CZoneObj::DrawBox(QPainter& dc)
{
    dc.setPen(QColor(160, 160, 160));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(zone_.adjusted(0, 0, -1, -1));
}

void CZoneObj::SetPacket(const ov::Packet*) {}

int CZoneObj::Create(const QRect& rect, CBaseWnd* host)
{
    if (!host)
        return 0;
    zone_ = rect;
    host_ = host;
    return 1;
}

bool CZoneObj::PreTranslateMessage(UINT, WPARAM, LPARAM)
{
    return false;
}

LRESULT CZoneObj::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(msg, wParam, lParam);
}

LRESULT CZoneObj::DefWindowProcW(UINT, WPARAM, LPARAM)
{
    return 0;
}

void CZoneObj::SetVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    InvalidateObj();
}

std::unique_ptr<QPainter> CZoneObj::GetDC()
{
    if (!host_ || host_->Surface().isNull())
        return nullptr;
    auto dc = std::make_unique<QPainter>(&host_->Surface());
    if (!dc->isActive())
        return nullptr;
    host_->SetMapMode(*dc);
    return dc;
}

void CZoneObj::ReleaseDC(std::unique_ptr<QPainter> dc)
{
    // The painter has to finish on the surface before the host shows it.
    dc.reset();
    if (host_)
        host_->ShowSurface();
}

void CZoneObj::InvalidateObj()
{
    if (host_)
        host_->InvalidateLP(zone_);
}

QPoint CZoneObj::DPtoLP(QPoint client) const
{
    // Before Create there is no mapping, so the point comes back unchanged.
    return host_ ? host_->DPtoLP(client) : client;
}

}  // namespace ovzone
