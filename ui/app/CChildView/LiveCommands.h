#pragma once
// The main view's live-broadcast commands: the start check after the engine's login, the consent
// buttons of the status band and the broadcast's end. The live program itself is the main
// frame's (started by absolute path; only the copy the frame started is ever ended); the consent
// page is the view's pages'. GUI thread.
#include <string>

namespace ovui {

class LiveCommands {
public:
    // The member's answers the relay server keeps ("Y"/"N") and whether the service broadcasts
    // at all ("N": it does).
    struct Consent {
        std::u16string agree, disagree, disabled;
    };
    // What the commands may call, implemented outside the view (ui/app/AppViewHosts.h).
    class Host {
    public:
        virtual ~Host() = default;
        virtual Consent GetConsent() = 0;
        virtual void ShowConsentPage() = 0;
        virtual void Relayout() = 0;  // the consent buttons follow the answer
        virtual void StopBroadcast() = 0;
        virtual void RestartLiveProgram() = 0;
    };
    enum Command { kConsentOff = 399, kLiveEnd = 409, kConsentOn = 412 };

    explicit LiveCommands(Host& host) : host_(host) {}

    // True when the command was one of the three.
    bool OnCommand(int id);
    // After the notice request: the program starts when the member agreed, or the member is
    // asked when not answered yet.
    void CheckStart();

private:
    Host& host_;
};

}  // namespace ovui
