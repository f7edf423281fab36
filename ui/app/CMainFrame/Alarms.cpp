// The frame's notification popups: an order event or a price alarm goes into the newest one still
// open (no second slide, no pile of popups), else a new one rises; a system notice always gets one
// of its own.
#include <QWidget>

#include "platform/text/Codepage.h"

#include "common/packet/PacketTags.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/PaneData.h"
#include "ui/popups/CPopAlarm.h"

namespace ovui {

std::vector<QWidget*> CMainFrame::OpenAlarms() const
{
    std::vector<QWidget*> open;
    for (const auto& a : alarms_)
        if (a && a->isVisible())
            open.push_back(a.data());
    return open;
}

int CMainFrame::ShowAlarm(const ov::Packet& packet)
{
    app_.Trace("alarm " + ovp::Utf16ToUtf8(packet.GetTag(ov::tag::IDX)));
    for (auto it = alarms_.rbegin(); it != alarms_.rend(); ++it) {
        auto* open = dynamic_cast<CPopAlarm*>(it->data());
        if (open && open->isVisible() && open->IsNotification() == 1) {
            open->SetNotification(packet);
            app_.Trace("notification: " + open->Caption().toStdString());
            return 1;
        }
    }
    app_.Trace("notification: " + NewAlarm(packet, this).Caption().toStdString());
    return 0;
}

void CMainFrame::ShowSystemAlarm(const ov::Packet& packet)
{
    app_.Trace("system notification: " + NewAlarm(packet, nullptr).Caption().toStdString());
}

CPopAlarm& CMainFrame::NewAlarm(const ov::Packet& packet, QWidget* owner)
{
    auto* popup =
        new CPopAlarm(handle(), CPopAlarm::Owner{.mainWindow = this,
                                                 .settings = &app_.Settings(),
                                                 .view = view_ ? view_->handle() : ovp::Hwnd{},
                                                 .viewCategory = [this] { return app_.HubData().Category(); }});
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // The closed ones leave the list as new ones come.
    std::erase_if(alarms_, [](const auto& a) { return a.isNull(); });
    alarms_.push_back(popup);
    popup->CreatePopup(QRect(0, 0, CPopAlarm::kWidth, 10), owner, "OV-POPUP");
    popup->ApplyPacket(packet);
    return *popup;
}

}  // namespace ovui
