#include "platform/net/HttpDownload.h"

#include <memory>
#include <thread>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace ovp {
namespace {

DownloadResult Transfer(const QUrl& url, const QString& path, const DownloadOptions& options)
{
    DownloadResult result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, options.userAgent);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(int(options.timeout.count()));

    QEventLoop loop;
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    bool writeFailed = false;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] {
        const QByteArray chunk = reply->readAll();
        result.bytes += chunk.size();
        // Only a 200 body is the file; anything else is not written at all.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && !writeFailed &&
            file.write(chunk) != chunk.size())
            writeFailed = true;
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (reply->error() != QNetworkReply::NoError && result.status != 200) {
        result.error = result.status ? QStringLiteral("HTTP status %1").arg(result.status) : reply->errorString();
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else if (result.status != 200) {
        result.error = QStringLiteral("HTTP status %1").arg(result.status);
    } else if (announced.isValid() && reply->rawHeader("Content-Encoding").isEmpty() &&
               announced.toLongLong() != result.bytes) {
        result.error = QStringLiteral("body cut short: %1 of %2 bytes").arg(result.bytes).arg(announced.toLongLong());
    } else if (writeFailed) {
        result.error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    } else if (!file.commit()) {
        result.error = QStringLiteral("cannot replace %1: %2").arg(path, file.errorString());
    } else {
        result.ok = true;
    }
    if (!result.ok)
        file.cancelWriting();
    return result;
}

}  // namespace

DownloadResult DownloadToFile(const QUrl& url, const QString& path, const DownloadOptions& options)
{
    DownloadResult result;
    // A thread of its own, so the caller's events stay unhandled while it waits, as a blocking
    // WinInet read leaves them. Qt adopts the thread for the transfer's event loop; joining it
    // hands the result over.
    std::thread worker([&] { result = Transfer(url, path, options); });
    worker.join();
    return result;
}

}  // namespace ovp
