#pragma once
// A blocking download of one address into a file, for the updater's archives and manifest. The
// calling thread waits (run it off the GUI thread when the window must stay answering); the
// transfer runs on a thread of its own. The target is replaced only when the whole body arrived
// with status 200: it is written to a temporary file beside it and renamed over it, so a failed
// download leaves the old file as it was, and the temporary file never grows past the cap.
// Needs a QCoreApplication.
#include <atomic>
#include <functional>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "platform/net/DownloadLimits.h"

namespace ovp {

struct DownloadOptions {
    QByteArray userAgent = "OV SESSION";
    DownloadLimits limits;
    // Set by another thread to stop the transfer (it ends within about 50 ms, as Cancelled).
    const std::atomic<bool>* cancel = nullptr;
    // Bytes so far and the announced total (-1 when none), on the transfer's own thread.
    std::function<void(qint64 received, qint64 total)> progress;
};

struct DownloadResult {
    bool ok = false;
    int status = 0;    // the HTTP status, 0 when none arrived
    qint64 bytes = 0;  // body bytes received
    DownloadFailure failure = DownloadFailure::None;
    QString error;  // why ok is false
};

// Always bypasses caches, as the updater must see the server's current files.
DownloadResult DownloadToFile(const QUrl& url, const QString& path, const DownloadOptions& options = {});

}  // namespace ovp
