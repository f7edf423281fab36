/*
 * Decides which addresses may be opened and holds the opener that callers and tests share.
 */
#include "platform/shell/UrlOpener.h"

#include <QUrl>

#include "platform/services/CurrentService.h"
#include "platform/shell/DesktopUrlOpener.h"

namespace ovp {
namespace {
CurrentService<UrlOpener> g_urlOpener(&RealService<UrlOpener, DesktopUrlOpener>);
}  // namespace

bool UrlOpener::isOpenable(const QString& url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    // "example.com/a" has no scheme, so it is relative and refused.
    if (!u.isValid() || u.isRelative())
        return false;
    const QString scheme = u.scheme();  // QUrl lower-cases it
    // A mailto address has no host; its recipient is the path, so "mailto:" alone is refused.
    if (scheme == QLatin1String("mailto"))
        return !u.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

UrlOpener& CurrentUrlOpener()
{
    return g_urlOpener.get();
}

void SetUrlOpenerForTesting(UrlOpener* opener)
{
    g_urlOpener.setForTesting(opener);
}

}  // namespace ovp
