// The main view's live-broadcast commands: the start check after the engine's login, the consent
// button (399, 412) and the broadcast's end (409). The live program itself is the main frame's:
// started by absolute path, and only the copy the frame started is ever ended.
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"

namespace ovui {

bool CChildView::OnLiveCommand(int id)
{
    switch (id) {
    case kConsentOff:
    case kConsentOn:
        // While the service broadcasts at all, the member may give or withdraw consent here.
        if (app_.liveDisabled == u"N") {
            MoveChildWindows();
            ShowConsentPage();
        }
        return true;
    case kLiveEnd:
        if (CMainFrame* frame = app_.MainFrame())
            frame->StopBroadcast();
        return true;
    default:
        return false;
    }
}

void CChildView::RouteLiveMessages(ovp::MessageRouter&) {}

void CChildView::CheckLiveStart()
{
    const bool agreed = app_.liveAgree == u"Y" && app_.liveDisagree == u"N";
    if (agreed) {
        if (CMainFrame* frame = app_.MainFrame())
            frame->RestartLiveProgramIfGone();
    } else if (app_.liveAgree == u"N" && app_.liveDisagree == u"N" && app_.liveDisabled == u"N") {
        // Not answered yet and broadcasting allowed: the member is asked.
        ShowConsentPage();
    }
}

}  // namespace ovui
