#pragma once
// A TCP connection, plain or TLS, for the relay sessions and the downloads. Its socket comes from
// the network library (libovnet.so beside this one, on Qt Network), which is loaded the first time
// a program connects: a start that has not connected yet maps neither Qt Network nor the Kerberos,
// GSS-API and proxy libraries it brings, which cost every start about two milliseconds.
// A socket belongs to the thread that made it, which runs a Qt event loop; its signals arrive
// there. The calls and signals are QTcpSocket's, with the TLS handshake folded into the connect.
#include <QByteArray>
#include <QObject>
#include <QString>

namespace ovp {

class TcpSocket : public QObject {
    Q_OBJECT
public:
    enum class Security { Plain, Tls };

    // A socket of the network library's, the library loaded now if it is not yet; null (and a log
    // line) when it cannot be loaded.
    static TcpSocket* make(Security security, QObject* parent = nullptr);
    // Whether a TLS connection can be had (the library loaded now if it is not yet).
    static bool supportsTls();

    // Starts the connect (a TLS socket's with its handshake); `connected` or `errorOccurred` follows.
    virtual void connectToHost(const QString& host, quint16 port) = 0;
    // Drops the connection and what is buffered either way, at once.
    virtual void abort() = 0;
    // The unread bytes the socket holds at most (0: no bound); once that much waits, it stops
    // reading and the peer is held back by the connection's flow control.
    virtual void setReadBufferSize(qint64 size) = 0;
    // The system's send and receive buffers of the open connection.
    virtual void setSystemBuffers(int sendBytes, int receiveBytes) = 0;
    // Queues the bytes; what the system does not take at once goes out later, before anything
    // written after it. The count taken, or -1.
    virtual qint64 write(const char* data, qint64 size) = 0;
    virtual qint64 read(char* data, qint64 maxSize) = 0;
    virtual QByteArray read(qint64 maxSize) = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual qint64 bytesToWrite() const = 0;
    virtual bool flush() = 0;
    virtual bool waitForBytesWritten(int msecs) = 0;
    virtual QString errorString() const = 0;

signals:
    // The connection is open (a TLS one: its handshake is done).
    void connected();
    void readyRead();
    void bytesWritten(qint64 bytes);
    void disconnected();
    // peerClosed: the peer closed the connection; otherwise it failed (refused, reset, no such
    // host, a TLS error).
    void errorOccurred(bool peerClosed);

protected:
    using QObject::QObject;
};

}  // namespace ovp
