#include "ui/app/CChildView/LiveCommands.h"

namespace ovui {

bool LiveCommands::OnCommand(int id)
{
    switch (id) {
    case kConsentOff:
    case kConsentOn:
        // While the service broadcasts at all, the member may give or withdraw consent here.
        if (host_.GetConsent().disabled == u"N") {
            host_.Relayout();
            host_.ShowConsentPage();
        }
        return true;
    case kLiveEnd:
        host_.StopBroadcast();
        return true;
    default:
        return false;
    }
}

void LiveCommands::CheckStart()
{
    const Consent c = host_.GetConsent();
    if (c.agree == u"Y" && c.disagree == u"N") {
        host_.RestartLiveProgram();
    } else if (c.agree == u"N" && c.disagree == u"N" && c.disabled == u"N") {
        // Not answered yet and broadcasting allowed: the member is asked.
        host_.ShowConsentPage();
    }
}

}  // namespace ovui
