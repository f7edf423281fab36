/*
 * Checks that an address is http or https with a host, then hands the transfer to the separately
 * loaded network library and returns when that is done, with early failures written into the same
 * fields as a finished transfer's outcome.
 */
#include "platform/net/HttpTransfer.h"

#include <mutex>

#include <QUrl>

#include "platform/net/NetworkLibrary.h"

namespace ovp {
namespace {

std::mutex trustLock;
std::string trustFile;

}  // namespace

void SetTrustedCertificatesForTesting(const std::string& pemFile)
{
    std::lock_guard l(trustLock);
    trustFile = pemFile;
}

void RunHttpTransfer(HttpTransfer& transfer)
{
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(transfer.url), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        transfer.failure = DownloadFailure::Network;
        transfer.error = QStringLiteral("not an http address: %1").arg(url.toDisplayString());
        return;
    }
    const NetworkLibraryEntries* l = NetworkLibrary();
    if (!l) {
        transfer.failure = DownloadFailure::Network;
        transfer.error = QStringLiteral("no network library");
        return;
    }
    {
        // A certificate file set on the transfer itself wins over the process-wide one. The lock
        // covers only this copy, so a long transfer does not hold up the setter.
        std::lock_guard lock(trustLock);
        if (transfer.trustedCertificates.empty())
            transfer.trustedCertificates = trustFile;
    }
    l->httpTransfer(&transfer);
}

}  // namespace ovp
