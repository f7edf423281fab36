#pragma once
// The engine's own TCP session with the relay server: logon (kind 5001) on every connect, packet
// texts as UTF-8 plus one NUL, received frames cut and handed to the dispatcher. Only the kinds the
// relay server may send (5001-5004, 3002, 900000) are dispatched; anything else, an order kind
// above all, is dropped with a log line. A frame is queued whole before the next one, so a short
// write never tears two frames together, and unframed input is capped: past the cap the connection
// is dropped and the keep-alive connects again. Main thread only (the socket's notifications
// arrive on the thread's event loop).
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QTcpSocket>

#include "common/packet/Packet.h"
#include "common/packet/RelayFramer.h"

namespace ove {

class COSocket : public QObject {
    Q_OBJECT
public:
    using Dispatch = std::function<void(std::unique_ptr<ov::EnginePacket>)>;
    using ConnectFailed = std::function<void()>;

    COSocket(int memberSeq, Dispatch dispatch, ConnectFailed connectFailed,
             std::size_t receiveLimit = ov::RelayFramer::kDefaultLimit);
    ~COSocket() override;

    // Closes any open connection, forgets buffered bytes and starts a new connect. -1 when no
    // socket could be made.
    int ConnectServer(const std::string& host, int port);
    // Queues one frame; its byte count with the NUL, or -1 when not connected.
    int SendPacket(const ov::EnginePacket& packet);
    bool IsConnected() const { return connected_; }
    void Close();

    // The kinds the relay server may send to the engine.
    static bool IsRelayInKind(int kind);
    // The logon packet of a member: kind 5001, OVSEQ, SF "OVE1".
    static ov::EnginePacket LogonPacket(int memberSeq);

private:
    void OnConnected();
    void OnError(QAbstractSocket::SocketError error);
    void OnReadyRead();
    void MarkLost();

    const int memberSeq_;
    Dispatch dispatch_;
    ConnectFailed connectFailed_;
    std::unique_ptr<QTcpSocket> socket_;
    ov::RelayFramer framer_;
    bool connected_ = false;
    bool connecting_ = false;
};

}  // namespace ove
