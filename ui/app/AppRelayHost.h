#pragma once
// The relay session's questions, answered by the program: the log, the data hub's queue and login,
// the engine link's login; a packet read from the relay goes to the main frame's routing. It calls
// only the program's and the frame's public members. GUI thread.
#include <memory>
#include <string>

#include "ui/core/relay/CRelaySession.h"

namespace ovui {

class CMainFrame;
class COV2App;

class AppRelayHost final : public CRelaySession::Host {
public:
    AppRelayHost(COV2App& app, CMainFrame& frame) : app_(app), frame_(frame) {}
    void Log(int level, const std::u16string& text) override;
    void ClearIncoming() override;
    bool EngineLoggedIn() override;
    bool HubLoggedIn() override;
    void Deliver(std::unique_ptr<ov::Packet> packet) override;

private:
    COV2App& app_;
    CMainFrame& frame_;
};

}  // namespace ovui
