#include "ui/core/relay/COVSocket.h"

#include <QThread>

#include <cstdio>

namespace ovui {

COVSocket::COVSocket(Deliver deliver, Connected connected, std::size_t receiveLimit)
    : deliver_(std::move(deliver)), onConnected_(std::move(connected)), framer_(receiveLimit)
{}

COVSocket::~COVSocket()
{
    Close();
}

void COVSocket::Close()
{
    connected_ = false;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        // Deleted later: Close may run inside one of the socket's own signals.
        socket_.release()->deleteLater();
    }
    framer_.Reset();
}

void COVSocket::Connect(const std::string& host, int port)
{
    Close();
    socket_ = std::make_unique<QTcpSocket>();
    socket_->setReadBufferSize(0);
    QObject::connect(socket_.get(), &QTcpSocket::connected, this, [this] {
        connected_ = true;
        if (onConnected_)
            onConnected_();
    });
    QObject::connect(socket_.get(), &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
    QObject::connect(socket_.get(), &QTcpSocket::errorOccurred, this,
                     [this](QAbstractSocket::SocketError) { connected_ = false; });
    QObject::connect(socket_.get(), &QTcpSocket::disconnected, this, [this] { connected_ = false; });
    socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
}

int COVSocket::SendPacket(const ov::Packet& packet)
{
    if (!connected_)
        return -1;
    std::string frame = ov::RelayFramer::Encode(packet);
    const int size = static_cast<int>(frame.size());
    if (QThread::currentThread() == thread()) {
        Write(frame);
    } else {
        QMetaObject::invokeMethod(
            this, [this, frame = std::move(frame)] { Write(frame); }, Qt::QueuedConnection);
    }
    return size;
}

void COVSocket::Write(const std::string& frame)
{
    if (!socket_ || !connected_)
        return;
    if (socket_->write(frame.data(), static_cast<qint64>(frame.size())) != static_cast<qint64>(frame.size()))
        connected_ = false;
}

void COVSocket::Flush(int timeoutMs)
{
    if (!socket_ || !connected_)
        return;
    socket_->flush();
    while (socket_->bytesToWrite() > 0 && socket_->waitForBytesWritten(timeoutMs)) {}
}

void COVSocket::OnReadyRead()
{
    char chunk[4096];
    while (socket_ && socket_->bytesAvailable() > 0) {
        const qint64 n = socket_->read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        if (framer_.Append(chunk, static_cast<std::size_t>(n)) == ov::RelayFramer::Result::Overflow) {
            std::fprintf(stderr, "OV2: relay frame over the receive limit; connection dropped\n");
            Close();
            return;
        }
        std::string_view text;
        while (framer_.Next(text) == ov::RelayFramer::Result::Frame) {
            auto packet = std::make_unique<ov::Packet>(ov::RelayFramer::ToPacket(text));
            // Bytes before "<PKT>" go; a frame without it is dropped.
            const auto& t = packet->GetText();
            const auto at = t.find(u"<PKT>");
            if (at == std::u16string::npos)
                continue;
            if (at > 0) {
                const std::u16string rest = t.substr(at);
                packet->SetText(rest);
            }
            if (deliver_)
                deliver_(std::move(packet));
            if (!socket_)
                return;  // the receiver closed the connection
        }
    }
}

}  // namespace ovui
