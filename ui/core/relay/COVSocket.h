#pragma once
// The user interface's TCP connection to the relay server, on the transport the engine's session
// uses too (common/relay/RelayTransport): connects, sends each packet as its UTF-8 text and one
// NUL, cuts the received stream at the NULs into packets and hands each to `deliver`; the receive
// buffer is capped (a peer that never ends a frame gets its connection dropped), and the
// keep-alive timing notices a connection that stays open but carries nothing. Owned and used on
// the GUI thread; SendPacket may be called from any thread (the frame is handed to the GUI thread
// whole, so two senders never interleave).
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <QObject>

#include "common/packet/Packet.h"
#include "common/packet/RelayFramer.h"
#include "common/relay/RelayTransport.h"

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
    // The keep-alive timer's tick (GUI thread): SendKeepAlive, or Reconnect when the connection is
    // gone or a whole keep-alive period brought no byte (then it was dropped just now).
    ov::RelayTransport::Tick KeepAliveTick();
    // Writes out what is buffered, waiting up to `timeoutMs`: before the program ends, so the
    // last packets (the STOP report) leave. GUI thread.
    void Flush(int timeoutMs);
    void Close();

private:
    void OnFrame(std::string_view utf8);
    void Write(const std::string& frame);

    Deliver deliver_;
    Connected onConnected_;
    ov::RelayTransport transport_;
    std::atomic<bool> connected_{false};  // the transport's state, for senders on other threads
};

}  // namespace ovui
