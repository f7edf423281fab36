#include "common/relay/RelayTransport.h"

#include <cstdio>
#include <cstring>

#include <QTimer>

#include "platform/log/Log.h"

namespace ov {
namespace {

constexpr qint64 kReadSize = 4096;

// Deletes a socket later, never inside one of its own signals (a session may reconnect from a
// frame handler, which runs inside the old socket's readyRead).
void Retire(std::unique_ptr<ovp::TcpSocket>& socket, QObject* receiver)
{
    if (!socket)
        return;
    socket->disconnect(receiver);
    socket->abort();
    socket.release()->deleteLater();
}

}  // namespace

RelayTransport::RelayTransport(std::string logName, Events events, std::size_t receiveLimit)
    : logName_(std::move(logName)), events_(std::move(events)), framer_(receiveLimit)
{}

RelayTransport::~RelayTransport()
{
    // Destroyed outside the socket's signals: the socket may go at once.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_.reset();
    }
}

void RelayTransport::Close()
{
    Retire(socket_, this);
    framer_.Reset();
    ++generation_;
    connected_ = false;
    connecting_ = false;
    keepAliveOutstanding_ = false;
}

int RelayTransport::Connect(const std::string& host, int port)
{
    Close();  // a partly received frame of the old connection is lost
    socket_.reset(ovp::TcpSocket::make(ovp::TcpSocket::Security::Plain));
    connecting_ = true;
    if (!socket_) {
        // Told after the call, as a refused connect is; a later connect or close makes it stale.
        QTimer::singleShot(0, this, [this, generation = generation_] {
            if (generation == generation_ && connecting_)
                OnError();
        });
        return 0;
    }
    socket_->setReadBufferSize(0);
    queued_ = written_ = 0;
    if (onWritten_)
        connect(socket_.get(), &ovp::TcpSocket::bytesWritten, this, [this](qint64 n) {
            written_ += static_cast<std::uint64_t>(n);
            onWritten_(written_);
        });
    connect(socket_.get(), &ovp::TcpSocket::connected, this, &RelayTransport::OnConnected);
    connect(socket_.get(), &ovp::TcpSocket::errorOccurred, this, &RelayTransport::OnError);
    connect(socket_.get(), &ovp::TcpSocket::readyRead, this, &RelayTransport::OnReadyRead);
    connect(socket_.get(), &ovp::TcpSocket::disconnected, this, [this] {
        const bool was = connected_;
        MarkLost();
        if (was && events_.lost)
            events_.lost(Lost::PeerClosed);
    });
    socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
    return 0;
}

void RelayTransport::OnConnected()
{
    connecting_ = false;
    connected_ = true;
    keepAliveOutstanding_ = false;
    // The socket's buffers are left to the system, which grows them with the link's bandwidth and
    // round trip. A fixed size caps the feed at one buffer per round trip, and on loopback a small
    // one is under a single segment: a peer that writes in large pieces then waits on the window's
    // probes, and the feed falls seconds behind the market.
    if (events_.connected)
        events_.connected();
}

void RelayTransport::OnError()
{
    const bool wasConnecting = connecting_;
    const bool was = connected_;
    MarkLost();
    if (wasConnecting && events_.connectFailed)
        events_.connectFailed();
    // A peer that closes is reported here first (the disconnect that follows finds the connection
    // already lost), so the loss is told from here.
    if (was && events_.lost)
        events_.lost(Lost::PeerClosed);
}

void RelayTransport::MarkLost()
{
    connected_ = false;
    connecting_ = false;
    keepAliveOutstanding_ = false;
}

void RelayTransport::Drop(Lost why)
{
    // Only aborted here, not deleted: this may run inside the socket's own readyRead. The next
    // connect retires it.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
    framer_.Reset();
    ++generation_;
    const bool was = connected_;
    MarkLost();
    if (was && events_.lost)
        events_.lost(why);
}

int RelayTransport::SendFrame(std::string_view utf8)
{
    if (!socket_ || !connected_)
        return -1;
    std::string bytes(utf8);
    bytes.push_back('\0');
    // The socket keeps what the system did not take and writes it before anything queued later:
    // a frame goes out whole and in order however the system splits it.
    const qint64 n = socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (n != static_cast<qint64>(bytes.size())) {
        MarkLost();
        return -1;
    }
    queued_ += static_cast<std::uint64_t>(n);
    return static_cast<int>(n);
}

void RelayTransport::Flush(int timeoutMs)
{
    if (!socket_ || !connected_)
        return;
    socket_->flush();
    while (socket_->bytesToWrite() > 0 && socket_->waitForBytesWritten(timeoutMs)) {}
}

RelayTransport::Tick RelayTransport::KeepAliveTick()
{
    if (!connected_)
        return Tick::Reconnect;
    if (keepAliveOutstanding_ && !receivedSinceKeepAlive_) {
        // The server answers every keep-alive; a whole period without a byte is a connection
        // that stays open but no longer carries anything.
        ovp::log::Write(ovp::log::Level::Warning, logName_,
                        "relay server silent for a keep-alive period; connection dropped");
        Drop(Lost::Silent);
        return Tick::Reconnect;
    }
    keepAliveOutstanding_ = true;
    receivedSinceKeepAlive_ = false;
    return Tick::SendKeepAlive;
}

void RelayTransport::OnReadyRead()
{
    char buf[kReadSize];
    const std::uint64_t generation = generation_;
    while (socket_ && generation == generation_ && socket_->bytesAvailable() > 0) {
        const qint64 n = socket_->read(buf, kReadSize);
        if (n <= 0)
            return;
        Receive(buf, static_cast<std::size_t>(n));
    }
}

bool RelayTransport::Receive(const char* data, std::size_t n)
{
    if (n == 0)
        return true;
    receivedSinceKeepAlive_ = true;
    const std::uint64_t generation = generation_;
    // Frame by frame: the cap applies to the frame being assembled, never to a read that happens
    // to hold several whole frames.
    while (n > 0) {
        const void* nul = std::memchr(data, 0, n);
        const std::size_t piece = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) + 1 : n;
        const bool overflow = framer_.Append(data, piece) == RelayFramer::Result::Overflow;
        data += piece;
        n -= piece;
        std::string_view text;
        while (framer_.Next(text) == RelayFramer::Result::Frame) {
            if (events_.frame)
                events_.frame(text);
            if (generation != generation_)
                return true;  // the session closed or reconnected: the rest belonged to the old stream
        }
        if (overflow) {
            ovp::log::Write(ovp::log::Level::Warning, logName_,
                            "relay sent too much without ending a packet; connection dropped");
            Drop(Lost::Overflow);
            return false;
        }
    }
    return true;
}

}  // namespace ov
