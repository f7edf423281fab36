/*
 * Fetches a URL into a QSaveFile on a short-lived worker thread while the caller waits in join.
 * Transfer sets up the request and its callbacks, runs it to the end, and only then sorts the
 * outcome into one failure or commits the file. The callbacks refer to Transfer's locals, which
 * outlive the run because RunHttpTransfer is called in the same scope.
 */
#include "platform/net/HttpDownload.h"

#include <thread>

#include <QSaveFile>

#include "platform/net/HttpTransfer.h"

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
    HttpTransfer t;
    t.url = url.toEncoded().toStdString();
    t.headers = {{"User-Agent", options.userAgent.toStdString()},
                 {"Cache-Control", "no-cache"},
                 {"Pragma", "no-cache"},
                 {"Accept-Encoding", "identity"}};
    t.limits = options.limits;
    bool writeFailed = false;
    // A failed write is only remembered here; the checks after the run turn it into the result.
    t.onBody = [&](const char* data, qint64 size) {
        // Only a 200 body is the file; anything else is not written at all.
        if (t.status == 200 && !writeFailed && file.write(data, size) != size)
            writeFailed = true;
        if (options.progress)
            options.progress(t.received, t.announced);
        return true;
    };
    // None means go on; a null cancel pointer never stops the transfer.
    t.stopped = [&] {
        return options.cancel && options.cancel->load() ? DownloadFailure::Cancelled : DownloadFailure::None;
    };
    RunHttpTransfer(t);
    result.bytes = t.received;
    result.status = t.status;
    const DownloadFailure failure = t.failure;
    // The order decides which reason is reported. A broken limit or a cancel comes first, then an
    // unwanted status, then a lost connection: a 404 whose body was cut short reports status 404,
    // while one that grew over the cap reports TooBig. The commit is tried last, so the target is
    // touched only when nothing else failed.
    if (failure != DownloadFailure::None && failure != DownloadFailure::Network &&
        failure != DownloadFailure::CutShort) {
        result.failure = failure;
        result.error = t.error;
    } else if (result.status != 0 && result.status != 200) {
        result.failure = DownloadFailure::Status;
        result.error = QStringLiteral("HTTP status %1").arg(result.status);
    } else if (failure == DownloadFailure::Network || failure == DownloadFailure::CutShort) {
        result.failure = failure;
        result.error = t.error;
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

// Progress runs on the worker while the calling thread is blocked, so a progress callback that
// waits for the calling thread would never return.
DownloadResult DownloadToFile(const QUrl& url, const QString& path, const DownloadOptions& options)
{
    DownloadResult result;
    // A thread of its own whatever thread calls, so the caller's own state (its event loop, its
    // thread-local data) is never in the transfer's way; joining it hands the result over.
    std::thread worker([&] { result = Transfer(url, path, options); });
    worker.join();
    return result;
}

}  // namespace ovp
