/*
 * Connects the relay session to the program: its questions go to the log, hub and engine link, and
 * its packets to the main frame.
 */
#include "ui/app/AppRelayHost.h"

#include "common/packet/Packet.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"

namespace ovui {

void AppRelayHost::Log(int level, const std::u16string& text)
{
    app_.Log(level, text);
}

void AppRelayHost::ClearIncoming()
{
    app_.Hub().ClearIncoming();
}

bool AppRelayHost::EngineLoggedIn()
{
    return app_.Link().IsLogin() != 0;
}

bool AppRelayHost::HubLoggedIn()
{
    return app_.Hub().LoggedIn();
}

void AppRelayHost::Deliver(std::unique_ptr<ov::Packet> packet)
{
    // Ownership moves on with the packet; nothing is kept here.
    frame_.OnRelayPacket(std::move(packet));
}

}  // namespace ovui
