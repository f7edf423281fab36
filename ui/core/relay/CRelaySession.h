#pragma once
// The relay-server session of the user interface: connects, logs in on every connect, sends the
// keep-alive 900000 every 10 seconds while connected (and the login again while the engine is
// logged in but the hub is not), and after a loss (closed, overflowing, or silent for a whole
// keep-alive period) writes one log line and reconnects a second later. Its timers (11001 connect, 11002 keep-alive)
// run on the platform clock, so tests move time by hand. GUI thread only.
#include <memory>
#include <string>

#include "common/packet/Packet.h"
#include "platform/window/Window.h"
#include "ui/core/relay/COVSocket.h"

namespace ovui {

class CRelaySession : public ovp::Window {
public:
    class Host {
    public:
        virtual ~Host() = default;
        virtual void Log(int level, const std::u16string& text) = 0;
        virtual void ClearIncoming() = 0;  // the data hub's queue, before a login
        virtual bool EngineLoggedIn() = 0;
        virtual bool HubLoggedIn() = 0;
        virtual void Deliver(std::unique_ptr<ov::Packet> packet) = 0;  // routed by the host
    };

    static constexpr ovp::UINT_PTR kConnectTimer = 11001;
    static constexpr ovp::UINT_PTR kKeepAliveTimer = 11002;

    CRelaySession(std::string host, int port, int memberSeq, Host& owner,
                  std::size_t receiveLimit = ov::RelayFramer::kDefaultLimit);
    ~CRelaySession() override;

    // Connects now and starts the keep-alive.
    void Start();
    int SendPacket(const ov::Packet& packet) { return socket_ ? socket_->SendPacket(packet) : -1; }
    bool IsConnected() const { return socket_ && socket_->IsConnected(); }
    void Flush(int timeoutMs)
    {
        if (socket_)
            socket_->Flush(timeoutMs);
    }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;

private:
    void Reconnect();
    void KeepAlive();

    const std::string host_;
    const int port_;
    const int memberSeq_;
    Host& owner_;
    const std::size_t receiveLimit_;
    std::unique_ptr<COVSocket> socket_;
};

}  // namespace ovui
