#pragma once
// The user interface's TCP connection to the relay server: connects, sends each packet as its
// UTF-8 text and one NUL, cuts the received stream at the NULs into packets and hands each to
// `deliver`. Owned and used on the GUI thread; SendPacket may be called from any thread (the
// frame is handed to the GUI thread whole, so two senders never interleave and Qt writes a frame
// that the kernel takes in parts to its end). The receive buffer is capped: a peer that never
// ends a frame gets its connection dropped, and the session reconnects.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QTcpSocket>

#include "common/packet/Packet.h"
#include "common/packet/RelayFramer.h"

namespace ovui {

class COVSocket : public QObject {
public:
    using Deliver = std::function<void(std::unique_ptr<ov::Packet>)>;
    using Connected = std::function<void()>;

    COVSocket(Deliver deliver, Connected connected, std::size_t receiveLimit = ov::RelayFramer::kDefaultLimit);
    ~COVSocket() override;

    // Closes any previous connection, forgets buffered bytes and starts the connect.
    void Connect(const std::string& host, int port);
    // The frame's byte count (text + NUL), or -1 when not connected.
    int SendPacket(const ov::Packet& packet);
    bool IsConnected() const { return connected_; }
    // Writes out what is buffered, waiting up to `timeoutMs`: before the program ends, so the
    // last packets (the STOP report) leave. GUI thread.
    void Flush(int timeoutMs);
    void Close();

private:
    void OnReadyRead();
    void Write(const std::string& frame);

    Deliver deliver_;
    Connected onConnected_;
    std::unique_ptr<QTcpSocket> socket_;
    ov::RelayFramer framer_;
    std::atomic<bool> connected_{false};
};

}  // namespace ovui
