#include "platform/net/HttpDownload.h"

#include <memory>
#include <thread>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include "platform/net/ReplyGuard.h"

namespace ovp {
namespace {

DownloadResult Transfer(const QUrl& url, const QString& path, const DownloadOptions& options)
{
    DownloadResult result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.failure = DownloadFailure::Write;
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

    QEventLoop loop;
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    bool writeFailed = false;
    QNetworkReply* r = reply.get();
    ReplyGuard guard(
        r, options.limits,
        [&](const QByteArray& chunk) {
            // Only a 200 body is the file; anything else is not written at all.
            if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && !writeFailed &&
                file.write(chunk) != chunk.size())
                writeFailed = true;
        },
        options.progress, options.cancel);
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!r->isFinished())
        loop.exec();
    guard.Drain();

    result.bytes = guard.received();
    result.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 announced = guard.announced();
    if (guard.failure() != DownloadFailure::None) {
        result.failure = guard.failure();
        result.error = DownloadFailureName(result.failure) + QStringLiteral(" after %1 bytes").arg(result.bytes);
    } else if (r->error() != QNetworkReply::NoError && result.status != 200) {
        result.failure = result.status ? DownloadFailure::Status : DownloadFailure::Network;
        result.error = result.status ? QStringLiteral("HTTP status %1").arg(result.status) : r->errorString();
    } else if (r->error() != QNetworkReply::NoError) {
        result.failure = DownloadFailure::Network;
        result.error = r->errorString();
        if (announced >= 0 && result.bytes < announced)
            result.failure = DownloadFailure::CutShort;
    } else if (result.status != 200) {
        result.failure = DownloadFailure::Status;
        result.error = QStringLiteral("HTTP status %1").arg(result.status);
    } else if (announced >= 0 && r->rawHeader("Content-Encoding").isEmpty() && announced != result.bytes) {
        result.failure = DownloadFailure::CutShort;
        result.error = QStringLiteral("body cut short: %1 of %2 bytes").arg(result.bytes).arg(announced);
    } else if (writeFailed) {
        result.failure = DownloadFailure::Write;
        result.error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    } else if (!file.commit()) {
        result.failure = DownloadFailure::Write;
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
    // A thread of its own, with its own event loop, whatever thread calls: Qt adopts the thread
    // for the transfer; joining it hands the result over.
    std::thread worker([&] { result = Transfer(url, path, options); });
    worker.join();
    return result;
}

}  // namespace ovp
