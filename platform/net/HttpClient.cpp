#include "platform/net/HttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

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

void HttpClient::get(const QUrl& url, const QString& extraHeaders, Finished onFinished, Sent onSent)
{
    QNetworkRequest request(url);
    // Plain bodies, as WinInet asks for them: Content-Length then counts the bytes received.
    request.setRawHeader("Accept-Encoding", "identity");
    for (const auto& [name, value] : parseHeaders(extraHeaders))
        request.setRawHeader(name, value);
    QNetworkReply* reply = manager_->get(request);
    if (onSent)
        connect(reply, &QNetworkReply::requestSent, this, [onSent] { onSent(); });
    connect(reply, &QNetworkReply::finished, this, [reply, onFinished = std::move(onFinished)] {
        reply->deleteLater();
        HttpResponse r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (QVariant len = reply->header(QNetworkRequest::ContentLengthHeader); len.isValid())
            r.contentLength = len.toLongLong();
        r.body = reply->readAll();
        r.received = r.body.size();
        // Qt reports 4xx/5xx as errors too; here they are whole responses whose status says it.
        const int e = reply->error();
        r.ok = r.status > 0 && (e == QNetworkReply::NoError || (e >= 201 && e <= 299) || (e >= 401 && e <= 499));
        // A compressed body is announced at its compressed length; only a plain one can be counted.
        if (r.ok && r.contentLength >= 0 && reply->rawHeader("Content-Encoding").isEmpty() &&
            r.received != r.contentLength)
            r.ok = false;
        if (!r.ok) {
            r.error = reply->error() != QNetworkReply::NoError
                          ? reply->errorString()
                          : QStringLiteral("body cut short: %1 of %2 bytes").arg(r.received).arg(r.contentLength);
        }
        if (onFinished)
            onFinished(std::move(r));
    });
}

}  // namespace ovp
