#pragma once
// One HTTP/1.1 GET on a connection of its own (http:// on a TCP socket, https:// on a TLS one),
// held to its DownloadLimits. Why not QNetworkAccessManager: its get() hands the request to Qt's
// HTTP thread at once, and a read-buffer size set on the reply afterwards reaches that thread as a
// later message, so a fast server can fill memory without bound in between. Here the socket's read
// buffer is bounded before it connects and everything is read on the owner's thread: the program
// never holds more than that buffer of unread bytes, and the body is counted against the cap as it
// is taken, so no body over the cap is ever held.
//
// The reader takes the status line and headers (interim 1xx answers skipped), then a body of
// Content-Length bytes, a chunked body, or one that ends with the connection; it follows
// redirects (never from https to http), restarts the stall clock on every byte, and ends the
// transfer the moment a limit is broken, the owner calls Fail() or the outside flag asks it to.
// onFinished runs once, on the owner's thread, possibly from inside Fail(); delete the object
// with deleteLater() from there. Destroying it stops the transfer without calling back.
#include <atomic>
#include <functional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "platform/net/DownloadLimits.h"

namespace ovp {

class TcpSocket;

class HttpGet final : public QObject {
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    // The unread bytes the program holds for one transfer at most.
    static constexpr qint64 kReadBuffer = 256 * 1024;
    static constexpr int kMaxRedirects = 10;

    // cancelFlag, when given, is looked at every 50 ms (another thread may set it).
    HttpGet(const QUrl& url, Headers headers, const DownloadLimits& limits,
            const std::atomic<bool>* cancelFlag = nullptr, QObject* parent = nullptr);
    ~HttpGet() override;

    // Set before Start(). onSent: once, when the first request has gone out whole. onChunk: each
    // piece of the final answer's body as it comes. onProgress: after each piece, with the bytes
    // so far and the announced length (-1 when none).
    std::function<void()> onSent;
    std::function<void(const QByteArray&)> onChunk;
    std::function<void(qint64 received, qint64 total)> onProgress;
    std::function<void()> onFinished;

    void Start();
    // Ends the transfer now with `failure` (the first reason stays); nothing once it has ended.
    void Fail(DownloadFailure failure);

    bool finished() const { return finished_; }
    // None: a whole answer arrived, whatever its status. Network: no answer, or not a readable
    // one. CutShort: the connection ended inside the body. error() says what failed (empty when
    // none did).
    DownloadFailure failure() const { return failure_; }
    QString error() const { return error_; }
    int status() const { return status_; }  // of the final answer, 0 until its head arrived
    qint64 announced() const { return announced_; }
    qint64 received() const { return received_; }
    QUrl url() const { return url_; }  // where the last request went

private:
    enum class Stage { Head, LengthBody, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done };

    void Connect();
    void SendRequest();
    void Read();
    // Works through in_; false when the transfer has ended.
    bool Parse();
    bool TakeHead(const QByteArray& head);
    // Of `available` body bytes, those the body has room for now: a length body's or a chunk's
    // rest, or all of a body that runs to the connection's end.
    qint64 BodyDue(qint64 available) const;
    // Hands `size` body bytes (BodyDue's) to the owner and ends a length body that is whole; false
    // when the transfer has ended.
    bool DeliverBody(const char* data, qint64 size);
    bool TakeBody(const char* data, qint64 size);
    void Closed();
    void Finish(DownloadFailure failure, const QString& error = {});
    void DropSocket();

    QUrl url_;
    Headers headers_;
    DownloadLimits limits_;
    const std::atomic<bool>* cancelFlag_;
    TcpSocket* socket_ = nullptr;
    qint64 unsent_ = 0;
    QTimer stall_, total_, poll_;
    QByteArray in_;  // read but not yet parsed: a part of a head or chunk line, at most the buffer
    Stage stage_ = Stage::Head;
    qint64 chunkLeft_ = 0;
    int redirects_ = 0;
    bool sent_ = false;
    bool finished_ = false;
    DownloadFailure failure_ = DownloadFailure::None;
    QString error_;
    int status_ = 0;
    qint64 announced_ = -1;
    qint64 received_ = 0;
    qint64 headBytes_ = 0;  // of every head taken, interim answers' included
};

}  // namespace ovp
