#include "platform/shell/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/log/Log.h"

namespace ovp {

bool DesktopUrlOpener::openUrl(const QString& url)
{
    if (!isOpenable(url)) {
        log::kPlatform.warn("refused to open \"%s\": only http, https and mailto addresses are opened",
                            qUtf8Printable(url));
        return false;
    }
    return QDesktopServices::openUrl(QUrl(url.trimmed(), QUrl::StrictMode));
}

}  // namespace ovp
