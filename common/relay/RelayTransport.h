#pragma once
// The client side of a TCP connection to the relay server, shared by the engine's session and the
// user interface's: connect, frames of UTF-8 text ending in one NUL (cut by RelayFramer, every
// byte examined once), a cap on unfinished input, whole-frame sends, and the keep-alive timing that
// notices a connection that stays open but answers nothing. The sessions above it build and read
// their own packets and filter the kinds their peer may send. Lives on one thread with an event
// loop (the socket's notifications arrive there); the events are called on that thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QObject>

#include "common/packet/RelayFramer.h"
#include "platform/net/TcpSocket.h"

namespace ov {

class RelayTransport : public QObject {
    Q_OBJECT
public:
    enum class Lost { PeerClosed, Overflow, Silent };
    enum class Tick { SendKeepAlive, Reconnect };

    struct Events {
        std::function<void()> connected;                   // the session logs on here
        std::function<void(std::string_view utf8)> frame;  // one packet text, "<PKT>...</PKT>"
        std::function<void()> connectFailed;               // a connect attempt failed
        std::function<void(Lost)> lost;                    // an open connection went (optional)
    };

    // `logName` starts the log lines ("OVE1", "OV2").
    RelayTransport(std::string logName, Events events, std::size_t receiveLimit = RelayFramer::kDefaultLimit);
    ~RelayTransport() override;
    RelayTransport(const RelayTransport&) = delete;
    RelayTransport& operator=(const RelayTransport&) = delete;

    // Closes any open connection, forgets buffered bytes and starts a new connect.
    int Connect(const std::string& host, int port);
    void Close();
    bool IsConnected() const { return connected_; }

    // Writes the text and one NUL as one frame, after every frame queued before it. The byte
    // count with the NUL, or -1 when not connected.
    int SendFrame(std::string_view utf8);
    // The bytes queued on this connection so far, every frame's with its NUL: the count at which
    // the frame just sent has been written whole (OnWritten).
    std::uint64_t Queued() const { return queued_; }
    // Called whenever the system has taken the connection's bytes, with the count taken so far
    // (set before connecting).
    void OnWritten(std::function<void(std::uint64_t upTo)> written) { onWritten_ = std::move(written); }
    // Writes out what is queued, waiting up to `timeoutMs` (before the program ends).
    void Flush(int timeoutMs);

    // The keep-alive timer's tick. SendKeepAlive: the session sends its keep-alive now.
    // Reconnect: not connected, or the keep-alive of the last tick got no byte back (the
    // connection was dropped just now as silent); the session connects again.
    Tick KeepAliveTick();

    // The read path: the bytes of one read. Frames go to events.frame one by one; a session that
    // closes or reconnects from inside the event stops the cutting of the old stream. False when
    // the bytes passed the receive cap and the connection was dropped (after the frames that
    // ended before them were handed on).
    bool Receive(const char* data, std::size_t n);

private:
    void OnConnected();
    void OnError();
    void OnReadyRead();
    void Drop(Lost why);
    void MarkLost();

    const std::string logName_;
    Events events_;
    std::unique_ptr<ovp::TcpSocket> socket_;
    RelayFramer framer_;
    std::uint64_t generation_ = 0;  // changes with every connect and close
    bool connected_ = false;
    bool connecting_ = false;
    bool keepAliveOutstanding_ = false;
    bool receivedSinceKeepAlive_ = false;
    std::uint64_t queued_ = 0;   // this connection's bytes handed to the socket
    std::uint64_t written_ = 0;  // and of those, taken by the system
    std::function<void(std::uint64_t)> onWritten_;
};

}  // namespace ov
