#pragma once
// Asynchronous HTTP GETs for the news lists and the replay and training data. A client belongs to
// the thread that created it, which must run a Qt event loop (the UI thread); every notification
// of its requests arrives on that thread. Several requests may be in flight at once; none is
// cancelled, except that destroying the client drops the ones still running without calling back.
#include <functional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace ovp {

struct HttpResponse {
    bool ok = false;            // a whole response arrived (whatever its status)
    int status = 0;             // the HTTP status, 0 when none arrived
    qint64 contentLength = -1;  // as announced by Content-Length, -1 when absent
    qint64 received = 0;        // body bytes received
    QByteArray body;
    QString error;  // why ok is false
};

class HttpClient final : public QObject {
    Q_OBJECT
public:
    using Sent = std::function<void()>;
    using Finished = std::function<void(HttpResponse)>;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // Starts a GET; on the client's own thread. extraHeaders are "Name: value" lines separated by CR LF, as WinInet
    // takes them; a line without a name is skipped. onSent runs once the request has gone out, onFinished once with the
    // outcome.
    void get(const QUrl& url, const QString& extraHeaders, Finished onFinished, Sent onSent = {});

    // The header lines of an extra-header text, in order.
    static QList<std::pair<QByteArray, QByteArray>> parseHeaders(const QString& extraHeaders);

private:
    QNetworkAccessManager* manager_;
};

}  // namespace ovp
