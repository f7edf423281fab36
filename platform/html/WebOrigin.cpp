/*
 * Reduces an address to lower-case scheme, host and any unusual port, so that origins can be
 * compared as plain text.
 */
#include "platform/html/WebOrigin.h"

namespace ovp {

QString WebOrigin(const QUrl& url)
{
    if (!url.isValid() || url.isRelative())
        return {};
    const QString scheme = url.scheme().toLower();
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty() || scheme == QLatin1String("file") || scheme == QLatin1String("data"))
        return {};
    int port = url.port();
    if ((scheme == QLatin1String("http") && port == 80) || (scheme == QLatin1String("https") && port == 443))
        port = -1;
    QString origin = scheme + QLatin1String("://") + host;
    if (port >= 0)
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

}  // namespace ovp
