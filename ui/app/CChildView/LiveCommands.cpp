#include "ui/app/CChildView/LiveCommands.h"

namespace ovui {

bool LiveCommands::OnCommand(int id)
{
    switch (id) {
    case kConsentOff:
    case kConsentOn:
        // While the service broadcasts at all, the member may give or withdraw consent here.
        if (link_.consent().disabled == u"N") {
            link_.relayout();
            link_.showConsentPage();
        }
        return true;
    case kLiveEnd:
        link_.stopBroadcast();
        return true;
    default:
        return false;
    }
}

void LiveCommands::CheckStart()
{
    const Consent c = link_.consent();
    if (c.agree == u"Y" && c.disagree == u"N") {
        link_.restartLiveProgram();
    } else if (c.agree == u"N" && c.disagree == u"N" && c.disabled == u"N") {
        // Not answered yet and broadcasting allowed: the member is asked.
        link_.showConsentPage();
    }
}

}  // namespace ovui
