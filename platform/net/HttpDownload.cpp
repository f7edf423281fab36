#include "platform/net/HttpDownload.h"

#include <thread>

#include <QEventLoop>
#include <QSaveFile>

#include "platform/net/HttpGet.h"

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
    HttpGet get(url,
                {{"User-Agent", options.userAgent},
                 {"Cache-Control", "no-cache"},
                 {"Pragma", "no-cache"},
                 {"Accept-Encoding", "identity"}},
                options.limits, options.cancel);
    bool writeFailed = false;
    get.onChunk = [&](const QByteArray& chunk) {
        // Only a 200 body is the file; anything else is not written at all.
        if (get.status() == 200 && !writeFailed && file.write(chunk) != chunk.size())
            writeFailed = true;
    };
    get.onProgress = options.progress;
    QEventLoop loop;
    get.onFinished = [&loop] { loop.quit(); };
    get.Start();
    if (!get.finished())
        loop.exec();

    result.bytes = get.received();
    result.status = get.status();
    const DownloadFailure failure = get.failure();
    if (failure != DownloadFailure::None && failure != DownloadFailure::Network &&
        failure != DownloadFailure::CutShort) {
        result.failure = failure;
        result.error = get.error();
    } else if (result.status != 0 && result.status != 200) {
        result.failure = DownloadFailure::Status;
        result.error = QStringLiteral("HTTP status %1").arg(result.status);
    } else if (failure == DownloadFailure::Network || failure == DownloadFailure::CutShort) {
        result.failure = failure;
        result.error = get.error();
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
