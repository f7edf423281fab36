#pragma once
// Where the relay socket's packets go: each routed by RouteRelayPacket to the data hub, the main
// view, the engine link and the replay player (copies where it goes to several), and the
// live-broadcast packets handled here: 8004 starts (after the member's consent when asked) or
// stops a broadcast, 8007 stores the broadcast consent. GUI thread (the socket's notifications).
#include <memory>
#include <string>

#include "common/packet/Packet.h"

namespace ovui {

class CLiveLink;

class RelayDispatch {
public:
    // The receivers. Called on the GUI thread; each takes the packet it is given.
    class Targets {
    public:
        virtual ~Targets() = default;
        virtual void ToHub(std::unique_ptr<ov::Packet> p) = 0;
        virtual void ToView(std::unique_ptr<ov::Packet> p) = 0;    // CChildView::PushPacket
        virtual void ToLink(std::unique_ptr<ov::Packet> p) = 0;    // CEngineLink::Push
        virtual void ToPlayer(std::unique_ptr<ov::Packet> p) = 0;  // UM_PACKET(kind) to the replay player
        virtual bool ViewExists() const = 0;
        virtual bool PlayerExists() const = 0;
        // CEngineLink::CodeList: shared, never copied per packet (null reads as empty).
        virtual std::shared_ptr<const std::u16string> LinkCodes() const = 0;
    };

    // What the live-broadcast packets do to the main window and the view.
    class Live {
    public:
        virtual ~Live() = default;
        virtual void RestoreNotTopmost() = 0;    // restore when minimised; not topmost
        virtual bool AskConsent() = 0;           // "중계방송 동의" yes/no box: true for yes
        virtual void BringToFrontTopmost() = 0;  // topmost, in front
        virtual void MoveChildWindows() = 0;     // CChildView::MoveChildWindows
        virtual void StopBroadcast() = 0;        // the main view's stop command (8006 STOP)
        virtual int SendToRelay(const ov::Packet& p) = 0;
    };

    // What the application keeps of the broadcast (liveEventSeq, liveRunning, liveAgree, ...).
    struct LiveState {
        int eventSeq = 0;
        int running = 0;
        std::u16string agree;
        std::u16string disagree;
        std::u16string disabled;
    };

    RelayDispatch(Targets& targets, Live& live, CLiveLink& program, int memberSeq);

    void Deliver(std::unique_ptr<ov::Packet> packet);
    const LiveState& State() const { return state_; }
    void SetRunning(int running) { state_.running = running; }

private:
    void OnLiveRequest(const ov::Packet& p);
    void OnConsent(const ov::Packet& p);

    Targets& targets_;
    Live& live_;
    CLiveLink& program_;
    const int memberSeq_;
    LiveState state_;
};

}  // namespace ovui
