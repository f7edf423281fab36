// The network library's side of ovp::TcpSocket: its sockets are Qt Network's, and the platform
// library reaches them through the two functions below, which it looks up when it loads this one.
#include <QSslSocket>
#include <QTcpSocket>

#include "platform/net/TcpSocket.h"

namespace ovp {
namespace {

// Wraps one Qt socket and passes calls down and signals up. Only three things differ from plain
// forwarding: when `connected` is reported, how errors are reduced to a flag, and the quiet end in
// the destructor.
class QtNetworkSocket final : public TcpSocket {
public:
    QtNetworkSocket(Security security, QObject* parent)
        : TcpSocket(parent), tls_(security == Security::Tls),
          socket_(tls_ ? new QSslSocket(this) : new QTcpSocket(this))
    {
        // A TLS socket reports `connected` on `encrypted`, not on the TCP connect before it, so
        // the owner does not start its own traffic before the handshake is done.
        if (tls_)
            connect(static_cast<QSslSocket*>(socket_), &QSslSocket::encrypted, this, &TcpSocket::connected);
        else
            connect(socket_, &QTcpSocket::connected, this, &TcpSocket::connected);
        connect(socket_, &QTcpSocket::readyRead, this, &TcpSocket::readyRead);
        connect(socket_, &QTcpSocket::bytesWritten, this, &TcpSocket::bytesWritten);
        connect(socket_, &QTcpSocket::disconnected, this, &TcpSocket::disconnected);
        // RemoteHostClosedError becomes true; a refused connection or an unknown host, for
        // example, becomes false.
        connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            emit errorOccurred(e == QAbstractSocket::RemoteHostClosedError);
        });
    }

    ~QtNetworkSocket() override
    {
        // The socket's own end (an abort that may signal) reaches nobody.
        socket_->disconnect(this);
        // Deleted here and not left to ~QObject, so it goes while this object is still whole; its
        // deletion also takes it off the list of children, so it is not deleted twice.
        delete socket_;
    }

    void connectToHost(const QString& host, quint16 port) override
    {
        if (tls_)
            static_cast<QSslSocket*>(socket_)->connectToHostEncrypted(host, port);
        else
            socket_->connectToHost(host, port);
    }
    void abort() override { socket_->abort(); }
    void setReadBufferSize(qint64 size) override { socket_->setReadBufferSize(size); }
    void setSystemBuffers(int sendBytes, int receiveBytes) override
    {
        socket_->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, sendBytes);
        socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBytes);
    }
    qint64 write(const char* data, qint64 size) override { return socket_->write(data, size); }
    qint64 read(char* data, qint64 maxSize) override { return socket_->read(data, maxSize); }
    QByteArray read(qint64 maxSize) override { return socket_->read(maxSize); }
    qint64 bytesAvailable() const override { return socket_->bytesAvailable(); }
    qint64 bytesToWrite() const override { return socket_->bytesToWrite(); }
    bool flush() override { return socket_->flush(); }
    bool waitForBytesWritten(int msecs) override { return socket_->waitForBytesWritten(msecs); }
    QString errorString() const override { return socket_->errorString(); }

private:
    // Must stay declared before socket_: members are initialised in this order, and socket_'s
    // initialiser reads tls_ to choose the class. The casts to QSslSocket rest on that same
    // choice.
    const bool tls_;
    QTcpSocket* const socket_;
};

}  // namespace
}  // namespace ovp

// The security kind crosses the library border as a plain int and is cast back, so both sides must
// be built with the same enum order (Plain 0, Tls 1). With a null parent the caller has to delete
// the socket.
extern "C" __attribute__((visibility("default"))) ovp::TcpSocket* ovnet_make_socket(int security, QObject* parent)
{
    return new ovp::QtNetworkSocket(ovp::TcpSocket::Security(security), parent);
}

extern "C" __attribute__((visibility("default"))) bool ovnet_supports_tls()
{
    return QSslSocket::supportsSsl();
}
