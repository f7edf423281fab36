#include "platform/net/HttpClient.h"

#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include "platform/net/ReplyGuard.h"

namespace ovp {

HttpClient::HttpClient(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient()
{
    // Running replies die with the manager; their callbacks must not run into a dead client.
    for (QNetworkReply* r : manager_->findChildren<QNetworkReply*>()) {
        r->disconnect();
        r->abort();
    }
}

QList<std::pair<QByteArray, QByteArray>> HttpClient::parseHeaders(const QString& extraHeaders)
{
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Splitting on every line break keeps a value from smuggling a header line of its own.
    for (const QString& line : extraHeaders.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLatin1();
        if (name.isEmpty() || name.contains(' '))
            continue;
        headers.append({name, line.mid(colon + 1).trimmed().toUtf8()});
    }
    return headers;
}

std::uint64_t HttpClient::get(const QUrl& url, const QString& extraHeaders, Finished onFinished, Sent onSent,
                              const DownloadLimits& limits, Progress onProgress)
{
    QNetworkRequest request(url);
    // Plain bodies, as WinInet asks for them: Content-Length then counts the bytes received.
    request.setRawHeader("Accept-Encoding", "identity");
    for (const auto& [name, value] : parseHeaders(extraHeaders))
        request.setRawHeader(name, value);
    QNetworkReply* reply = manager_->get(request);
    const std::uint64_t id = ++next_;
    auto body = std::make_shared<QByteArray>();
    auto* guard = new ReplyGuard(
        reply, limits, [body](const QByteArray& chunk) { body->append(chunk); }, std::move(onProgress));
    guard->setParent(reply);
    running_.insert(id, guard);
    if (onSent)
        connect(reply, &QNetworkReply::requestSent, this, [onSent] { onSent(); });
    connect(reply, &QNetworkReply::finished, this, [this, id, reply, guard, body, onFinished = std::move(onFinished)] {
        running_.remove(id);
        reply->deleteLater();
        guard->Drain();
        HttpResponse r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.contentLength = guard->announced();
        r.received = guard->received();
        r.body = std::move(*body);
        r.failure = guard->failure();
        // Qt reports 4xx/5xx as errors too; here they are whole responses whose status says it.
        const int e = reply->error();
        r.ok = r.failure == DownloadFailure::None && r.status > 0 &&
               (e == QNetworkReply::NoError || (e >= 201 && e <= 299) || (e >= 401 && e <= 499));
        // A compressed body is announced at its compressed length; only a plain one can be counted.
        const bool shortBody = r.contentLength >= 0 && reply->rawHeader("Content-Encoding").isEmpty() &&
                               r.received != r.contentLength;
        if (r.ok && shortBody)
            r.ok = false;
        if (!r.ok) {
            if (r.failure == DownloadFailure::None)
                r.failure = shortBody && r.status > 0 ? DownloadFailure::CutShort : DownloadFailure::Network;
            if (r.failure != DownloadFailure::Network && r.failure != DownloadFailure::CutShort)
                r.error = DownloadFailureName(r.failure) + QStringLiteral(" after %1 bytes").arg(r.received);
            else if (reply->error() != QNetworkReply::NoError && !shortBody)
                r.error = reply->errorString();
            else
                r.error = QStringLiteral("body cut short: %1 of %2 bytes").arg(r.received).arg(r.contentLength);
        }
        if (onFinished)
            onFinished(std::move(r));
    });
    return id;
}

void HttpClient::cancel(std::uint64_t request)
{
    if (ReplyGuard* guard = running_.value(request))
        guard->Fail(DownloadFailure::Cancelled);
}

}  // namespace ovp
