#pragma once
// What the dispatcher needs of the frame around it: the window replies come back to, the ways out
// (user interface, relay server), the configuration, the timers, and the user prompts. The frame
// implements it; tests give a recording double. Called with the engine mutex held, so nothing here
// may wait for the user or for another process: prompts and the synchronous relay hand-over are
// posted and run after the mutex is released.
#include <memory>
#include <string>
#include <vector>

#include "common/packet/Packet.h"
#include "common/packet/PacketTags.h"
#include "platform/window/Hwnd.h"

namespace ove {

class EngineHost {
public:
    virtual ~EngineHost() = default;
    virtual ovp::Hwnd FrameWindow() = 0;
    virtual void PostToUi(std::unique_ptr<ov::EnginePacket> packet) = 0;
    virtual void SendToRelay(const ov::EnginePacket& packet) = 0;
    // The held-stock codes (kind 8003) for the user interface to forward to the relay server.
    virtual void SendHeldCodes(std::vector<std::string> codes) = 0;
    // A rule event (kind 1002) for the relay server and the user interface.
    virtual void PostRuleEvent(std::unique_ptr<ov::EnginePacket> packet) = 0;
    virtual ov::EnginePacket& Config() = 0;
    virtual void SaveConfig() = 0;
    virtual void LoadConfig() = 0;
    // The 5-second closing tick; started when it is not running.
    virtual void StartClosingTimer() = 0;
    // After the relay logon reply: the login view's automatic login and the feed registration.
    virtual void OnLogonLoaded() = 0;
    // An account check with CERT 1 succeeded: (re)start the release and feed timers and the
    // periodic ticks. `restart` when the account was already confirmed.
    virtual void OnAccountConfirmed(bool restart) = 0;
    // The login view's box "거래비밀번호저장" is ticked.
    virtual bool SaveAccountPasswordTicked() = 0;
    // A modal box after the current handler (never under the engine mutex). `accountPage` shows the
    // login view's account page again; `focusPassword` empties and focuses its password edit.
    virtual void PostMessageBox(std::string text, std::string caption, unsigned type, bool accountPage,
                                bool focusPassword) = 0;

    // The notice the user interface shows (kind 3022, R_CODE "5000") with `text` (CP949).
    void SendNotice(const std::string& text)
    {
        auto p = std::make_unique<ov::EnginePacket>(ov::kind::kLogLine);
        p->AddTag(ov::tag::R_CODE, "5000");
        p->AddTag(ov::tag::R_MSG, text);
        PostToUi(std::move(p));
    }
};

}  // namespace ove
