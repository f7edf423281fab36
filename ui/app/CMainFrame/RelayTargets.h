/*
 * Adapts the relay dispatcher's two interfaces to the frame, its view, the engine link and the
 * replay player. CMainFrame::DeliverRelayPacket hands a packet to the dispatcher, which reaches
 * the windows through these overrides. The class keeps no broadcast state of its own: the
 * dispatcher holds it, and SyncLiveState copies it into the app.
 */
#pragma once
// The targets of the main frame's relay routing (private to the frame's files).
#include "platform/shell/DialogService.h"
#include "platform/shell/MessageBoxCodes.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/relay/RelayDispatch.h"

namespace ovui {

// Where the relay socket's packets go, and what the broadcast packets do to the frame and view.
class CMainFrame::RelayTargets final : public RelayDispatch::Targets, public RelayDispatch::Live {
public:
    RelayTargets(CMainFrame& frame, COV2App& app) : frame_(frame), app_(app) {}
    // --- Targets ---
    void ToHub(std::unique_ptr<ov::Packet> p) override;  // in Frame.cpp
    void ToView(std::unique_ptr<ov::Packet> p) override { frame_.view_->PushPacket(std::move(p)); }
    void ToLink(std::unique_ptr<ov::Packet> p) override { app_.Link().Push(std::move(p)); }
    void ToPlayer(std::unique_ptr<ov::Packet> p) override
    {
        // The player can close after PlayerExists has answered, so a failed send is traced and the
        // packet ends here with its pointer.
        if (frame_.view_ == nullptr || !frame_.view_->Windows().Send(OpenWindows::kPlayer, *p))
            app_.Trace("replay packet " + std::to_string(ov::ToInt(p->GetGBN())) + " dropped: the player closed");
    }
    bool ViewExists() const override { return frame_.view_ != nullptr; }
    bool PlayerExists() const override
    {
        return frame_.view_ != nullptr && frame_.view_->Windows().IsOpen(OpenWindows::kPlayer);
    }
    std::shared_ptr<const std::u16string> LinkCodes() const override { return app_.Link().CodeList(); }
    // --- Live ---
    void RestoreNotTopmost() override
    {
        if (frame_.isMinimized())
            frame_.showNormal();
        // Qt hides a window when its flags change, hence the show() afterwards; without the
        // topmost flag nothing is touched.
        if (frame_.windowFlags() & Qt::WindowStaysOnTopHint) {
            frame_.setWindowFlag(Qt::WindowStaysOnTopHint, false);
            frame_.show();
        }
    }
    bool AskConsent() override
    {
        // The box blocks until it is answered, which is why OnRelayPacket posts live requests
        // instead of delivering them directly. Any answer but Yes counts as a refusal.
        return ovp::CurrentDialogService().messageBox(&frame_,
                                                      QStringLiteral("중계방송을 시작하려고 합니다\n동의하십니까?"),
                                                      QStringLiteral("중계방송 동의"), ovp::MB_YESNO) == ovp::IDYES;
    }
    void BringToFrontTopmost() override
    {
        frame_.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        frame_.show();
        frame_.raise();
        frame_.activateWindow();
    }
    void MoveChildWindows() override
    {
        // The app must hold the dispatcher's current state before the view moves its windows.
        // During a live request this copies only the running state and event number.
        frame_.SyncLiveState();
        frame_.view_->MoveChildWindows();
    }
    void StopBroadcast() override { frame_.StopBroadcast(); }
    // Gives 1 or -1, not a byte count; a missing session also gives -1.
    int SendToRelay(const ov::Packet& p) override { return frame_.SendToRelay(p) ? 1 : -1; }

private:
    CMainFrame& frame_;
    COV2App& app_;
};

}  // namespace ovui
