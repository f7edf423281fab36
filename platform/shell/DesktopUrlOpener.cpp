#include "platform/shell/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

#include "platform/log/Log.h"
#include "platform/process/ProcessControl.h"

namespace ovp {

bool DesktopUrlOpener::openUrl(const QString& url)
{
    if (!isOpenable(url)) {
        log::kPlatform.warn("refused to open \"%s\": only http, https and mailto addresses are opened",
                            qUtf8Printable(url));
        return false;
    }
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    // xdg-open is started where every program of the product starts, so the browser gets none of
    // this program's descriptors (Qt's own start would pass them all on).
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        return ovp::StartProgram(opener.toStdString(), {address.toString(QUrl::FullyEncoded).toStdString()}) > 0;
    return QDesktopServices::openUrl(address);
}

}  // namespace ovp
