#include "platform/shell/UrlOpener.h"

#include <atomic>

#include <QUrl>

#include "platform/shell/DesktopUrlOpener.h"

namespace ovp {
namespace {
std::atomic<UrlOpener*> g_testOpener{nullptr};
}

bool UrlOpener::isOpenable(const QString& url) {
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.isRelative()) return false;
    const QString scheme = u.scheme();  // QUrl lower-cases it
    if (scheme == QLatin1String("mailto")) return !u.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

UrlOpener& CurrentUrlOpener() {
    if (UrlOpener* o = g_testOpener.load()) return *o;
    static DesktopUrlOpener real;
    return real;
}

void SetUrlOpenerForTesting(UrlOpener* opener) { g_testOpener.store(opener); }

}  // namespace ovp
