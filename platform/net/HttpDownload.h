#pragma once
// A blocking download of one address into a file, for the updater's archives and manifest. The
// calling thread waits (any thread, the GUI thread included: none of its events run meanwhile);
// the transfer runs on a thread of its own. The target is replaced only when the whole body
// arrived with status 200: it is written to a temporary file beside it and renamed over it, so a
// failed download leaves the old file as it was. Needs a QCoreApplication.
#include <chrono>

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace ovp {

struct DownloadOptions {
    QByteArray userAgent = "OV SESSION";
    // The longest silence (no byte received) before the download is given up.
    std::chrono::milliseconds timeout{60'000};
};

struct DownloadResult {
    bool ok = false;
    int status = 0;    // the HTTP status, 0 when none arrived
    qint64 bytes = 0;  // body bytes received
    QString error;     // why ok is false
};

// Always bypasses caches, as the updater must see the server's current files.
DownloadResult DownloadToFile(const QUrl& url, const QString& path, const DownloadOptions& options = {});

}  // namespace ovp
