#pragma once
// Asynchronous HTTP GETs for the news lists and the replay and training data. A client belongs to
// the thread that created it, which must run a Qt event loop (the UI thread); every notification
// of its requests arrives on that thread. Several requests may be in flight at once. Each is held
// to its DownloadLimits (a cap fit to what it fetches, a stall and a whole-transfer time-out): the
// body is counted as it comes, so memory never holds more than the cap. cancel() ends one request
// (its completion then reports Cancelled); destroying the client drops the ones still running
// without calling back.
#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include "platform/net/DownloadLimits.h"

namespace ovp {

class HttpGet;

struct HttpResponse {
    bool ok = false;            // a whole response arrived (whatever its status)
    int status = 0;             // the HTTP status, 0 when none arrived
    qint64 contentLength = -1;  // as announced by Content-Length, -1 when absent
    qint64 received = 0;        // body bytes received
    QByteArray body;
    DownloadFailure failure = DownloadFailure::None;  // why ok is false, as a kind
    QString error;                                    // why ok is false
};

class HttpClient final : public QObject {
    Q_OBJECT
public:
    using Sent = std::function<void()>;
    using Finished = std::function<void(HttpResponse)>;
    using Progress = std::function<void(qint64 received, qint64 total)>;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // Starts a GET; on the client's own thread; returns the request's number for cancel().
    // extraHeaders are "Name: value" lines separated by CR LF, as WinInet takes them; a line
    // without a name is skipped. onSent runs once the request has gone out, onProgress as the
    // body comes (received, announced total or -1), onFinished once with the outcome.
    std::uint64_t get(const QUrl& url, const QString& extraHeaders, Finished onFinished, Sent onSent = {},
                      const DownloadLimits& limits = {}, Progress onProgress = {});
    // Stops a running request: its onFinished runs with failure Cancelled. Nothing for one
    // that has ended.
    void cancel(std::uint64_t request);

    // The header lines of an extra-header text, in order.
    static QList<std::pair<QByteArray, QByteArray>> parseHeaders(const QString& extraHeaders);

private:
    QHash<std::uint64_t, HttpGet*> running_;
    std::uint64_t next_ = 0;
};

}  // namespace ovp
