#pragma once
// The engine's own session with the relay server: logon (kind 5001) on every connect, packet
// texts as UTF-8 plus one NUL, received frames cut and handed to the dispatcher. Only the kinds the
// relay server may send (5001-5004, 3002, 900000) are dispatched; anything else, an order kind
// above all, is dropped with a log line. The session counts as up only once the relay has answered
// the logon: until then what the engine reports is kept in the outbox, in order, and sent before
// anything else after that answer; a kept report leaves the outbox once the socket has taken it
// whole, so a connection that goes first leaves it for the next logon. Connection, framing, the receive cap and the
// keep-alive timing are the shared relay transport's. Main thread only (the socket's notifications arrive on the
// thread's event loop).
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/packet/Packet.h"
#include "common/relay/RelayTransport.h"
#include "engine/relay/RelayOutbox.h"
#include "platform/os/RateLimitedLog.h"

namespace ove {

class COSocket {
public:
    using Dispatch = std::function<void(std::unique_ptr<ov::EnginePacket>)>;
    using ConnectFailed = std::function<void()>;
    // The session's ups and downs: up (true) when the relay answered the logon, down when an open
    // connection was lost (also one that never got that answer).
    using Reached = std::function<void(bool up)>;

    // `outboxFile` keeps the reports across an engine's end (empty: in memory only).
    COSocket(int memberSeq, Dispatch dispatch, ConnectFailed connectFailed,
             std::size_t receiveLimit = ov::RelayFramer::kDefaultLimit, std::filesystem::path outboxFile = {});

    // Closes any open connection, forgets buffered bytes and starts a new connect.
    int ConnectServer(const std::string& host, int port);
    // Queues one frame: its byte count with the NUL. The logon and the keep-alive go only on an
    // open connection (-1 otherwise); any other packet is kept in the outbox until the relay has
    // answered a logon (0).
    int SendPacket(const ov::EnginePacket& packet);
    bool IsConnected() const { return transport_.IsConnected(); }
    // Connected and the logon answered.
    bool IsLoggedOn() const { return loggedOn_; }
    std::size_t Kept() const { return outbox_.Size(); }
    // What the user is to be told of a damaged outbox file found at the start (UTF-8), once.
    std::string TakeOutboxDamage() { return outbox_.TakeDamage(); }
    void Close()
    {
        loggedOn_ = false;
        inFlight_.clear();
        transport_.Close();
    }
    // The keep-alive timer's tick: true when the keep-alive is to be sent, false when the session
    // must connect again (not connected, or silent for a whole period and dropped just now).
    bool KeepAliveDue() { return transport_.KeepAliveTick() == ov::RelayTransport::Tick::SendKeepAlive; }

    // The kinds the relay server may send to the engine.
    static bool IsRelayInKind(ov::PacketKind kind);
    // The logon packet of a member: kind 5001, OVSEQ, SF "OVE1".
    static ov::EnginePacket LogonPacket(int memberSeq);

    ov::RelayTransport& Transport() { return transport_; }
    void OnReached(Reached reached) { reached_ = std::move(reached); }

private:
    void OnFrame(std::string_view utf8);
    int SendNow(const std::string& cp949);
    // The kept reports not yet sent on this connection go out, in order.
    void SendKept();
    // The socket took its bytes up to `upTo`: the kept reports written whole leave the outbox.
    void OnWritten(std::uint64_t upTo);

    const int memberSeq_;
    Dispatch dispatch_;
    Reached reached_;
    ov::RelayTransport transport_;
    RelayOutbox outbox_;
    // The end (Transport().Queued()) of each kept report sent on this connection and not yet
    // written whole: the outbox's first inFlight_.size() reports.
    std::deque<std::uint64_t> inFlight_;
    bool loggedOn_ = false;
    ovp::RateLimitedLog dropped_;  // kinds the relay may not send: the relay can send them at will
};

}  // namespace ove
