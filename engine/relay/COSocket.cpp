#include "engine/relay/COSocket.h"

#include <cstdio>

#include "common/link/PacketKinds.h"

namespace ove {
namespace {

constexpr int kSocketBuffer = 16384;
constexpr qint64 kReadSize = 4096;

}  // namespace

COSocket::COSocket(int memberSeq, Dispatch dispatch, ConnectFailed connectFailed, std::size_t receiveLimit)
    : memberSeq_(memberSeq), dispatch_(std::move(dispatch)), connectFailed_(std::move(connectFailed)),
      framer_(receiveLimit)
{
}

COSocket::~COSocket()
{
    Close();
}

bool COSocket::IsRelayInKind(int kind)
{
    return ov::link::IsRelayToEngineKind(kind);
}

ov::EnginePacket COSocket::LogonPacket(int memberSeq)
{
    ov::EnginePacket p(5001);
    p.AddTagInt64("OVSEQ", memberSeq);
    p.AddTag("SF", "OVE1");
    return p;
}

void COSocket::Close()
{
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_.reset();
    }
    connected_ = false;
    connecting_ = false;
}

int COSocket::ConnectServer(const std::string& host, int port)
{
    Close();
    framer_.Reset();  // a partly received frame of the old connection is lost
    socket_ = std::make_unique<QTcpSocket>();
    socket_->setReadBufferSize(0);
    connect(socket_.get(), &QTcpSocket::connected, this, &COSocket::OnConnected);
    connect(socket_.get(), &QTcpSocket::errorOccurred, this, &COSocket::OnError);
    connect(socket_.get(), &QTcpSocket::readyRead, this, &COSocket::OnReadyRead);
    connect(socket_.get(), &QTcpSocket::disconnected, this, [this] { MarkLost(); });
    connecting_ = true;
    socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
    return 0;
}

void COSocket::OnConnected()
{
    connecting_ = false;
    connected_ = true;
    socket_->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSocketBuffer);
    socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kSocketBuffer);
    SendPacket(LogonPacket(memberSeq_));
}

void COSocket::OnError(QAbstractSocket::SocketError)
{
    const bool wasConnecting = connecting_;
    MarkLost();
    if (wasConnecting && connectFailed_)
        connectFailed_();
}

void COSocket::MarkLost()
{
    connected_ = false;
    connecting_ = false;
}

int COSocket::SendPacket(const ov::EnginePacket& packet)
{
    if (!socket_ || !connected_)
        return -1;
    const std::string bytes = ov::RelayFramer::Encode(packet);
    // QTcpSocket keeps what the system did not take and writes it before anything queued later:
    // a frame goes out whole and in order however the system splits it.
    const qint64 n = socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (n != static_cast<qint64>(bytes.size())) {
        MarkLost();
        return -1;
    }
    return static_cast<int>(n);
}

void COSocket::OnReadyRead()
{
    char buf[kReadSize];
    while (socket_ && socket_->bytesAvailable() > 0) {
        const qint64 n = socket_->read(buf, kReadSize);
        if (n <= 0)
            return;
        if (framer_.Append(buf, static_cast<std::size_t>(n)) == ov::RelayFramer::Result::Overflow) {
            std::fprintf(stderr, "OVE1: relay sent too much without ending a packet; connection dropped\n");
            // Only aborted, not deleted: this runs inside the socket's own readyRead, and Qt goes
            // on using the object when the handler returns. The next connect replaces it.
            socket_->abort();
            framer_.Reset();
            MarkLost();
            return;
        }
        std::string_view text;
        while (framer_.Next(text) == ov::RelayFramer::Result::Frame) {
            auto packet = std::make_unique<ov::EnginePacket>(ov::RelayFramer::ToEnginePacket(text));
            const int kind = packet->GetGBN();
            if (!IsRelayInKind(kind)) {
                std::fprintf(stderr, "OVE1: relay packet of kind %d dropped\n", kind);
                continue;
            }
            // The dispatcher may close or reconnect this socket; nothing below touches the
            // framer's text after this call.
            dispatch_(std::move(packet));
            if (!socket_)
                return;
        }
    }
}

}  // namespace ove
