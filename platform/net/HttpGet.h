#pragma once
// One HTTP GET for a thread that runs a Qt event loop (the user interface's downloads), held to its
// DownloadLimits: the transfer (RunHttpTransfer, on libcurl) runs on a thread of its own, and the
// body comes to the owner's thread piece by piece. While the owner has kReadBuffer bytes not yet
// taken, nothing more is read (the server is held back by the connection's own flow control), so
// the program never holds more than that of one answer besides what its owner keeps, and the
// body is counted against the cap as it comes, so no body over the cap is ever held.
//
// It ends the transfer the moment a limit is broken, the owner calls Fail() or the outside flag
// asks it to. onFinished runs once, on the owner's thread, possibly from inside Fail(); delete the
// object with deleteLater() from there. Destroying it stops the transfer without calling back.
// The pieces reach the owner's thread through the window layer's queue (a window of the owner's
// that the transfer's thread posts to), whose hand-off the thread checker sees.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include "platform/net/DownloadLimits.h"
#include "platform/window/Hwnd.h"

namespace ovp {

class HttpGet final : public QObject {
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    // The body bytes the owner may leave untaken before reading stops.
    static constexpr qint64 kReadBuffer = 256 * 1024;

    // cancelFlag, when given, is looked at every few milliseconds (another thread may set it).
    HttpGet(const QUrl& url, Headers headers, const DownloadLimits& limits,
            const std::atomic<bool>* cancelFlag = nullptr, QObject* parent = nullptr);
    ~HttpGet() override;

    // Set before Start(). onSent: once, when the request has gone out. onChunk: each piece of
    // the final answer's body as it comes. onProgress: after each piece, with the bytes so far
    // and the announced length (-1 when none).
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
    QUrl url() const { return url_; }

private:
    // What the transfer's thread hands over, in order.
    struct Step {
        enum Kind { Sent, Head, Body, End };
        explicit Step(Kind k = End, QByteArray b = {}, int s = 0, qint64 a = -1)
            : kind(k), body(std::move(b)), status(s), announced(a)
        {}
        Kind kind;
        QByteArray body;
        int status = 0;
        qint64 announced = -1;
        DownloadFailure failure = DownloadFailure::None;
        QString error;
    };
    class Inbox;
    void Hand(Step step);
    void TakeSteps();
    void Finish(DownloadFailure failure, const QString& error = {});

    QUrl url_;
    Headers headers_;
    DownloadLimits limits_;
    const std::atomic<bool>* cancelFlag_;
    // The owner's window that the transfer's thread wakes; made by Start() on the owner's thread.
    std::unique_ptr<Inbox> inbox_;
    Hwnd inboxHandle_{};
    std::thread worker_;
    std::atomic<int> stop_{int(DownloadFailure::None)};  // a stop the owner asked for
    std::mutex lock_;
    std::deque<Step> steps_;  // handed over, not taken yet
    qint64 untaken_ = 0;      // body bytes among them
    bool finished_ = false;
    DownloadFailure failure_ = DownloadFailure::None;
    QString error_;
    int status_ = 0;
    qint64 announced_ = -1;
    qint64 received_ = 0;
};

}  // namespace ovp
