/*
 * Keeps one logged-in connection to the relay alive by means of two window timers. Start opens a
 * socket whose callbacks pass packets to the owner and log in on connect. The keep-alive timer
 * then polls that socket through KeepAlive, which either sends or, on a loss, hands over to the
 * connect timer. That timer's message leads back to Reconnect, so the cycle repeats until
 * destruction.
 */
#include "ui/core/relay/CRelaySession.h"

#include "common/link/PacketKinds.h"
#include "ui/core/relay/RelayRoute.h"

namespace ovui {

CRelaySession::CRelaySession(std::string host, int port, int memberSeq, Host& owner, std::size_t receiveLimit)
    : host_(std::move(host)), port_(port), memberSeq_(memberSeq), owner_(owner), receiveLimit_(receiveLimit)
{
    Create({}, "OVRelaySession");
}

CRelaySession::~CRelaySession()
{
    // Both timers are stopped and the socket is dropped while the window still exists, because the
    // timers are keyed by its handle and the socket's callbacks capture this.
    KillTimer(handle(), kConnectTimer);
    KillTimer(handle(), kKeepAliveTimer);
    socket_.reset();
    Destroy();
}

void CRelaySession::Start()
{
    Reconnect();
}

void CRelaySession::Reconnect()
{
    // The assignment destroys the socket of an earlier connection, so at most one is kept.
    socket_ = std::make_unique<COVSocket>([this](std::unique_ptr<ov::Packet> p) { owner_.Deliver(std::move(p)); },
                                          [this] {
                                              owner_.ClearIncoming();
                                              owner_.Log(4, u"오르반트레이더에 로그인 합니다.");
                                              socket_->SendPacket(RelayLoginPacket(memberSeq_));
                                          },
                                          receiveLimit_);
    socket_->Connect(host_, port_);
    ovp::SetTimer(handle(), kKeepAliveTimer, 10000);
}

void CRelaySession::KeepAlive()
{
    if (!socket_)
        return;
    // The transport also drops a connection that stayed open but brought nothing for a whole
    // keep-alive period: it is told and logged in again like any other loss.
    if (socket_->KeepAliveTick() == ov::RelayTransport::Tick::SendKeepAlive) {
        socket_->SendPacket(ov::Packet(ov::kind::kKeepAlive));
        // Repeats on each keep-alive tick until the hub reports its login, so an unanswered login
        // is retried after ten seconds.
        if (owner_.EngineLoggedIn() && !owner_.HubLoggedIn()) {
            owner_.ClearIncoming();
            socket_->SendPacket(RelayLoginPacket(memberSeq_));
        }
        return;  // the 10-second timer repeats
    }
    owner_.Log(0, u"오르반트레이더와의 접속이 끊겼습니다. 1초후 재접속합니다.");
    // No keep-alive may run during the wait. A loss found at 30 s reconnects at 31 s, and
    // Reconnect arms this timer again for 41 s.
    ovp::KillTimer(handle(), kKeepAliveTimer);
    ovp::SetTimer(handle(), kConnectTimer, 1000);
}

ovp::LRESULT CRelaySession::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ovp::WM_TIMER) {
        if (wParam == kConnectTimer) {
            // A window timer repeats, so it is stopped here to fire once per loss.
            ovp::KillTimer(handle(), kConnectTimer);
            Reconnect();
        } else if (wParam == kKeepAliveTimer) {
            KeepAlive();
        }
        return 0;
    }
    return Window::WindowProc(msg, wParam, lParam);
}

}  // namespace ovui
